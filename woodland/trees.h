#pragma once
// Trees the squirrel can climb. A tree is its trunk, a few strong branches and a leafy crown: the
// trunk and the strong branches are bark on layer 0 with colliders that follow the bark closely
// (the trunk's capsules sit a little inside the faceted surface, so paws touch the faces; a
// branch's boxes lie on its top, bottom and side faces), thin branches are looks only, and the
// crown is scenery on layer 8 that nothing stands on.
//
// A tree's space: its foot is the origin, the trunk rises along +Y (before its lean) and +Z is the
// side the walk-out branch and the Hollow Oak's opening face.

#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "woodland/engine.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ho {
class Object;
class World;
}  // namespace ho

namespace woodland {

enum class TreeKind { oak, birch, pine, hollow_oak };
std::optional<TreeKind> tree_kind(std::string_view name);
const char* to_string(TreeKind kind);

struct TreeOptions {
    TreeKind kind = TreeKind::oak;
    std::uint32_t seed = 1;
    // Trunk height up into the crown and radius at the foot; 0 takes the kind's own, varied by seed.
    float height = 0.0f;
    float trunk_radius = 0.0f;
    // Strong (walkable) branches besides the walk-out branch; -1 takes the kind's own number.
    int branches = -1;
    // One long branch, nearly level, toward +Z and low enough to reach: made for walking out on.
    bool walk_branch = false;
    float walk_branch_height = 0.0f;  // 0: a third of the way up
    float walk_branch_length = 0.0f;  // 0: 3.2 m
    // 0 is summer green, 1 is deep autumn.
    float autumn = 0.0f;
    // Degrees the trunk leans over toward +X.
    float lean = 0.0f;
    // A solid sphere in the crown (layer 8) for cameras that look for what hides the player. Off by
    // default: a squirrel climbing into the leaves would bump into it.
    bool crown_collider = false;
};

// A straight, tapering piece of wood in the trunk's frame.
struct Limb {
    vec3 base{0.0f};
    vec3 tip{0.0f};
    float base_radius = 0.1f;
    float tip_radius = 0.05f;
    bool walkable = false;

    vec3 direction() const { return safe_normalize(tip - base); }
    float length() const { return glm::length(tip - base); }
    float radius_at(float t) const { return base_radius + (tip_radius - base_radius) * t; }
};

struct TreeShape {
    TreeOptions options;  // with the kind's defaults filled in
    float height = 0.0f;
    float base_radius = 0.0f;
    float taper = 0.3f;   // share of the radius lost by the top
    float flare = 0.3f;   // extra radius at the foot
    int sides = 7;
    std::vector<Limb> branches;  // the walkable ones, the walk-out branch first when there is one
    std::vector<Limb> twigs;     // thin ones, looks only
    vec3 crown_center{0.0f};
    vec3 crown_radii{1.0f};

    // The Hollow Oak's opening: from `opening_bottom` to `opening_top`, facing +Z, with a chamber
    // of `chamber_radius` behind it whose floor is level with the opening's sill.
    bool hollow = false;
    float opening_bottom = 0.0f;
    float opening_top = 0.0f;
    float opening_half_angle = 0.0f;  // radians either side of +Z
    float chamber_radius = 0.0f;
    float chamber_top = 0.0f;

    // The trunk's radius at height y (to the middle of its faces' corners).
    float trunk_radius_at(float y) const;
    // Where the walk-out branch is, if there is one.
    const Limb* walk_branch() const;
};

TreeShape tree_shape(const TreeOptions& options);

struct TreeMeshes {
    Mesh trunk;                 // trunk, roots and thin branches, in the trunk's frame
    std::vector<Mesh> branches; // one per walkable branch, along +Z from its base (see limb_rotation)
    Mesh crown;
};
TreeMeshes tree_meshes(const TreeShape& shape);

// Turns +Z onto a limb's direction, keeping the limb's up side up.
quat limb_rotation(const Limb& limb);

// Fills `tree` with the tree: "Trunk" (bark and colliders) with its "Branch N" children and the
// "Crown". Returns the shape it was built from.
TreeShape build_tree_into(Object& tree, const TreeOptions& options);
// The same from a shape and meshes made beforehand (on another thread, say) from `options`.
void build_tree_into(Object& tree, const TreeOptions& options, const TreeShape& shape, TreeMeshes meshes);
// A new object under `parent` (the active scene's root when null), named after the kind.
Object* build_tree(World& world, Object* parent, const TreeOptions& options);

}  // namespace woodland
