/*
 * Plays a component's main clip and any number of overlapping one-shots as mixer voices,
 * remembering their ids so they can be stopped or have their volume changed later. Starting a
 * sound checks that the source is active, finds the clip in the mixer's library and stores the
 * voice id, with 0 standing for no voice. Each late update passes a changed volume on to the
 * remembered voices, and disabling or destroying the source stops them all.
 */
#include "platform/audio/audio_source.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

#include <algorithm>

namespace ho {

Mixer* AudioSource::mixer() const { return &world().service<Mixer>(); }

bool AudioSource::can_play(const char* what) const {
    if (is_active_and_enabled()) return true;
    log_warning("audio source '{}': {} on a disabled or inactive source is ignored", object().path(), what);
    return false;
}

// An unknown channel name does not prevent playback: the start keeps its default channel, and the
// error line repeats with every start.
VoiceStart AudioSource::start_for(float volume_, bool loop_) const {
    VoiceStart start;
    start.volume = volume_;
    start.loop = loop_;
    if (auto named = audio_channel_from(channel)) {
        start.channel = *named;
    } else {
        log_error("audio source '{}': no channel named '{}'; it plays on the effects", object().path(), channel);
    }
    return start;
}

void AudioSource::Play() {
    if (!can_play("Play")) return;
    Mixer* m = mixer();
    // The old voice stops before the lookup, so a missing clip leaves the main voice silent
    // instead of continuing the previous sound. One-shots are left playing.
    m->stop(voices_.clip);
    voices_.clip = 0;
    ClipPtr found = m->clips().find(clip);
    if (!found) {
        if (clip.empty()) log_error("audio source '{}': Play with no clip set", object().path());
        else log_error("audio source '{}': no clip named '{}'", object().path(), clip);
        return;
    }
    voices_.sent_volume = volume;
    voices_.clip = m->play(std::move(found), start_for(volume, loop));
}

void AudioSource::Stop() {
    if (voices_.clip == 0 && voices_.one_shots.empty()) return;
    // Stopping never brings a mixer into being.
    Mixer* m = world().find_service<Mixer>();
    if (m) {
        m->stop(voices_.clip);
        for (const OneShot& shot : voices_.one_shots) m->stop(shot.voice);
    }
    voices_.clip = 0;
    voices_.one_shots.clear();
}

void AudioSource::PlayOneShot(const std::string& clip_name) {
    if (!can_play("PlayOneShot")) return;
    ClipPtr found = mixer()->clips().find(clip_name);
    if (!found) {
        log_error("audio source '{}': no clip named '{}'", object().path(), clip_name);
        return;
    }
    play_one_shot(std::move(found));
}

void AudioSource::play_one_shot(ClipPtr one_shot, float volume_scale) {
    if (!can_play("PlayOneShot")) return;
    Mixer* m = mixer();
    auto& shots = voices_.one_shots;
    // Finished shots are dropped before a new one is added, so the list does not keep growing on a
    // source that fires often.
    shots.erase(std::remove_if(shots.begin(), shots.end(), [m](const OneShot& s) { return !m->is_playing(s.voice); }),
                shots.end());
    voices_.sent_volume = volume;
    // An id of 0 means nothing started and is not recorded. The scale is kept so that late_update
    // can work out the product again: with volume 0.5 and scale 0.4 the shot starts at 0.2, and
    // raising volume to 1 brings it to 0.4.
    if (VoiceId id = m->play(std::move(one_shot), start_for(volume * volume_scale, false))) shots.push_back({id, volume_scale});
}

bool AudioSource::is_playing() const {
    // Looked up without creating a mixer; if there is none, nothing can be playing.
    Mixer* m = world().find_service<Mixer>();
    if (!m) return false;
    if (m->is_playing(voices_.clip)) return true;
    return std::any_of(voices_.one_shots.begin(), voices_.one_shots.end(),
                       [m](const OneShot& s) { return m->is_playing(s.voice); });
}

void AudioSource::on_enable() {
    // This runs at every enable, so switching the source off and on starts the clip again. The
    // empty check avoids Play's error line for a source used only for one-shots.
    if (play_on_awake && !clip.empty()) Play();
}

void AudioSource::on_disable() { Stop(); }

// After an earlier on_disable this returns at once, because the ids are already cleared.
void AudioSource::on_destroy() { Stop(); }

void AudioSource::late_update() {
    // volume is a plain field written directly, so a change is noticed only by comparing it with
    // the value last sent.
    if (volume == voices_.sent_volume) return;
    voices_.sent_volume = volume;
    Mixer* m = world().find_service<Mixer>();
    if (!m) return;
    m->set_volume(voices_.clip, volume);
    for (const OneShot& shot : voices_.one_shots) m->set_volume(shot.voice, volume * shot.scale);
}

void register_audio_source(Registry& registry) {
    registry.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("channel", &AudioSource::channel)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop)
        .op("PlayOneShot", &AudioSource::PlayOneShot);
}

}  // namespace ho
