#include "app/autopilot/autopilot.h"

#include "app/autopilot/level_plans.h"
#include "app/autopilot/menu_plan.h"
#include "shell/play_screen.h"

namespace game {
namespace {

// Steps that are done start the next one within the same frame, up to this many, so a plan of
// instant steps (a pace, a skipped errand) costs no frames and a faulty one cannot spin for ever.
constexpr int steps_per_frame = 8;
// Looping, the outcome's panel is read this long before its button is pressed, as a player would.
constexpr double go_on_after = 1.0;

}  // namespace

const char* to_string(Autopilot::Outcome outcome) {
    switch (outcome) {
        case Autopilot::Outcome::running: return "running";
        case Autopilot::Outcome::cleared: return "cleared";
        case Autopilot::Outcome::failed: return "failed";
    }
    return "running";
}

void Autopilot::begin() {
    begun_ = true;
    levelload_ = pilot_.sight().levelload;
    // Only the level scene has levels to play; elsewhere the autopilot keeps its hands still.
    in_level_ = pilot_.sight().in_level;
    if (in_level_)
        plan_ = plan_for_level(pilot_.world(), levelload_);
    else if (looping_)
        plan_ = plan_for_menu(laps_.next_levelload(levelload_));
}

void Autopilot::attach_to_new_scene() {
    scene_changed_ = false;
    begun_ = false;
    plan_.reset();
    step_ = 0;
    state_ = {};
    outcome_ = Outcome::running;
    timer_at_outcome_ = 0.0f;
    seconds_at_outcome_ = 0.0;
    went_on_ = false;
    pilot_.new_scene();
}

void Autopilot::before_frame() {
    pilot_.look();
    if (scene_changed_) attach_to_new_scene();
    if (!begun_) begin();
    if (looping_) laps_.tick(pilot_.world().time().unscaled_time(), pilot_.world().time().frame_count());
    if (outcome_ != Outcome::running) {
        if (looping_) go_on();
        return;
    }
    note_outcome();
    if (outcome_ != Outcome::running) {
        pilot_.let_go();
        pilot_.run(false);
        if (looping_) note_played();
        return;
    }
    run_steps();
}

void Autopilot::note_played() {
    Laps::Played played;
    played.level = levelload_ + 1;
    played.outcome = to_string(outcome_);
    played.seconds = level_seconds();
    played.frame = pilot_.world().time().frame_count();
    laps_.played(std::move(played));
}

void Autopilot::go_on() {
    if (went_on_ || pilot_.now() - seconds_at_outcome_ < go_on_after) return;
    if (outcome_ == Outcome::cleared)
        went_on_ = pilot_.press("Play_Screen", "Level_Clear_next");
    else
        went_on_ = pilot_.press("Play_Screen", "Reload_scen");
}

void Autopilot::before_quit() {
    if (looping_) laps_.finish(pilot_.world().time().frame_count());
}

double Autopilot::level_seconds() const {
    const LevelBrief* brief = level_brief(levelload_);
    return brief ? brief->time_limit - timer_at_outcome_ : seconds_at_outcome_;
}

void Autopilot::note_outcome() {
    const int panel = pilot_.sight().panel;
    if (panel == Play_Screen::cleared_panel)
        outcome_ = Outcome::cleared;
    else if (panel == Play_Screen::failed_panel)
        outcome_ = Outcome::failed;
    else
        return;
    timer_at_outcome_ = pilot_.sight().timer;
    seconds_at_outcome_ = pilot_.now();
}

void Autopilot::run_steps() {
    if (!plan_) return;
    for (int i = 0; i < steps_per_frame && step_ < plan_->size(); ++i) {
        if (state_.frames == 0) {
            state_.began = pilot_.now();
            state_.start = pilot_.sight().position;
        }
        const bool done = (*plan_)[step_].tick(pilot_, state_);
        ++state_.frames;
        if (!done) return;
        ++step_;
        state_ = {};
        pilot_.forget_path();
    }
}

bool Autopilot::finished(double linger) const {
    return !looping_ && outcome_ != Outcome::running && pilot_.now() - seconds_at_outcome_ >= linger;
}

nlohmann::ordered_json Autopilot::report() const {
    nlohmann::ordered_json out = {{"level", levelload_ + 1}, {"outcome", to_string(outcome_)}};
    const LevelBrief* brief = level_brief(levelload_);
    if (brief) out["time_limit"] = brief->time_limit;
    const bool ended = outcome_ != Outcome::running;
    const float timer = ended ? timer_at_outcome_ : pilot_.sight().timer;
    // What the level's own clock has run: it counts play, not the cut-scene or the start panel.
    const bool has_clock = brief && pilot_.sight().panel >= 0;
    out["seconds"] = has_clock ? nlohmann::ordered_json(brief->time_limit - timer) : nlohmann::ordered_json(nullptr);
    out["run_seconds"] = ended ? seconds_at_outcome_ : pilot_.now();
    if (!plan_)
        out["step"] = in_level_ ? "no plan for this level yet" : "not in the level scene";
    else if (step_ < plan_->size())
        out["step"] = (*plan_)[step_].name;
    else
        out["step"] = "done";
    out["step_index"] = step_;
    if (looping_) out["loop"] = laps_.report();
    return out;
}

}  // namespace game
