#pragma once
// --autopilot: plays the staged level through the controls a player has. Before each frame it looks
// at the game (read only), runs its level plan's current step, which moves the stick, holds the
// run key and presses bound buttons, and notes the level's outcome once the level screen shows it.
// It never moves anything itself, so a recording of its run replays to the same state.

#include "app/autopilot/plan.h"
#include "platform/core/world.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace game {

class Autopilot : public ho::Subsystem {
public:
    enum class Outcome { running, cleared, failed };

    explicit Autopilot(ho::World& world) : pilot_(world) {}

    // Before the frame samples its input, as a script's commands are given.
    void before_frame();

    Outcome outcome() const { return outcome_; }
    // The outcome has shown for `linger` seconds of game time: a headless run has nothing left to
    // play and ends.
    bool finished(double linger) const;
    // The dump's "autopilot": level, outcome, seconds taken, the step it is on.
    nlohmann::ordered_json report() const;

private:
    void begin();
    void note_outcome();
    void run_steps();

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
};

const char* to_string(Autopilot::Outcome outcome);

}  // namespace game
