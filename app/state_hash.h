#pragma once
// One number for the world's state, so two runs can be compared without diffing their dumps: every
// object's transform, every body's velocity, the store's values and the level director's counters.
// Equal runs give equal hashes in every build of the game.

#include "platform/core/world.h"

#include <cstdint>
#include <string>

namespace game {

std::uint64_t state_hash(const ho::World& world);
// The hash as --dump prints it: 16 hex digits (a JSON number would lose the low bits).
std::string state_hash_text(const ho::World& world);

}  // namespace game
