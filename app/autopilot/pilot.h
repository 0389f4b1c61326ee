#pragma once
// The autopilot's hands: the stick and the run key as an input source of the touch-controls layer,
// presses of bound buttons as a player's, and the steering every level shares (along the navigation
// mesh to a point, straight at a point, up a trunk).

#include "app/autopilot/sight.h"
#include "platform/core/world.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class Pilot {
public:
    explicit Pilot(ho::World& world) : world_(world) {}

    ho::World& world() { return world_; }
    const Sight& sight() const { return sight_; }
    // What the squirrel sees before this frame; called once a frame before anything steers.
    void look();

    // The stick, as the controller reads it: forward along the view's aim, right across it.
    void stick(float vertical, float horizontal);
    void let_go() { stick(0.0f, 0.0f); }
    void run(bool on);
    // The pace between errands (a step that needs a walk goes back to it when done).
    void prefer_running(bool on) {
        prefers_running_ = on;
        run(on);
    }
    bool prefers_running() const { return prefers_running_; }

    bool can_press(std::string_view class_name, std::string_view operation,
                   const std::optional<std::string>& arg = std::nullopt);
    bool press(std::string_view class_name, std::string_view operation,
               const std::optional<std::string>& arg = std::nullopt);

    // Steers toward `target` over the ground, along the navigation mesh's path while there is one
    // and straight at it once near; returns the flat distance left.
    float steer_along_mesh(const ho::vec3& target);
    // Steers straight at `target`; returns the flat distance left. `push` below 1 holds the stick
    // part way, for a slow last approach.
    float steer_straight(const ho::vec3& target, float push = 1.0f);
    // At `target` over the ground, straight up the trunk once on one.
    float steer_climbing(const ho::vec3& target);

    // Forgets the path, so the next steer asks the mesh again (a new step, a new target).
    void forget_path() {
        planned_ = false;
        progress_since_ = -1.0;
    }

    // A new scene: hands off the stick and the run key, and nothing of the last scene's ways kept.
    void new_scene();

    // Seconds of game time since the run began.
    double now() const;

private:
    // The stick that moves the squirrel along `want` (a world direction) as the controller reads it.
    void push_toward(const ho::vec3& want, float push = 1.0f);
    void plan_path(const ho::vec3& target);
    const ho::vec3* next_corner();
    // Pushed along the mesh without getting anywhere (caught on a root, a rock's edge): true while
    // the squirrel steps aside instead.
    bool stepping_aside(const ho::vec3& want);

    ho::World& world_;
    Sight sight_;
    std::vector<ho::vec3> path_;
    std::size_t corner_ = 0;
    ho::vec3 path_target_{0.0f};
    int path_age_ = 0;
    float vertical_ = 0.0f;
    float horizontal_ = 0.0f;
    bool running_ = false;
    bool prefers_running_ = false;
    bool planned_ = false;
    ho::vec3 progress_from_{0.0f};
    double progress_since_ = -1.0;
    double aside_until_ = -1.0;
    double last_along_mesh_ = -1.0;
    float aside_sign_ = 1.0f;
};

}  // namespace game
