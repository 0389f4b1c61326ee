#include "sound/music.h"

#include "sound/music_clips.h"

#include <algorithm>

namespace game {

void Music::play(ho::Mixer& mixer, Moment moment) {
    if (moment == moment_) return;
    stop(mixer);
    moment_ = moment;
    if (moment == Moment::none) return;
    const bool menu = moment == Moment::menu;
    auto voice = [&](const char* name, float volume, float pan) {
        return std::pair{mixer.clips().find(name), ho::VoiceStart{volume, pan, ho::AudioChannel::music, true}};
    };
    std::vector<std::pair<ho::ClipPtr, ho::VoiceStart>> voices = {voice(menu ? menu_bed : play_bed, bed_volume, 0.0f),
                                                                  voice(menu ? menu_tune : play_tune, tune_volume, 0.15f)};
    if (!menu) voices.push_back(voice(play_tense, 0.0f, -0.1f));
    // The loops start in the same frame, so the tune and the tense layer stay on the bed's beat.
    auto ids = mixer.play_together(voices);
    bed_ = ids[0];
    tune_ = ids[1];
    tense_ = menu ? 0 : ids[2];
}

void Music::stop(ho::Mixer& mixer) {
    for (ho::VoiceId* voice : {&bed_, &tune_, &tense_}) {
        if (*voice) mixer.stop(*voice);
        *voice = 0;
    }
    moment_ = Moment::none;
    tension_ = 0.0f;
}

void Music::follow(ho::Mixer& mixer, bool chase, float dt) {
    if (tense_ == 0) return;
    const float before = tension_;
    tension_ = chase ? std::min(1.0f, tension_ + dt / fade_in) : std::max(0.0f, tension_ - dt / fade_out);
    if (tension_ == before) return;
    mixer.set_volume(tense_, tense_volume * tension_);
    // The calm tune steps back while the chase plays; the bed holds the harmony under both.
    mixer.set_volume(tune_, tune_volume * (1.0f - 0.6f * tension_));
}

}  // namespace game
