#pragma once
// The creatures as the headless dump shows them: one entry per active enemy, partner and ambient
// animal, in the scene's order.

#include <nlohmann/json.hpp>

namespace ho {
class World;
}

namespace game {

nlohmann::ordered_json dump_creatures(const ho::World& world);

}  // namespace game
