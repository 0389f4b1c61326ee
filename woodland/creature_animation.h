#pragma once
// The other animals' clips, on the parts their models name (woodland/
// creature_models.h), every track relative to the part's rest pose:
//
//   snake, scorpion, cat, mouse   "idle", "move", "attack" (the attack 1.2 s, a bite in each)
//   rabbit                        "idle", "move" (a hop)
//
// An enemy plays its clips by name through its clip player, so its graph only holds them (entry
// "idle", no transitions). "<kind>_dead" graphs settle a dead body from the pose it was copied in:
// rolled over, legs stiff.

#include "platform/anim/animation_graph.h"
#include "woodland/engine.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace woodland {

inline constexpr float creature_attack_length = 1.2f;

// Empty for an unknown kind.
std::vector<Clip> creature_clips(std::string_view kind);
Clip creature_death_clip(std::string_view kind);

// "snake", "scorpion", "cat", "mouse", "rabbit" and their "_dead" graphs, as the graph library
// knows them from the start.
std::vector<std::pair<std::string, GraphFactory>> creature_graphs();

}  // namespace woodland
