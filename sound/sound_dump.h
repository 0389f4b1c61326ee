#pragma once
// The dump's "audio": the voices playing now (clip, volume after distance, pan, channel), how many
// times each clip has started in the run, the channels' volumes, the music's tension and the
// river's gain.

#include <nlohmann/json.hpp>

namespace ho {
class World;
}

namespace game {

nlohmann::ordered_json dump_audio(ho::World& world);

}  // namespace game
