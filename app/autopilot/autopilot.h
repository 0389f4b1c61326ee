#pragma once
// --autopilot: plays the staged level through the controls a player has. Before each frame it looks
// at the game (read only), runs its level plan's current step, which moves the stick, holds the
// run key and presses bound buttons, and notes the level's outcome once the level screen shows it.
// It never moves anything itself, so a recording of its run replays to the same state.
// Looping, it goes on as a player would once a level ends: NEXT on the cleared panel and the next
// level's button in the menu, RESTART on the failed one; after each scene load it attaches to the
// new scene and plays on, so a long run plays level after level.

#include "app/autopilot/laps.h"
#include "app/autopilot/plan.h"
#include "platform/core/world.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace game {

class Autopilot : public ho::Subsystem {
public:
    enum class Outcome { running, cleared, failed };

    explicit Autopilot(ho::World& world) : pilot_(world) {}

    // Level after level through the game's own buttons, until the run ends.
    void loop() { looping_ = true; }
    bool looping() const { return looping_; }

    // Before the frame samples its input, as a script's commands are given.
    void before_frame();

    Outcome outcome() const { return outcome_; }
    // The outcome has shown for `linger` seconds of game time: a headless run has nothing left to
    // play and ends.
    bool finished(double linger) const;
    // The dump's "autopilot": level, outcome, seconds taken, the step it is on; looping, also what
    // it has played and the memory held.
    nlohmann::ordered_json report() const;

    // The scene it plays is going; the next frame attaches to the one that replaces it.
    void before_scene_unload() override { scene_changed_ = true; }
    // The end of the run: a loop's last memory figures.
    void before_quit() override;

private:
    void begin();
    void attach_to_new_scene();
    void note_outcome();
    void run_steps();
    // Looping, after an outcome: the cleared panel's NEXT or the failed one's RESTART, once.
    void go_on();
    void note_played();
    // What the level's clock had run as the outcome showed.
    double level_seconds() const;

    Pilot pilot_;
    std::optional<Plan> plan_;
    bool begun_ = false;
    bool in_level_ = false;
    int levelload_ = 0;
    std::size_t step_ = 0;
    StepState state_;
    Outcome outcome_ = Outcome::running;
    // The level's countdown as the outcome showed, and the game time the run had taken.
    float timer_at_outcome_ = 0.0f;
    double seconds_at_outcome_ = 0.0;

    bool looping_ = false;
    bool scene_changed_ = false;
    bool went_on_ = false;
    Laps laps_;
};

const char* to_string(Autopilot::Outcome outcome);

}  // namespace game
