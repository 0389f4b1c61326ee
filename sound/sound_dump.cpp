/*
 * Builds a JSON snapshot of the mixer, with its current voices, heard counts and channel volumes,
 * and adds the director's values when there is one. It looks services up with find_service and
 * changes nothing in them.
 */
#include "sound/sound_dump.h"

#include "platform/audio/mixer.h"
#include "sound/sound_director.h"

#include <cmath>

namespace game {
namespace {

// Three decimals: enough to read a level, and the same text in every build.
double rounded(float value) { return std::round(static_cast<double>(value) * 1000.0) / 1000.0; }

}  // namespace

nlohmann::ordered_json dump_audio(ho::World& world) {
    ho::Mixer* mixer = world.find_service<ho::Mixer>();
    // Returned as JSON null, which a reader can tell from a mixer with no voices.
    if (!mixer) return nullptr;
    nlohmann::ordered_json voices = nlohmann::ordered_json::array();
    for (const ho::VoiceInfo& voice : mixer->voices())
        voices.push_back({{"clip", voice.clip},
                          {"volume", rounded(voice.volume)},
                          {"pan", rounded(voice.pan)},
                          {"channel", ho::to_string(voice.channel)}});
    // Made an object explicitly, so that nothing heard gives {} and not null.
    nlohmann::ordered_json heard = nlohmann::ordered_json::object();
    for (const auto& [clip, count] : mixer->heard()) heard[clip] = count;
    nlohmann::ordered_json out = {{"voices", std::move(voices)},
                                  {"heard", std::move(heard)},
                                  {"channels",
                                   {{"music", rounded(mixer->channel_volume(ho::AudioChannel::music))},
                                    {"effects", rounded(mixer->channel_volume(ho::AudioChannel::effects))}}}};
    // Without a director these two keys are left out, not written as 0. A tension of 0.0111 is
    // written as 0.011.
    if (const SoundDirector* director = world.find_service<SoundDirector>()) {
        out["tension"] = rounded(director->music().tension());
        out["river"] = rounded(director->ambience().river_gain());
    }
    return out;
}

}  // namespace game
