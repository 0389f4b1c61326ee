#pragma once
// Plays the game's effects by clip name: placed at a point of the world (heard from the listener,
// its volume falling with distance and its pan to the side it is on), or flat (stings, the
// countdown). Every effect goes to the effects channel.

#include "platform/audio/mixer.h"
#include "platform/core/math.h"

#include <string_view>

namespace game {

// How far the squirrel's world is heard: the camera sits a few metres behind her, so her own
// sounds are at full volume, and a creature's cry carries across a clearing.
inline constexpr ho::Rolloff effect_rolloff{4.0f, 45.0f};

class Cues {
public:
    explicit Cues(ho::Mixer& mixer) : mixer_(&mixer) {}

    ho::VoiceId at(std::string_view clip, const ho::vec3& where, float volume, bool loop = false);
    ho::VoiceId flat(std::string_view clip, float volume);
    // Keeps a placed loop where its source is now.
    void move(ho::VoiceId voice, const ho::vec3& where, float volume);
    void stop(ho::VoiceId& voice);
    ho::Mixer& mixer() { return *mixer_; }

private:
    ho::Mixer* mixer_;
};

}  // namespace game
