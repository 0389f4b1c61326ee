#pragma once
// The woodland around the squirrel: wind in the canopy, songbirds calling at random from random
// places, and the river, louder as she nears it. Inside the hollow all of it is muffled. Nothing
// repeats in step: the wind's loop is long and its level drifts, the birds are one-shots chosen
// and placed afresh each time, and the river is two loops of unrelated lengths.

#include "platform/audio/synth_kit.h"
#include "platform/core/math.h"
#include "sound/cues.h"
#include "sound/river.h"

namespace game {

class Ambience {
public:
    void start(Cues& cues);
    void stop(Cues& cues);
    // `squirrel`: where she is, if there is a squirrel; `indoors` while she is in a hollow.
    void hear(Cues& cues, const River& river, const ho::vec3* squirrel, bool indoors, double now, float dt);
    // The river's volume now, after distance (0 without a river).
    float river_gain() const { return river_gain_; }
    bool playing() const { return wind_ != 0; }

    static constexpr float wind_volume = 0.35f;
    static constexpr float river_volume = 0.8f;
    static constexpr float bird_volume = 0.45f;
    // How much of the woodland is heard from inside a hollow.
    static constexpr float indoor_share = 0.25f;
    // The river is heard from this far, full within the near distance.
    static constexpr ho::Rolloff river_rolloff{5.0f, 60.0f};

private:
    ho::VoiceId wind_ = 0, river_ = 0, flow_ = 0;
    float indoor_ = 1.0f;  // glides to indoor_share inside, so a passage does not cut the sound
    float river_gain_ = 0.0f;
    double next_bird_ = 2.0;
    ho::synth::Noise chance_{0xB12D5u};
};

}  // namespace game
