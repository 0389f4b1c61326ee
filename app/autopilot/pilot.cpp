#include "app/autopilot/pilot.h"

#include "app/input_recorder.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/nav/navigation.h"
#include "platform/ui/button.h"

#include <cmath>

namespace game {
namespace {

// Within this of a corner the path turns to the next one.
constexpr float corner_reached = 1.2f;
// Nearer than this to the target the mesh is not asked: the last metres go straight, as the target
// (food, a trunk's foot) may lie just off the walkable ground.
constexpr float straight_range = 3.0f;
// Frames between asking the mesh again, so a body pushed off its line finds its way back.
constexpr int path_lifetime = 60;
// A target that moved this far (food rolling) asks for a new path.
constexpr float target_moved = 1.0f;
// Less than this far in that many seconds of steering is caught; the squirrel then steps aside,
// to the right and the left in turn, for a moment.
constexpr float caught_distance = 0.5f;
constexpr double caught_seconds = 3.0;
constexpr double aside_seconds = 1.0;

ho::vec3 flatten(const ho::vec3& v, const ho::vec3& up) { return ho::unit_or_zero(ho::project_on_plane(v, up)); }

}  // namespace

void Pilot::look() { sight_ = game::look(world_); }

double Pilot::now() const { return world_.time().time_precise(); }

void Pilot::stick(float vertical, float horizontal) {
    auto& input = world_.service<ho::Input>();
    // Only changes are reported, so a recording holds one line a change, as a player's stick gives.
    if (vertical != vertical_) input.set_axis(ho::InputSource::autopilot, "Vertical", vertical);
    if (horizontal != horizontal_) input.set_axis(ho::InputSource::autopilot, "Horizontal", horizontal);
    vertical_ = vertical;
    horizontal_ = horizontal;
}

void Pilot::run(bool on) {
    if (on == running_) return;
    running_ = on;
    world_.service<ho::Input>().set_key(ho::InputSource::autopilot, ho::KeyCode::LeftShift, on);
}

bool Pilot::can_press(std::string_view class_name, std::string_view operation, const std::optional<std::string>& arg) {
    return ho::find_bound_button(world_, class_name, operation, arg) != nullptr;
}

bool Pilot::press(std::string_view class_name, std::string_view operation, const std::optional<std::string>& arg) {
    return press_bound_button(world_, class_name, operation, arg);
}

void Pilot::new_scene() {
    let_go();
    prefer_running(false);
    forget_path();
    path_.clear();
    aside_until_ = -1.0;
    last_along_mesh_ = -1.0;
}

void Pilot::push_toward(const ho::vec3& want_world, float push) {
    const ho::vec3 up = sight_.up;
    const ho::vec3 want = flatten(want_world, up);
    const ho::vec3 f = flatten(sight_.aim_forward, up);
    const ho::vec3 r = flatten(sight_.aim_right, up);
    const float v = glm::dot(want, f);
    const float h = glm::dot(want, r);
    const float m = std::hypot(v, h);
    // Rounded to a hundredth: the stick need not be finer, and a recording stays short.
    auto round = [](float x) { return std::round(x * 100.0f) / 100.0f; };
    if (m > 1e-6f)
        stick(round(push * v / m), round(push * h / m));
    else
        let_go();
}

float Pilot::steer_straight(const ho::vec3& target, float push) {
    const float left = flat_distance(target, sight_.position);
    ho::vec3 want = target - sight_.position;
    // On a wall (the side of a log, a trunk) on the way somewhere over the ground: down it, and
    // toward the target as the wall allows. The target's own direction may lie straight into the
    // wall, which laid onto it leaves no push at all.
    if (sight_.on_trunk()) want.y = -std::max(left, 1.0f);
    push_toward(want, push);
    return left;
}

float Pilot::steer_climbing(const ho::vec3& target) {
    if (!sight_.on_trunk()) return steer_straight(target);
    push_toward(ho::vec3_up);
    return flat_distance(target, sight_.position);
}

void Pilot::plan_path(const ho::vec3& target) {
    path_.clear();
    corner_ = 0;
    path_target_ = target;
    path_age_ = 0;
    planned_ = true;
    const ho::NavPath found = ho::Navigation::of(world_).find_path(sight_.position, target);
    if (found.status == ho::NavPathStatus::invalid) return;
    path_ = found.corners;
}

const ho::vec3* Pilot::next_corner() {
    while (corner_ < path_.size() && flat_distance(path_[corner_], sight_.position) < corner_reached) ++corner_;
    return corner_ < path_.size() ? &path_[corner_] : nullptr;
}

bool Pilot::stepping_aside(const ho::vec3& want) {
    const double t = now();
    if (t < aside_until_) {
        push_toward(glm::cross(want, sight_.up) * aside_sign_ + want * 0.3f);
        return true;
    }
    // Steering that paused (near a target, on a wall) starts its watch again.
    const bool resumed = t - last_along_mesh_ > 0.1;
    last_along_mesh_ = t;
    if (resumed || progress_since_ < 0.0 || flat_distance(progress_from_, sight_.position) >= caught_distance) {
        progress_from_ = sight_.position;
        progress_since_ = t;
        return false;
    }
    if (t - progress_since_ < caught_seconds) return false;
    ho::log_info("autopilot: caught at {:.1f} {:.1f}, stepping aside", sight_.position.x, sight_.position.z);
    aside_until_ = t + aside_seconds;
    aside_sign_ = -aside_sign_;
    progress_since_ = -1.0;
    planned_ = false;
    return false;
}

float Pilot::steer_along_mesh(const ho::vec3& target) {
    const float left = flat_distance(target, sight_.position);
    if (left < straight_range || sight_.on_trunk()) return steer_straight(target);
    if (!planned_ || ++path_age_ > path_lifetime || flat_distance(path_target_, target) > target_moved)
        plan_path(target);
    const ho::vec3* corner = next_corner();
    const ho::vec3 want = (corner ? *corner : target) - sight_.position;
    if (!stepping_aside(want)) push_toward(want);
    return left;
}

}  // namespace game
