#pragma once
// A sound on an object: its clip (by name from the mixer's library), played on demand or as soon as
// the object comes alive, looped or once, with any number of overlapping one-shots on top.
//
//   {"class": "AudioSource", "fields": {"clip": "music", "volume": 0.6, "loop": true, "play_on_awake": true,
//                                       "channel": "music"}}
//
// Voices belong to the source that started them. A copy (a template's instance) starts silent, and
// a source that is disabled, deactivated or destroyed stops all of its sounds.

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/core/component.h"

#include <string>
#include <vector>

namespace ho {

class Registry;

class AudioSource : public ComponentOf<AudioSource> {
public:
    std::string clip;
    float volume = 1.0f;  // 0..1; a change reaches the playing sounds at the end of the frame
    bool loop = false;    // read by Play
    bool play_on_awake = true;
    // "effects" or "music": whose volume the player's settings turn this source's sounds by.
    std::string channel = "effects";

    // Starts the clip from the beginning, replacing this source's earlier Play.
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    // Plays a clip of the library once, over whatever this source is playing.
    void PlayOneShot(const std::string& clip_name);
    void play_one_shot(ClipPtr one_shot, float volume_scale = 1.0f);
    // True while the clip or any one-shot of this source is sounding.
    bool is_playing() const;

    void on_enable() override;
    void on_disable() override;
    void late_update() override;
    void on_destroy() override;

private:
    struct OneShot {
        VoiceId voice;
        float scale;
    };
    // Copies to nothing, so the copy of a playing source does not steer the original's voices.
    struct Voices {
        Voices() = default;
        Voices(const Voices&) {}
        Voices& operator=(const Voices&) { return *this; }
        VoiceId clip = 0;
        std::vector<OneShot> one_shots;
        float sent_volume = 1.0f;
    };

    Mixer* mixer() const;
    bool can_play(const char* what) const;
    VoiceStart start_for(float volume_, bool loop_) const;

    Voices voices_;
};

void register_audio_source(Registry& registry);

}  // namespace ho
