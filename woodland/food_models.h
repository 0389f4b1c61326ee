#pragma once
// Things a squirrel eats: a hazelnut, an acorn, a cluster of berries, a mushroom and an apple,
// 0.15 to 0.25 m across. A food's origin is the middle of its body, so a sphere of
// `food_colliders(kind).body_radius` there rests it on the ground the way it looks.

#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "woodland/engine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ho {
class Object;
class World;
}  // namespace ho

namespace woodland {

enum class FoodKind { nut, acorn, berries, mushroom, apple };
inline constexpr std::array<const char*, 5> food_names = {"nut", "acorn", "berries", "mushroom", "apple"};
std::optional<FoodKind> food_kind(std::string_view name);
const char* to_string(FoodKind kind);

Mesh food_mesh(FoodKind kind, std::uint32_t seed = 1);

// The two spheres a pickable food is made of: its body, and a smaller part (a cap, a stem, a leaf)
// on a child object, which gives the squirrel's mouth a second thing to catch.
struct FoodColliders {
    float body_radius;
    const char* part_name;
    vec3 part_center;
    float part_radius;
};
FoodColliders food_colliders(FoodKind kind);

// Puts the food's mesh on `food`.
void build_food_into(Object& food, FoodKind kind, std::uint32_t seed = 1);
// A whole pickable food under `parent`: tagged "pick", a RigidBody, the body's sphere and the
// part's sphere on a child (tagged "pick" too).
Object* build_food(World& world, Object* parent, FoodKind kind, std::uint32_t seed = 1);

}  // namespace woodland
