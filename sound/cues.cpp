/*
 * Finds clips by name, works out gain and pan against the listener and hands them to the mixer. An
 * id of 0 stands for no voice: it is returned for an unknown clip or a one-shot out of earshot,
 * and move() and stop() pass over it.
 */
#include "sound/cues.h"

#include "platform/core/log.h"

namespace game {

ho::VoiceId Cues::at(std::string_view clip, const ho::vec3& where, float volume, bool loop) {
    ho::ClipPtr found = mixer_->clips().find(clip);
    if (!found) {
        ho::log_error("sound: no clip named '{}'", clip);
        return 0;
    }
    const ho::Placement placed = ho::place_sound(mixer_->listener(), where, effect_rolloff);
    // A sound out of earshot still starts, silent, so a loop fades in as the listener nears it.
    ho::VoiceStart start{volume * placed.gain, placed.pan, ho::AudioChannel::effects, loop};
    if (!loop && placed.gain <= 0.0f) return 0;
    return mixer_->play(std::move(found), start);
}

ho::VoiceId Cues::flat(std::string_view clip, float volume) {
    ho::ClipPtr found = mixer_->clips().find(clip);
    if (!found) {
        ho::log_error("sound: no clip named '{}'", clip);
        return 0;
    }
    return mixer_->play(std::move(found), ho::VoiceStart{volume, 0.0f, ho::AudioChannel::effects, false});
}

// Takes the volume before distance, as at() does; the gain is applied afresh on each call.
void Cues::move(ho::VoiceId voice, const ho::vec3& where, float volume) {
    if (voice == 0) return;
    const ho::Placement placed = ho::place_sound(mixer_->listener(), where, effect_rolloff);
    mixer_->set_volume_and_pan(voice, volume * placed.gain, placed.pan);
}

// Clearing the caller's id makes a second stop do nothing.
void Cues::stop(ho::VoiceId& voice) {
    if (voice != 0) mixer_->stop(voice);
    voice = 0;
}

}  // namespace game
