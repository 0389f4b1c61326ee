#pragma once
// The squirrel's looks: a tree of named parts, each pivoting where it joins its parent so that
// animation can swing legs, turn the head and wave the tail, and five fur coats.
//
// The model fits the player's capsule (radius 0.25, length 0.6, lying along +Z): its origin is the
// capsule's centre, the paws stand on y = -0.25 and the nose points along +Z.
//
//   Body ─┬─ Head ─┬─ Ear L
//         │        └─ Ear R
//         ├─ Tail 1 ─ Tail 2 ─ Tail 3 ─ Tail 4
//         └─ Leg FL, Leg FR, Leg BL, Leg BR
//
// The coat is a texture running from the colour of the back (top of the image) to the belly's
// (bottom); each face picks its row by which way it looks, so backs are dark and bellies pale
// whatever the coat.

#include "platform/content/models/part_rig.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"
#include "woodland/engine.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ho {
class Object;
class World;
}  // namespace ho

namespace woodland {

inline constexpr std::array<const char*, 5> fur_names = {"fur_grey", "fur_red", "fur_brown", "fur_black", "fur_pale"};
inline constexpr std::array<const char*, 12> squirrel_part_names = {
    "Body", "Head", "Ear L", "Ear R", "Tail 1", "Tail 2", "Tail 3", "Tail 4", "Leg FL", "Leg FR", "Leg BL", "Leg BR"};

bool is_fur_name(std::string_view name);
// A new coat texture (RGBA8), or null for a name that is not one of fur_names.
std::shared_ptr<Texture> make_fur_texture(std::string_view name);
// The coat shared by every squirrel wearing it (made on first use).
std::shared_ptr<Texture> fur_texture(std::string_view name);
// Puts every coat into the world's RenderAssets, so MeshRenderers can name them.
void add_fur_textures(World& world);

using SquirrelPart = ModelPart;
// In order: every parent comes before its children.
std::vector<SquirrelPart> squirrel_parts();

// Builds the parts under `model` wearing `fur` (fur_red when the name is unknown, after a warning).
// A child of `model` already called "Body" is used as the Body, keeping its place and components.
void build_squirrel_into(Object& model, std::string_view fur);
Object* build_squirrel(World& world, Object* parent, std::string_view fur);

}  // namespace woodland
