#pragma once
// Components that let scene files ask for the procedural models by name:
//
//   {"class": "WoodlandGenerator", "fields": {"seed": 7, "trees": 18, "paths": [[22, 2]]}}
//   {"class": "TreeModel", "fields": {"kind": "oak", "seed": 3, "walk_branch": true}}
//   {"class": "SquirrelModel", "fields": {"fur": "fur_red"}}
//   {"class": "FoodModel", "fields": {"kind": "acorn"}}
//   {"class": "CreatureModel", "fields": {"kind": "snake"}}
//   {"class": "PropModel", "fields": {"kind": "log", "size": 1.2}}
//   {"class": "SnapToGround", "fields": {"offset": 0.3}}
//
// Each builds its model under its own object in awake, once: an object copied after it was built
// keeps the copy and builds nothing more. Fields are read when the model is built.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "woodland/engine.h"
#include "woodland/terrain.h"

#include <memory>
#include <string>
#include <vector>

namespace ho {
class Registry;
}

namespace woodland {

// Builds a whole woodland under its object: the terrain with its clearing and paths, the river with
// its water volumes, a forest, bushes, rocks and logs, ground cover, the far hills and the world's
// edge. Trees, props and food that the scene places itself (TreeModel, PropModel, FoodModel) are
// kept clear of, and they can stand on its ground (see ground_height).
//
// The layout, in the generator's space (its object's origin is the terrain's middle):
//   "Terrain"      layer 0, the HeightfieldCollider, and the ground drawn in "Tile C,R" children
//                  (layer 0, no colliders), about `tile_size` metres square, column C along X and
//                  row R along Z from the corner at -X -Z
//   "Far Hills"    layer 8, looks only, in "Part N" children
//   "River"        the water's surface in "Surface N" children (layer 8) a tile long each, south
//                  to north, and "Water N" children: triggers tagged "water" on layer 2 that cover
//                  the channel from its bed to just above the surface
//   "Bridge"       a log across the river where the first path meets it (layer 0)
//   "Forest"       "Tree N" (see TreeModel's layout), "Far Trees" beyond the edge (looks only)
//   "Bushes", "Rocks", "Logs"
//   "Ground Cover" grass, flowers and ferns in "Tile C,R" children, each on the terrain tile its
//                  feet stand in (tiles with none have no child)
//   "Ground Volume" with ground_volume_height: a trigger tagged "Terrain" over the land (layer 2)
//   "World Edge"   solid walls on layer 2 around the terrain: they stop the player without
//                  being mistaken for something to climb or for ground
class WoodlandGenerator : public ComponentOf<WoodlandGenerator> {
public:
    int seed = 1;
    vec2 size{60.0f, 60.0f};
    float cell_size = 0.625f;
    // The ground and its cover are drawn in tiles about this many metres square, so what is out of
    // view can be left out; 0 draws each in one piece.
    float tile_size = 30.0f;
    float hill_height = 1.6f;
    float rim_height = 4.5f;
    vec2 clearing{0.0f, 0.0f};
    float clearing_radius = 10.0f;
    float clearing_height = 0.0f;
    bool river = true;
    float river_x = 16.0f;
    float river_width = 3.5f;
    float river_depth = 0.8f;
    float river_wiggle = 2.5f;
    // Dirt paths from the clearing's middle to each point (x, z).
    std::vector<vec2> paths;
    int trees = 20;
    int far_trees = 36;
    int bushes = 28;
    int rocks = 14;
    int logs = 3;
    int grass = 1800;
    int flowers = 500;
    // Share of the forest already turning gold.
    float autumn = 0.25f;
    bool bridge = true;
    bool edge_walls = true;
    // Above 0: "Ground Volume", a trigger tagged "Terrain" this far above the ground, which tells
    // the player when it stands on the land rather than on something it climbed.
    float ground_volume_height = 0.0f;
    // More places to keep free of trees, rocks and bushes: (x, z, radius).
    std::vector<vec3> keep_clear;
    // The scenery's meshes go into their packed form as each is made, so the whole woodland's arrays
    // never exist at once (a load's peak memory). Off keeps the arrays, for code that reads them back.
    bool pack_scenery = true;

    void awake() override;

    // The terrain these fields describe, made on first use.
    const Terrain& terrain() const;
    TerrainOptions terrain_options() const;
    // World height of the ground under a world point (x, z).
    float ground_height(float world_x, float world_z) const;
    // The generator of the scene `object` belongs to, or null.
    static WoodlandGenerator* of_scene(const Object& object);

private:
    void build();

    // A copy makes its own terrain from its own fields.
    struct Cache {
        std::shared_ptr<const Terrain> terrain;
        Cache() = default;
        Cache(const Cache&) {}
        Cache& operator=(const Cache&) {
            terrain.reset();
            return *this;
        }
    };
    mutable Cache cache_;
};

// One tree (see build_tree_into): "Trunk" with its "Branch N" and "Crown". Kinds: oak,
// birch, pine, hollow_oak. With `snap_to_ground` the tree stands on the scene's woodland ground.
class TreeModel : public ComponentOf<TreeModel> {
public:
    std::string kind = "oak";
    int seed = 1;
    float height = 0.0f;
    float trunk_radius = 0.0f;
    int branches = -1;
    bool walk_branch = false;
    float walk_branch_height = 0.0f;
    float walk_branch_length = 0.0f;
    float autumn = 0.0f;
    float lean = 0.0f;
    bool crown_collider = false;
    bool snap_to_ground = true;

    void awake() override;
};

// The squirrel's named parts under this object, wearing `fur` (fur_grey, fur_red, fur_brown,
// fur_black or fur_pale). Put on the player's root, it dresses the "Body" child the climbing code
// moves: the body's mesh goes on it and the other parts below it.
class SquirrelModel : public ComponentOf<SquirrelModel> {
public:
    std::string fur = "fur_red";
    void awake() override;
};

// A creature's named parts under this object (creature_kind): snake, scorpion, cat, mouse
// or rabbit. Its scene gives it its colliders and its clips (an Animator with the kind's graph).
class CreatureModel : public ComponentOf<CreatureModel> {
public:
    std::string kind = "rabbit";
    void awake() override;
};

// A food's mesh on this object: nut, acorn, berries, mushroom or apple. The scene gives it its
// RigidBody and colliders (food_colliders has the sizes).
class FoodModel : public ComponentOf<FoodModel> {
public:
    std::string kind = "acorn";
    int seed = 1;
    void awake() override;
};

// A bush, rock, log or leaf pile with its collider, on this object.
class PropModel : public ComponentOf<PropModel> {
public:
    std::string kind = "rock";
    int seed = 1;
    float size = 1.0f;
    bool berries = false;
    bool snap_to_ground = true;
    void awake() override;
};

// Puts its object `offset` above the scene's woodland ground when it wakes.
class SnapToGround : public ComponentOf<SnapToGround> {
public:
    float offset = 0.0f;
    void awake() override;
};

void register_model_components(Registry& registry);

}  // namespace woodland
