#pragma once
// Game time. Scaled time stops at a time scale of 0 (the pause); frame time is capped at
// `maximum_delta_time` so a stall never turns into a burst of catch-up physics.

namespace ho {

class Time {
public:
    static constexpr float fixed_delta_time_default = 0.02f;
    static constexpr float maximum_delta_time = 1.0f / 3.0f;
    // Bounds that keep one frame's physics to a finite, modest number of steps.
    static constexpr float maximum_time_scale = 100.0f;
    static constexpr float minimum_fixed_delta_time = 0.0001f;

    // Inside a physics step these give the step's own time and length.
    float time() const { return in_fixed_step_ ? static_cast<float>(fixed_time_) : static_cast<float>(time_); }
    float delta_time() const { return in_fixed_step_ ? fixed_delta_time_ : delta_time_; }
    float fixed_delta_time() const { return fixed_delta_time_; }
    float time_scale() const { return time_scale_; }
    // Refuses (returns false for) a scale that is negative, not a number or above the maximum; the
    // game only ever sets 0 and 1.
    bool set_time_scale(float scale) {
        if (!(scale >= 0.0f && scale <= maximum_time_scale)) return false;
        time_scale_ = scale;
        return true;
    }
    int frame_count() const { return frame_count_; }
    float unscaled_time() const { return static_cast<float>(unscaled_time_); }
    float unscaled_delta_time() const { return unscaled_delta_time_; }
    double time_precise() const { return time_; }
    bool in_fixed_step() const { return in_fixed_step_; }

private:
    friend class World;
    double time_ = 0.0;
    double fixed_time_ = 0.0;
    double unscaled_time_ = 0.0;
    float delta_time_ = 0.0f;
    float unscaled_delta_time_ = 0.0f;
    float fixed_delta_time_ = fixed_delta_time_default;
    float time_scale_ = 1.0f;
    int frame_count_ = 0;
    bool in_fixed_step_ = false;
};

}  // namespace ho
