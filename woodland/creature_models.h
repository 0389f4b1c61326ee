#pragma once
// The woodland's other animals, low-poly and made of named parts that their clips move
// (woodland/creature_animation.h): the enemies (snake, scorpion, cat, mouse) and the rabbit
// that lives about the forest.
//
// Every creature's origin sits `creature_origin_height` above the ground it stands on, as the
// squirrel's does, with the nose along +Z: a navigation agent with that base offset walks it, and a
// ray along its forward axis meets a squirrel it faces. Parts, by kind:
//
//   snake     Body ─┬─ Head ─ Jaw
//                   └─ Seg 1 ─ Seg 2 ─ … ─ Seg 6        (Body is the neck; the segments trail behind)
//   scorpion  Body ─┬─ Tail 1 ─ … ─ Tail 4 ─ Sting
//                   ├─ Claw L ─ Pincer L, Claw R ─ Pincer R
//                   └─ Leg L1 … Leg L4, Leg R1 … Leg R4
//   cat, mouse, rabbit
//             Body ─┬─ Head ─ Ear L, Ear R
//                   ├─ Tail 1 ─ Tail 2 ─ Tail 3           (the rabbit's tail is Tail 1 alone)
//                   └─ Leg FL, Leg FR, Leg BL, Leg BR
//
// A creature's dead body is the same model (so a dead-body copy finds every part by name).

#include "platform/content/models/part_rig.h"
#include "woodland/engine.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace ho {
class Object;
}

namespace woodland {

inline constexpr float creature_origin_height = 0.25f;

enum class CreatureKind { snake, scorpion, cat, mouse, rabbit };
inline constexpr std::array<const char*, 5> creature_names = {"snake", "scorpion", "cat", "mouse", "rabbit"};
std::optional<CreatureKind> creature_kind(std::string_view name);

std::vector<ModelPart> creature_parts(CreatureKind kind);
// Builds the parts under `model`.
void build_creature_into(Object& model, CreatureKind kind);

}  // namespace woodland
