/*
 * Keeps three looping voices going and resets their volume and pan on each hear() call, dropping
 * in one-shot bird calls at random times and places. hear() does nothing until start() has found
 * its clips, and stop() clears the voice ids, which makes playing() false again.
 */
#include "sound/ambience.h"

#include "sound/game_clips.h"

#include <cmath>
#include <string>

namespace game {

void Ambience::start(Cues& cues) {
    if (playing()) return;
    *this = Ambience{};
    ho::Mixer& mixer = cues.mixer();
    std::vector<std::pair<ho::ClipPtr, ho::VoiceStart>> loops;
    // All three clips are found before a voice starts, so a missing one leaves nothing playing and
    // the next start() tries again.
    for (const char* name : {"ambience_wind", "river", "river_flow"}) {
        ho::ClipPtr clip = mixer.clips().find(name);
        if (!clip) return;
        loops.push_back({std::move(clip), ho::VoiceStart{0.0f, 0.0f, ho::AudioChannel::effects, true}});
    }
    auto ids = mixer.play_together(loops);
    wind_ = ids[0];
    river_ = ids[1];
    flow_ = ids[2];
}

void Ambience::stop(Cues& cues) {
    cues.stop(wind_);
    cues.stop(river_);
    cues.stop(flow_);
}

void Ambience::hear(Cues& cues, const River& river, const ho::vec3* squirrel, bool indoors, double now, float dt) {
    if (!playing()) return;
    ho::Mixer& mixer = cues.mixer();
    const float target = indoors ? indoor_share : 1.0f;
    // Moves by at most 2.0 per second, so going inside, from 1.0 to 0.25, takes 0.375 seconds.
    indoor_ += std::clamp(target - indoor_, -dt * 2.0f, dt * 2.0f);

    // The wind rises and falls over about half a minute, out of step with its own loop.
    const float drift = static_cast<float>(0.75 + 0.15 * std::sin(now / 23.0) + 0.1 * std::sin(now / 9.7 + 2.0));
    mixer.set_volume(wind_, wind_volume * drift * indoor_);

    river_gain_ = 0.0f;
    float pan = 0.0f;
    if (squirrel) {
        if (auto point = river.nearest_point(*squirrel)) {
            const ho::Placement placed = ho::place_sound(mixer.listener(), *point, river_rolloff);
            river_gain_ = placed.gain * indoor_;
            pan = placed.pan;
        }
    }
    const float swell = static_cast<float>(0.85 + 0.15 * std::sin(now / 5.3));
    mixer.set_volume_and_pan(river_, river_volume * river_gain_ * swell, pan);
    // swell runs between 0.7 and 1.0, so this factor runs the other way, between 1.15 and 0.85:
    // one loop sinks as the other rises.
    mixer.set_volume_and_pan(flow_, river_volume * 0.7f * river_gain_ * (1.85f - swell), pan);

    if (now < next_bird_) return;
    next_bird_ = now + chance_.between(1.5, 6.0);
    // Taking off 0.001 keeps the truncated draw below bird_call_count, so the number never passes
    // the last bird clip.
    const int which = 1 + static_cast<int>(chance_.between(0.0, bird_call_count - 0.001));
    const ho::vec3 around = squirrel ? *squirrel : mixer.listener().position;
    const double angle = chance_.between(0.0, 2.0 * ho::synth::pi), away = chance_.between(8.0, 25.0);
    const ho::vec3 perch = around + ho::vec3(static_cast<float>(std::cos(angle) * away), 6.0f,
                                             static_cast<float>(std::sin(angle) * away));
    cues.at("bird_" + std::to_string(which), perch, bird_volume * indoor_ * static_cast<float>(chance_.between(0.6, 1.0)));
}

}  // namespace game
