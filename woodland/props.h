#pragma once
// The woodland's smaller things: bushes, rocks, fallen logs and leaf piles. Rocks and logs are
// layer 0 with colliders the squirrel can climb; bushes are scenery (layer 8) with a solid core the
// squirrel bumps into; leaf piles are looks only.
//
// A prop's space: it stands on the origin, +Y up; a log lies along Z.

#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "woodland/engine.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ho {
class Object;
class World;
}  // namespace ho

namespace woodland {

enum class PropKind { bush, rock, log, leaf_pile };
std::optional<PropKind> prop_kind(std::string_view name);
const char* to_string(PropKind kind);

struct PropOptions {
    PropKind kind = PropKind::rock;
    std::uint32_t seed = 1;
    // About the prop's width in metres (a log's length is four times it).
    float size = 1.0f;
    // Bushes only: red berries among the leaves.
    bool berries = false;
};

Mesh bush_mesh(std::uint32_t seed, float size, bool berries);
Mesh rock_mesh(std::uint32_t seed, float size);
// Centred on the origin, `length` along Z.
Mesh log_mesh(std::uint32_t seed, float length, float radius);
Mesh leaf_pile_mesh(std::uint32_t seed, float radius);

// The prop's mesh, as it sits in the prop's frame; pure work, for any thread.
Mesh prop_mesh(const PropOptions& options);
// Fills `prop` with the prop's mesh and collider and sets its layer.
void build_prop_into(Object& prop, const PropOptions& options);
// The same with the mesh made beforehand by prop_mesh(options).
void build_prop_into(Object& prop, const PropOptions& options, Mesh mesh);
Object* build_prop(World& world, Object* parent, const PropOptions& options);
Object* build_prop(World& world, Object* parent, const PropOptions& options, Mesh mesh);

}  // namespace woodland
