#pragma once
// The music by moment: the menu's theme in the menu, the calm theme in a level, and the tense
// layer faded in over the calm one while anything chases the squirrel or her partner, and out
// again when the chase is over. Every voice is on the music channel.

#include "sound/cues.h"

namespace game {

enum class Moment { none, menu, play };

class Music {
public:
    // Starts the moment's theme, unless it is playing already.
    void play(ho::Mixer& mixer, Moment moment);
    void stop(ho::Mixer& mixer);
    // Moves the tense layer a frame's worth towards `chase`.
    void follow(ho::Mixer& mixer, bool chase, float dt);
    float tension() const { return tension_; }
    Moment moment() const { return moment_; }

    static constexpr float bed_volume = 0.25f;
    static constexpr float tune_volume = 0.25f;
    static constexpr float tense_volume = 0.4f;
    // Seconds to fade the tense layer fully in, and out.
    static constexpr float fade_in = 1.5f;
    static constexpr float fade_out = 4.0f;

private:
    Moment moment_ = Moment::none;
    ho::VoiceId bed_ = 0, tune_ = 0, tense_ = 0;
    float tension_ = 0.0f;
};

}  // namespace game
