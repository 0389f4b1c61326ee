/*
 * Turns fields filled in by a scene file into models when their objects wake, and registers those
 * fields by name. A model component first looks for a sign that its model already exists; then, if
 * it has a `kind`, it parses it, logging an unknown name and falling back to a default, and calls
 * the matching builder. Trees and props are first moved onto the woodland's ground if they ask for
 * it. Fields have to be set before awake, which is where they are read.
 */
#include "woodland/model_components.h"

#include "platform/content/models/scene_parts.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "woodland/creature_models.h"
#include "woodland/food_models.h"
#include "woodland/props.h"
#include "woodland/squirrel_model.h"
#include "woodland/trees.h"

namespace woodland {
namespace {

// Puts `object` on the woodland's ground (plus `offset`), when its scene has a woodland.
void snap(Object& object, float offset) {
    // Without a woodland the object keeps the place its scene gave it. Otherwise only its world
    // height changes: with the ground at 1.2 and an offset of -0.08 it ends at 1.12, whatever its
    // y was before.
    const WoodlandGenerator* woodland = WoodlandGenerator::of_scene(object);
    if (!woodland) return;
    Transform& t = object.transform();
    vec3 p = t.position();
    p.y = woodland->ground_height(p.x, p.z) + offset;
    t.set_position(p);
}

}  // namespace

void TreeModel::awake() {
    // A child named "Trunk" marks a tree that is already built, as in a copied object; without
    // this check the copy would grow a second one.
    if (object().find("Trunk")) return;
    const auto parsed = tree_kind(kind);
    if (!parsed) log_error("TreeModel on '{}': no tree kind '{}' (oak, birch, pine, hollow_oak); it grows an oak", object().path(), kind);
    TreeOptions o;
    // A misspelt kind costs only the log line: the scene still gets a tree in that place.
    o.kind = parsed.value_or(TreeKind::oak);
    // A negative seed wraps round to a large one (-1 becomes 4294967295), so every int remains a
    // distinct seed.
    o.seed = static_cast<std::uint32_t>(seed);
    o.height = height;
    o.trunk_radius = trunk_radius;
    o.branches = branches;
    o.walk_branch = walk_branch;
    o.walk_branch_height = walk_branch_height;
    o.walk_branch_length = walk_branch_length;
    o.autumn = autumn;
    o.lean = lean;
    o.crown_collider = crown_collider;
    // Sunk a little, so a slope never shows daylight under the roots.
    if (snap_to_ground) snap(object(), -0.08f);
    build_tree_into(object(), o);
}

void SquirrelModel::awake() {
    // A "Body" child alone does not prove that the squirrel is built, since the player's root has
    // one for the climbing code to move. Only a Body with a mesh counts.
    if (const Object* body = object().find("Body"); body && body->get_component<MeshRenderer>()) return;
    build_squirrel_into(object(), fur);
}

void CreatureModel::awake() {
    // Body is the root part of all five kinds, so this one test serves them all.
    if (const Object* body = object().find("Body"); body && body->get_component<MeshRenderer>()) return;
    const auto parsed = creature_kind(kind);
    if (!parsed) log_error("CreatureModel on '{}': no creature kind '{}' (snake, scorpion, cat, mouse, rabbit); it is a rabbit", object().path(), kind);
    build_creature_into(object(), parsed.value_or(CreatureKind::rabbit));
}

void FoodModel::awake() {
    // A food is a single mesh on this very object, so its own MeshRenderer is the mark. An object
    // that has one for another reason gets no food.
    if (get_component<MeshRenderer>()) return;
    const auto parsed = food_kind(kind);
    if (!parsed) log_error("FoodModel on '{}': no food kind '{}' (nut, acorn, berries, mushroom, apple)", object().path(), kind);
    build_food_into(object(), parsed.value_or(FoodKind::acorn), static_cast<std::uint32_t>(seed));
}

void PropModel::awake() {
    if (get_component<MeshRenderer>()) return;
    const auto parsed = prop_kind(kind);
    if (!parsed) log_error("PropModel on '{}': no prop kind '{}' (bush, rock, log, leaf_pile)", object().path(), kind);
    // No offset is needed here, because the rock and log meshes already reach below their origin.
    if (snap_to_ground) snap(object(), 0.0f);
    PropOptions o;
    o.kind = parsed.value_or(PropKind::rock);
    o.seed = static_cast<std::uint32_t>(seed);
    o.size = size;
    o.berries = berries;
    build_prop_into(object(), o);
}

// Needs no check for an earlier run, unlike the builders: placing an object twice gives the same
// height.
void SnapToGround::awake() { snap(object(), offset); }

// The strings are what scene files write, so renaming one breaks the scenes that use it, while a
// member can be renamed along with its pointer here. A field not listed, such as the generator's
// pack_scenery, is not offered to scenes.
void register_model_components(Registry& registry) {
    using W = WoodlandGenerator;
    registry.add<WoodlandGenerator>("WoodlandGenerator")
        .field("seed", &W::seed)
        .field("size", &W::size)
        .field("cell_size", &W::cell_size)
        .field("tile_size", &W::tile_size)
        .field("hill_height", &W::hill_height)
        .field("rim_height", &W::rim_height)
        .field("clearing", &W::clearing)
        .field("clearing_radius", &W::clearing_radius)
        .field("clearing_height", &W::clearing_height)
        .field("river", &W::river)
        .field("river_x", &W::river_x)
        .field("river_width", &W::river_width)
        .field("river_depth", &W::river_depth)
        .field("river_wiggle", &W::river_wiggle)
        .field("paths", &W::paths)
        .field("trees", &W::trees)
        .field("far_trees", &W::far_trees)
        .field("bushes", &W::bushes)
        .field("rocks", &W::rocks)
        .field("logs", &W::logs)
        .field("grass", &W::grass)
        .field("flowers", &W::flowers)
        .field("autumn", &W::autumn)
        .field("bridge", &W::bridge)
        .field("edge_walls", &W::edge_walls)
        .field("ground_volume_height", &W::ground_volume_height)
        .field("keep_clear", &W::keep_clear);

    using T = TreeModel;
    registry.add<TreeModel>("TreeModel")
        .field("kind", &T::kind)
        .field("seed", &T::seed)
        .field("height", &T::height)
        .field("trunk_radius", &T::trunk_radius)
        .field("branches", &T::branches)
        .field("walk_branch", &T::walk_branch)
        .field("walk_branch_height", &T::walk_branch_height)
        .field("walk_branch_length", &T::walk_branch_length)
        .field("autumn", &T::autumn)
        .field("lean", &T::lean)
        .field("crown_collider", &T::crown_collider)
        .field("snap_to_ground", &T::snap_to_ground);

    registry.add<SquirrelModel>("SquirrelModel").field("fur", &SquirrelModel::fur);
    registry.add<CreatureModel>("CreatureModel").field("kind", &CreatureModel::kind);
    registry.add<FoodModel>("FoodModel").field("kind", &FoodModel::kind).field("seed", &FoodModel::seed);
    registry.add<PropModel>("PropModel")
        .field("kind", &PropModel::kind)
        .field("seed", &PropModel::seed)
        .field("size", &PropModel::size)
        .field("berries", &PropModel::berries)
        .field("snap_to_ground", &PropModel::snap_to_ground);
    registry.add<SnapToGround>("SnapToGround").field("offset", &SnapToGround::offset);
}

}  // namespace woodland
