// The woodland generator: lays the land, the river and everything growing on it.

#include "platform/content/models/model_kit.h"
#include "platform/content/models/scene_parts.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/primitive_colliders.h"
#include "woodland/model_components.h"
#include "woodland/props.h"
#include "woodland/trees.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace woodland {
namespace {

struct Spot {
    vec2 at;
    float radius;
};

bool is_free(const std::vector<Spot>& taken, vec2 p, float radius) {
    for (const Spot& s : taken)
        if (glm::length(s.at - p) < s.radius + radius) return false;
    return true;
}

// Authored counts can be anything: the tries they buy are counted wide, so a huge count cannot
// wrap into a negative bound, and a negative one buys none.
long long tries_for(int count, int per_item) { return static_cast<long long>(std::max(count, 0)) * per_item; }

// The land cut into tiles along its cell lines, so the renderer can leave out the tiles out of view.
// The lines are spread evenly, each tile as near `tile_size` as a whole number of them allows; no
// size (or a nonsense one) leaves the land in one piece.
class TileGrid {
public:
    TileGrid(const Terrain& land, float tile_size)
        : columns_(cut(land.columns() - 1, land.options().size.x, tile_size)),
          rows_(cut(land.rows() - 1, land.options().size.y, tile_size)) {
        for (int line : columns_) x_.push_back(land.corner().x + land.spacing().x * static_cast<float>(line));
        for (int line : rows_) z_.push_back(land.corner().y + land.spacing().y * static_cast<float>(line));
    }

    int columns() const { return static_cast<int>(columns_.size()) - 1; }
    int rows() const { return static_cast<int>(rows_.size()) - 1; }
    int count() const { return columns() * rows(); }
    // Cells [first, end) of tile (column, row) along X and Z.
    int first_cell_column(int column) const { return columns_[static_cast<std::size_t>(column)]; }
    int end_cell_column(int column) const { return columns_[static_cast<std::size_t>(column) + 1]; }
    int first_cell_row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    int end_cell_row(int row) const { return rows_[static_cast<std::size_t>(row) + 1]; }
    // Metres along Z from one row of tiles to the next (the tiles' own length).
    float row_length() const { return (z_.back() - z_.front()) / static_cast<float>(rows()); }
    float first_z() const { return z_.front(); }

    // The tile a point (terrain coordinates) lies in; points off the land go to the nearest tile.
    int index(vec2 p) const { return along(z_, p.y) * columns() + along(x_, p.x); }
    static std::string name(int column, int row) {
        return "Tile " + std::to_string(column + 1) + "," + std::to_string(row + 1);
    }

private:
    static std::vector<int> cut(int cells, float extent, float tile_size) {
        const float wanted = tile_size > 0.0f ? extent / tile_size : 0.0f;
        int pieces = 1;
        if (wanted >= static_cast<float>(cells))
            pieces = cells;
        else if (wanted >= 1.0f)
            pieces = static_cast<int>(std::lround(wanted));
        std::vector<int> lines;
        for (int i = 0; i <= pieces; ++i) lines.push_back(static_cast<int>(static_cast<long long>(cells) * i / pieces));
        return lines;
    }
    static int along(const std::vector<float>& lines, float at) {
        // Only the inner lines divide; the outer ones are the land's edges.
        return static_cast<int>(std::upper_bound(lines.begin() + 1, lines.end() - 1, at) - (lines.begin() + 1));
    }

    std::vector<int> columns_, rows_;
    std::vector<float> x_, z_;
};

// Deals the triangles of `mesh` out to pieces by `key` of each triangle's middle. A triangle goes
// whole, corners, normals and colours as they were, so the pieces together are the mesh exactly.
// The pieces come in the order of their keys.
template <class Key>
std::vector<Mesh> deal_triangles(const Mesh& mesh, Key&& key) {
    std::map<int, Mesh> pieces;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::array<std::uint32_t, 3> corners = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        const vec3 middle =
            (mesh.positions[corners[0]] + mesh.positions[corners[1]] + mesh.positions[corners[2]]) / 3.0f;
        Mesh& piece = pieces[key(middle)];
        for (std::uint32_t i : corners) {
            piece.indices.push_back(static_cast<std::uint32_t>(piece.positions.size()));
            piece.positions.push_back(mesh.positions[i]);
            if (!mesh.normals.empty()) piece.normals.push_back(mesh.normals[i]);
            if (!mesh.colors.empty()) piece.colors.push_back(mesh.colors[i]);
            if (!mesh.uvs.empty()) piece.uvs.push_back(mesh.uvs[i]);
        }
    }
    std::vector<Mesh> out;
    out.reserve(pieces.size());
    for (auto& [k, piece] : pieces) out.push_back(std::move(piece));
    return out;
}

// Places kept free: what the scene put there itself, the paths' bridge, the caller's list.
std::vector<Spot> scene_spots(const WoodlandGenerator& generator) {
    std::vector<Spot> spots;
    for (const vec3& k : generator.keep_clear) spots.push_back({vec2(k.x, k.y), k.z});
    const Object& self = generator.object();
    const Scene* scene = self.scene();
    if (!scene) return spots;
    auto local = [&](const Object& o) {
        const vec3 p = self.transform().inverse_transform_point(o.transform().position());
        return vec2(p.x, p.z);
    };
    for (const auto& root : scene->roots()) {
        std::vector<TreeModel*> trees;
        root->get_components_in_children(trees, true);
        for (const TreeModel* t : trees) spots.push_back({local(t->object()), t->kind == "hollow_oak" ? 4.5f : 2.5f});
        std::vector<PropModel*> props;
        root->get_components_in_children(props, true);
        for (const PropModel* p : props) spots.push_back({local(p->object()), 1.2f * p->size});
        std::vector<FoodModel*> food;
        root->get_components_in_children(food, true);
        for (const FoodModel* f : food) spots.push_back({local(f->object()), 0.6f});
    }
    return spots;
}

// ---- ground cover ----

const std::array<vec4, 3> grass_colors = {vec4{0.36f, 0.58f, 0.20f, 1.0f}, vec4{0.50f, 0.66f, 0.24f, 1.0f},
                                          vec4{0.62f, 0.68f, 0.30f, 1.0f}};
const std::array<vec4, 5> petal_colors = {vec4{0.97f, 0.96f, 0.92f, 1.0f}, vec4{1.0f, 0.84f, 0.26f, 1.0f},
                                          vec4{0.95f, 0.60f, 0.70f, 1.0f}, vec4{0.68f, 0.52f, 0.92f, 1.0f},
                                          vec4{0.98f, 0.55f, 0.25f, 1.0f}};

void add_tuft(FlatBuilder& out, const vec3& base, Rng& rng) {
    const int blades = rng.range_int(3, 5);
    const vec4 color = grass_colors[static_cast<std::size_t>(rng.range_int(0, 2))];
    for (int i = 0; i < blades; ++i) {
        const float a = rng.range(0.0f, 2.0f * pi);
        const vec3 side(std::cos(a) * 0.035f, 0.0f, std::sin(a) * 0.035f);
        const float lz = rng.range(-0.08f, 0.08f), ly = rng.range(0.16f, 0.32f), lx = rng.range(-0.08f, 0.08f);
        const vec3 lean(lx, ly, lz);
        const float fz = rng.range(-0.06f, 0.06f), fx = rng.range(-0.06f, 0.06f);
        const vec3 foot = base + vec3(fx, -0.02f, fz);
        out.sheet(foot - side, foot + side, foot + lean, jitter(color, 0.1f, rng));
    }
}

void add_flower(FlatBuilder& out, const vec3& base, Rng& rng) {
    const float h = rng.range(0.12f, 0.24f);
    const float hz = rng.range(-0.03f, 0.03f), hx = rng.range(-0.03f, 0.03f);
    const vec3 head = base + vec3(hx, h, hz);
    out.sheet(base + vec3(-0.008f, -0.02f, 0.0f), base + vec3(0.008f, -0.02f, 0.0f), head,
              vec4{0.34f, 0.55f, 0.20f, 1.0f});
    const vec4 petal = petal_colors[static_cast<std::size_t>(rng.range_int(0, 4))];
    const int petals = 5;
    const float size = rng.range(0.035f, 0.055f);
    const float turn = rng.range(0.0f, 2.0f * pi);
    for (int i = 0; i < petals; ++i) {
        const float a0 = turn + 2.0f * pi * static_cast<float>(i) / petals;
        const float a1 = a0 + 2.0f * pi / petals * 0.8f;
        const vec3 p0 = head + vec3(std::cos(a0), 0.15f, std::sin(a0)) * size;
        const vec3 p1 = head + vec3(std::cos(a1), 0.15f, std::sin(a1)) * size;
        out.sheet(head, p0, p1, jitter(petal, 0.05f, rng));
    }
    out.triangle_facing(head + vec3(-0.012f, 0.01f, -0.01f), head + vec3(0.012f, 0.01f, -0.01f),
                        head + vec3(0.0f, 0.012f, 0.014f), vec4{0.98f, 0.78f, 0.20f, 1.0f}, vec3_up);
}

void add_fern(FlatBuilder& out, const vec3& base, Rng& rng) {
    const int fronds = rng.range_int(5, 7);
    const vec4 color{0.30f, 0.52f, 0.20f, 1.0f};
    const float turn = rng.range(0.0f, 2.0f * pi);
    for (int i = 0; i < fronds; ++i) {
        const float a = turn + 2.0f * pi * static_cast<float>(i) / static_cast<float>(fronds);
        const float length = rng.range(0.45f, 0.7f);
        const vec3 dir(std::cos(a), 0.0f, std::sin(a));
        const vec3 across(-dir.z * 0.09f, 0.0f, dir.x * 0.09f);
        const vec3 mid = base + dir * (length * 0.5f) + vec3(0.0f, length * 0.45f, 0.0f);
        const vec3 tip = base + dir * length + vec3(0.0f, length * 0.2f, 0.0f);
        const vec4 c = jitter(color, 0.12f, rng);
        out.sheet(base, mid + across, mid - across, scaled(c, 0.85f));
        out.sheet(mid + across, tip, mid - across, c);
    }
}

// What every step of a build reads: the generator's fields, the land they describe, and the object
// the woodland grows under.
struct Site {
    const WoodlandGenerator& generator;
    World& world;
    Object& root;
    const Terrain& land;
    const TerrainOptions& opt;
    std::uint64_t base_seed;

    // Nothing reads the scenery back once built (colliders keep copies of their own).
    Mesh scenery(Mesh mesh) const {
        mesh.draw_only = true;
        if (generator.pack_scenery) mesh.pack();
        return mesh;
    }
};

// ---- the land ----

void lay_ground(const Site& site, const TileGrid& tiles) {
    const Terrain& land = site.land;
    const vec2 corner = land.corner();
    Object* ground = site.root.create_child("Terrain");
    ground->set_layer(walkable_layer);
    ground->transform().set_local_position(vec3(corner.x, 0.0f, corner.y));
    auto* field = ground->add_component<HeightfieldCollider>();
    field->set_heights(land.heights(), land.columns());
    field->set_size(vec3(site.opt.size.x, 1.0f, site.opt.size.y));
    // Every tile sits at the land's middle and keeps the terrain's own coordinates: cut from the
    // same grid points under one transform, neighbours' edges are the same floats, so no crack
    // or sparkle of sky shows between them.
    std::vector<Mesh> tile_meshes(static_cast<std::size_t>(tiles.count()));
    parallel_for(tile_meshes.size(), [&](std::size_t i) {
        const int c = static_cast<int>(i) % tiles.columns(), r = static_cast<int>(i) / tiles.columns();
        tile_meshes[i] = site.scenery(land.cells_mesh(tiles.first_cell_column(c), tiles.first_cell_row(r),
                                                      tiles.end_cell_column(c), tiles.end_cell_row(r)));
    });
    for (int r = 0; r < tiles.rows(); ++r)
        for (int c = 0; c < tiles.columns(); ++c) {
            Object* tile = ground->create_child(TileGrid::name(c, r));
            tile->set_layer(walkable_layer);
            tile->transform().set_local_position(vec3(-corner.x, 0.0f, -corner.y));
            add_mesh(*tile, std::move(tile_meshes[static_cast<std::size_t>(r * tiles.columns() + c)]), ShadowMode::off);
        }
}

// A copy of the land raised a little, as a trigger: a squirrel on the ground is inside it, one up a
// trunk or out on a branch is not.
void add_ground_volume(const Site& site) {
    const vec2 corner = site.land.corner();
    Object* volume = site.root.create_child("Ground Volume");
    volume->set_tag("Terrain");
    volume->set_layer(trigger_layer);
    volume->transform().set_local_position(vec3(corner.x, site.generator.ground_volume_height, corner.y));
    auto* raised = volume->add_component<HeightfieldCollider>();
    raised->set_heights(site.land.heights(), site.land.columns());
    raised->set_size(vec3(site.opt.size.x, 1.0f, site.opt.size.y));
    raised->set_trigger(true);
}

// The far hills ring the land: a few wedges around its middle, so most of the ring can be left out
// too.
void add_far_hills(const Site& site) {
    Object* far = site.root.create_child("Far Hills");
    far->set_layer(scenery_layer);
    constexpr int wedges = 8;
    const std::vector<Mesh> parts = deal_triangles(site.land.apron_mesh(70.0f), [](const vec3& p) {
        const float turn = (std::atan2(p.z, p.x) + pi) / (2.0f * pi);
        return std::clamp(static_cast<int>(turn * wedges), 0, wedges - 1);
    });
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Object* part = far->create_child("Part " + std::to_string(i + 1));
        part->set_layer(scenery_layer);
        add_mesh(*part, parts[i], ShadowMode::off);
    }
}

// ---- the river ----

void add_water(const Site& site, const TileGrid& tiles) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    Object* water = site.root.create_child("River");
    water->set_layer(scenery_layer);
    // Its see-through alpha is in the vertex colours. In lengths of a tile, on the tiles' lines,
    // so the stretch in view is drawn and the rest left out.
    const float length = tiles.row_length();
    const std::vector<Mesh> stretches = deal_triangles(land.water_mesh(70.0f), [&](const vec3& p) {
        return static_cast<int>(std::floor((p.z - tiles.first_z()) / length));
    });
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        Object* surface = water->create_child("Surface " + std::to_string(i + 1));
        surface->set_layer(scenery_layer);
        add_mesh(*surface, stretches[i], ShadowMode::off);
    }

    const float top = land.water_level() + 0.3f;
    const float bed = land.water_level() - opt.river.depth - 0.2f;
    const float half_z = opt.size.y * 0.5f;
    const float step = 5.0f;
    int n = 0;
    for (float z = -half_z; z < half_z - 0.01f; z += step) {
        const float z1 = std::min(z + step, half_z);
        const float zm = (z + z1) * 0.5f;
        const vec3 a(land.river_center_x(z), 0.0f, z), b(land.river_center_x(z1), 0.0f, z1);
        Object* volume = water->create_child("Water " + std::to_string(++n));
        volume->set_tag("water");
        volume->set_layer(trigger_layer);
        volume->transform().set_local_position(vec3(land.river_center_x(zm), (top + bed) * 0.5f, zm));
        volume->transform().set_local_rotation(look_rotation(b - a, vec3_up));
        auto* box = volume->add_component<BoxCollider>();
        box->set_trigger(true);
        box->set_size(vec3(opt.river.width + 0.6f, top - bed, glm::length(b - a) + 0.6f));
    }
}

struct Bridge {
    vec3 from, to;
};

// Where the first path that crosses the river meets it, a log lies from bank to bank.
std::optional<Bridge> add_bridge(const Site& site) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    for (const vec2& target : opt.paths) {
        const vec2 from = opt.clearing_center;
        auto side = [&](float t) {
            const vec2 p = from + (target - from) * t;
            return p.x - land.river_center_x(p.y);
        };
        if (side(0.0f) * side(1.0f) >= 0.0f) continue;
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 30; ++i) {
            const float mid = (lo + hi) * 0.5f;
            (side(lo) * side(mid) <= 0.0f ? hi : lo) = mid;
        }
        const vec2 at = from + (target - from) * lo;
        const vec2 along = glm::normalize(target - from);
        const float length = opt.river.width + 4.0f;
        const float radius = 0.3f;
        const float y = opt.river.bank_height + radius * 0.55f;
        Object* log = site.root.create_child("Bridge");
        log->set_layer(walkable_layer);
        log->transform().set_local_position(vec3(at.x, y, at.y));
        log->transform().set_local_rotation(look_rotation(vec3(along.x, 0.0f, along.y), vec3_up));
        add_mesh(*log, log_mesh(static_cast<std::uint32_t>(site.generator.seed) + 5u, length, radius));
        auto* capsule = log->add_component<CapsuleCollider>();
        capsule->set_direction(2);
        capsule->set_radius(radius * 0.97f);
        capsule->set_height(length);
        return Bridge{vec3(at.x - along.x * length * 0.5f, y, at.y - along.y * length * 0.5f),
                      vec3(at.x + along.x * length * 0.5f, y, at.y + along.y * length * 0.5f)};
    }
    return std::nullopt;
}

// ---- the forest ----

struct PlannedTree {
    TreeOptions options;
    vec3 position;
    quat rotation;
};

// Where the trees stand, clear of `taken` and of each other; their spots go into `tree_spots`.
std::vector<PlannedTree> plan_trees(const Site& site, const std::vector<Spot>& taken, std::vector<Spot>& tree_spots) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    const int trees = site.generator.trees;
    Rng rng(mix_seed(site.base_seed, 11));
    std::vector<PlannedTree> planned;
    int planted = 0;
    for (long long attempt = 0, tries = tries_for(trees, 60); attempt < tries && planted < trees; ++attempt) {
        const vec2 p(rng.range(-opt.size.x * 0.5f, opt.size.x * 0.5f),
                     rng.range(-opt.size.y * 0.5f, opt.size.y * 0.5f));
        const float roll = rng.uniform();
        const TreeKind kind = roll < 0.45f ? TreeKind::oak : roll < 0.72f ? TreeKind::birch : TreeKind::pine;
        const float room = kind == TreeKind::oak ? 3.6f : 2.6f;
        if (!land.wild_ground(p.x, p.y, 2.5f) || !is_free(taken, p, 1.2f) || !is_free(tree_spots, p, room)) continue;
        TreeOptions o;
        o.kind = kind;
        o.seed = static_cast<std::uint32_t>(rng.next());
        o.autumn = rng.chance(site.generator.autumn) ? rng.range(0.6f, 1.0f) : rng.range(0.0f, 0.15f);
        o.lean = rng.range(0.0f, 4.0f);
        ++planted;
        const vec3 at(p.x, land.height(p.x, p.y) - 0.08f, p.y);
        planned.push_back({o, at, angle_axis(rng.range(0.0f, 360.0f), vec3_up)});
        tree_spots.push_back({p, room});
    }
    return planned;
}

// The trees' meshes are most of the load's work: made side by side, planted in order.
void grow_trees(const Site& site, Object& forest, const std::vector<PlannedTree>& planned) {
    std::vector<TreeShape> shapes(planned.size());
    std::vector<TreeMeshes> tree_parts(planned.size());
    parallel_for(planned.size(), [&](std::size_t i) {
        shapes[i] = tree_shape(planned[i].options);
        tree_parts[i] = tree_meshes(shapes[i]);
        if (shapes[i].hollow) return;  // its trunk's collider is cut from the trunk's mesh
        tree_parts[i].trunk = site.scenery(std::move(tree_parts[i].trunk));
        for (Mesh& branch : tree_parts[i].branches) branch = site.scenery(std::move(branch));
        tree_parts[i].crown = site.scenery(std::move(tree_parts[i].crown));
    });
    for (std::size_t i = 0; i < planned.size(); ++i) {
        Object* tree = forest.create_child("Tree " + std::to_string(i + 1));
        tree->transform().set_local_position(planned[i].position);
        tree->transform().set_local_rotation(planned[i].rotation);
        build_tree_into(*tree, planned[i].options, shapes[i], std::move(tree_parts[i]));
    }
}

// Beyond the edge: a few kinds of tree, each mesh shared by many, for the horizon only.
void plant_far_trees(const Site& site, Object& forest) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    const int far_trees = site.generator.far_trees;
    Object* far = forest.create_child("Far Trees");
    far->set_layer(scenery_layer);
    std::vector<std::shared_ptr<Mesh>> kinds;
    Rng far_rng(mix_seed(site.base_seed, 13));
    for (int k = 0; k < 4; ++k) {
        TreeOptions o;
        o.kind = k < 2 ? TreeKind::oak : k == 2 ? TreeKind::pine : TreeKind::birch;
        o.seed = static_cast<std::uint32_t>(far_rng.next());
        o.autumn = k == 1 ? 0.8f : 0.05f;
        TreeMeshes m = tree_meshes(tree_shape(o));
        FlatBuilder whole;
        whole.append(m.trunk);
        whole.append(m.crown);
        kinds.push_back(std::make_shared<Mesh>(whole.finish()));
    }
    const vec2 half = opt.size * 0.5f;
    for (int i = 0; i < far_trees; ++i) {
        // Around the edge, just past it, where the far hills begin.
        const float t = (static_cast<float>(i) + far_rng.range(0.0f, 0.8f)) / static_cast<float>(far_trees);
        const float perimeter = 4.0f * (half.x + half.y);
        float d = t * perimeter;
        vec2 p;
        const float out_by = far_rng.range(1.5f, 9.0f);
        if (d < 2.0f * half.x)
            p = vec2(-half.x + d, -half.y - out_by);
        else if ((d -= 2.0f * half.x) < 2.0f * half.y)
            p = vec2(half.x + out_by, -half.y + d);
        else if ((d -= 2.0f * half.y) < 2.0f * half.x)
            p = vec2(half.x - d, half.y + out_by);
        else
            p = vec2(-half.x - out_by, half.y - (d - 2.0f * half.x));
        if (opt.river.enabled && land.river_distance(p.x, p.y) < opt.river.width + 2.0f) continue;
        Object* tree = far->create_child("Far Tree " + std::to_string(i + 1));
        tree->set_layer(scenery_layer);
        // The far land lies off the grid, on the terrain's smooth shape.
        tree->transform().set_local_position(vec3(p.x, land.shape_height(p.x, p.y) - 0.6f, p.y));
        tree->transform().set_local_rotation(angle_axis(far_rng.range(0.0f, 360.0f), vec3_up));
        tree->transform().set_local_scale(vec3(far_rng.range(0.9f, 1.3f)));
        add_mesh(*tree, kinds[static_cast<std::size_t>(far_rng.range_int(0, 3))], ShadowMode::off);
    }
}

// ---- bushes, rocks, logs ----
// Each kind is placed first (the places taken so far decide the next), then every prop's mesh is
// made side by side, then the props are added group by group in the order they were placed.

struct PlacedProp {
    PropOptions options;
    vec3 position;
    std::optional<quat> rotation;
};

struct PropGroup {
    const char* name;  // "Bushes", holding "Bush 1", "Bush 2"...
    const char* item;
    std::vector<PlacedProp> props;
};

// Up to `count` props, each where `place` finds room for it, from a random sequence of its own.
template <class Place>
PropGroup scatter(const Site& site, const char* group, const char* item, int count, std::uint64_t salt, Place&& place) {
    PropGroup placed{group, item, {}};
    Rng r(mix_seed(site.base_seed, salt));
    for (long long attempt = 0, tries = tries_for(count, 50);
         attempt < tries && static_cast<int>(placed.props.size()) < count; ++attempt)
        if (auto prop = place(r, static_cast<int>(placed.props.size()))) placed.props.push_back(*prop);
    return placed;
}

PropGroup place_bushes(const Site& site, std::vector<Spot>& taken) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    return scatter(site, "Bushes", "Bush", site.generator.bushes, 21, [&](Rng& r, int) -> std::optional<PlacedProp> {
        const vec2 p(r.range(-opt.size.x * 0.5f, opt.size.x * 0.5f), r.range(-opt.size.y * 0.5f, opt.size.y * 0.5f));
        // Bushes like the edge of the clearing too, and the feet of trees.
        const float c = land.clearing_weight(p.x, p.y);
        const bool rim = c > 0.0f && c < 0.35f && land.river_distance(p.x, p.y) > opt.river.width &&
                         land.path_weight(p.x, p.y) <= 0.0f;
        if (!rim && !land.wild_ground(p.x, p.y, 1.5f)) return std::nullopt;
        if (!is_free(taken, p, 0.9f)) return std::nullopt;
        PropOptions o{PropKind::bush, static_cast<std::uint32_t>(r.next()), r.range(0.8f, 1.4f), r.chance(0.3f)};
        const vec3 at(p.x, land.height(p.x, p.y) - 0.05f, p.y);
        const quat turn = angle_axis(r.range(0.0f, 360.0f), vec3_up);
        taken.push_back({p, 0.8f * o.size});
        return PlacedProp{o, at, turn};
    });
}

PropGroup place_rocks(const Site& site, std::vector<Spot>& taken) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    return scatter(site, "Rocks", "Rock", site.generator.rocks, 31, [&](Rng& r, int made) -> std::optional<PlacedProp> {
        vec2 p(r.range(-opt.size.x * 0.5f, opt.size.x * 0.5f), r.range(-opt.size.y * 0.5f, opt.size.y * 0.5f));
        const bool by_water = opt.river.enabled && made % 2 == 0;
        if (by_water) {
            // Half of them line the river's banks.
            const float side = r.chance(0.5f) ? -1.0f : 1.0f;
            p.x = land.river_center_x(p.y) + side * (opt.river.width * 0.5f + r.range(0.6f, 2.2f));
            if (!land.contains(p.x, p.y) || std::abs(p.y) > opt.size.y * 0.5f - 3.0f) return std::nullopt;
        } else if (!land.wild_ground(p.x, p.y, 1.5f)) {
            return std::nullopt;
        }
        const float size = by_water ? r.range(0.45f, 1.0f) : r.range(0.5f, 1.5f);
        if (!is_free(taken, p, 0.6f * size)) return std::nullopt;
        PropOptions o{PropKind::rock, static_cast<std::uint32_t>(r.next()), size, false};
        taken.push_back({p, 0.6f * size});
        return PlacedProp{o, vec3(p.x, land.height(p.x, p.y), p.y), std::nullopt};
    });
}

PropGroup place_logs(const Site& site, std::vector<Spot>& taken) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    return scatter(site, "Logs", "Log", site.generator.logs, 41, [&](Rng& r, int) -> std::optional<PlacedProp> {
        const vec2 p(r.range(-opt.size.x * 0.5f, opt.size.x * 0.5f), r.range(-opt.size.y * 0.5f, opt.size.y * 0.5f));
        const float size = r.range(0.8f, 1.15f);
        const float yaw = r.range(0.0f, 2.0f * pi);
        const vec2 along(std::sin(yaw), std::cos(yaw));
        const vec2 a = p - along * (2.0f * size), b = p + along * (2.0f * size);
        for (const vec2& q : {a, p, b})
            if (!land.wild_ground(q.x, q.y, 1.5f) || !is_free(taken, q, 0.6f)) return std::nullopt;
        // Both ends near the same height, so the log lies along the ground.
        if (std::abs(land.height(a.x, a.y) - land.height(b.x, b.y)) > 0.35f) return std::nullopt;
        PropOptions o{PropKind::log, static_cast<std::uint32_t>(r.next()), size, false};
        const float y = std::min({land.height(a.x, a.y), land.height(p.x, p.y), land.height(b.x, b.y)});
        for (const vec2& q : {a, p, b}) taken.push_back({q, 0.6f});
        return PlacedProp{o, vec3(p.x, y, p.y), angle_axis(glm::degrees(yaw), vec3_up)};
    });
}

void build_props(const Site& site, const std::vector<PropGroup>& groups) {
    std::vector<const PlacedProp*> all;
    for (const PropGroup& g : groups)
        for (const PlacedProp& prop : g.props) all.push_back(&prop);
    std::vector<Mesh> prop_meshes(all.size());
    parallel_for(all.size(), [&](std::size_t i) {
        prop_meshes[i] = prop_mesh(all[i]->options);
        // A rock's collider is cut from its mesh, after this.
        if (all[i]->options.kind != PropKind::rock) prop_meshes[i] = site.scenery(std::move(prop_meshes[i]));
    });
    std::size_t next = 0;
    for (const PropGroup& g : groups) {
        Object* holder = site.root.create_child(g.name);
        for (std::size_t i = 0; i < g.props.size(); ++i) {
            const PlacedProp& placed = g.props[i];
            Object* prop = build_prop(site.world, holder, placed.options, std::move(prop_meshes[next++]));
            prop->set_name(std::string(g.item) + " " + std::to_string(i + 1));
            prop->transform().set_local_position(placed.position);
            if (placed.rotation) prop->transform().set_local_rotation(*placed.rotation);
        }
    }
}

// ---- grass, flowers, ferns: one mesh a tile, no colliders ----

// Each tuft, flower and fern goes whole to the tile its foot stands in.
std::vector<FlatBuilder> scatter_ground_cover(const Site& site, const TileGrid& tiles,
                                              const std::vector<Spot>& tree_spots) {
    const Terrain& land = site.land;
    const TerrainOptions& opt = site.opt;
    std::vector<FlatBuilder> cover(static_cast<std::size_t>(tiles.count()));
    auto cover_at = [&](vec2 p) -> FlatBuilder& { return cover[static_cast<std::size_t>(tiles.index(p))]; };
    Rng r(mix_seed(site.base_seed, 51));
    const float dry = land.water_level() + 0.12f;
    auto ground_at = [&](vec2 p) { return vec3(p.x, land.height(p.x, p.y), p.y); };
    auto open = [&](vec2 p) {
        return land.contains(p.x, p.y) && land.height(p.x, p.y) > dry && land.path_weight(p.x, p.y) < 0.3f;
    };
    const vec2 half = opt.size * 0.5f;
    for (int i = 0; i < site.generator.grass; ++i) {
        // Tufts gather in clumps.
        const vec2 centre(r.range(-half.x, half.x), r.range(-half.y, half.y));
        const int clump = r.range_int(1, 3);
        for (int k = 0; k < clump; ++k) {
            const vec2 p = centre + r.in_disc() * 0.35f;
            if (open(p)) add_tuft(cover_at(p), ground_at(p), r);
        }
    }
    for (int i = 0; i < site.generator.flowers; ++i) {
        // Most flowers are in the sun of the clearing.
        vec2 p = r.chance(0.55f) ? opt.clearing_center + r.in_disc() * (opt.clearing_radius + 3.0f)
                                 : vec2(r.range(-half.x, half.x), r.range(-half.y, half.y));
        if (open(p)) add_flower(cover_at(p), ground_at(p), r);
    }
    for (const Spot& t : tree_spots)
        for (int k = r.range_int(0, 2); k > 0; --k) {
            const vec2 p = t.at + r.in_disc() * 2.2f;
            if (open(p) && glm::length(p - t.at) > 0.8f) add_fern(cover_at(p), ground_at(p), r);
        }
    return cover;
}

void grow_ground_cover(const Site& site, const TileGrid& tiles, const std::vector<Spot>& tree_spots) {
    std::vector<FlatBuilder> cover = scatter_ground_cover(site, tiles, tree_spots);
    std::vector<bool> covered(cover.size());
    for (std::size_t i = 0; i < cover.size(); ++i) covered[i] = !cover[i].empty();
    std::vector<Mesh> cover_meshes(cover.size());
    parallel_for(cover.size(), [&](std::size_t i) {
        if (covered[i]) cover_meshes[i] = site.scenery(cover[i].finish());
    });
    Object* ground_cover = site.root.create_child("Ground Cover");
    ground_cover->set_layer(scenery_layer);
    for (int i = 0; i < tiles.count(); ++i) {
        if (!covered[static_cast<std::size_t>(i)]) continue;
        Object* tile = ground_cover->create_child(TileGrid::name(i % tiles.columns(), i / tiles.columns()));
        tile->set_layer(scenery_layer);
        add_mesh(*tile, std::move(cover_meshes[static_cast<std::size_t>(i)]), ShadowMode::off);
    }
}

// ---- the world's edge ----

void raise_edge_walls(const Site& site) {
    const TerrainOptions& opt = site.opt;
    Object* edge = site.root.create_child("World Edge");
    edge->set_layer(trigger_layer);
    const vec2 half = opt.size * 0.5f;
    const float tall = 40.0f;
    const std::array<std::pair<vec3, vec3>, 4> walls = {{
        {vec3(0.0f, 0.0f, half.y + 0.5f), vec3(opt.size.x + 2.0f, tall, 1.0f)},
        {vec3(0.0f, 0.0f, -half.y - 0.5f), vec3(opt.size.x + 2.0f, tall, 1.0f)},
        {vec3(half.x + 0.5f, 0.0f, 0.0f), vec3(1.0f, tall, opt.size.y + 2.0f)},
        {vec3(-half.x - 0.5f, 0.0f, 0.0f), vec3(1.0f, tall, opt.size.y + 2.0f)},
    }};
    for (const auto& [center, extent] : walls) {
        auto* box = edge->add_component<BoxCollider>();
        box->set_center(center);
        box->set_size(extent);
    }
}

}  // namespace

TerrainOptions WoodlandGenerator::terrain_options() const {
    TerrainOptions o;
    o.seed = static_cast<std::uint32_t>(seed);
    o.size = size;
    o.cell_size = cell_size;
    o.hill_height = hill_height;
    o.rim_height = rim_height;
    o.clearing_center = clearing;
    o.clearing_radius = clearing_radius;
    o.clearing_height = clearing_height;
    o.river.enabled = river;
    o.river.x = river_x;
    o.river.width = river_width;
    o.river.depth = river_depth;
    o.river.wiggle = river_wiggle;
    o.paths = paths;
    return o;
}

const Terrain& WoodlandGenerator::terrain() const {
    if (!cache_.terrain) cache_.terrain = std::make_shared<const Terrain>(terrain_options());
    return *cache_.terrain;
}

float WoodlandGenerator::ground_height(float world_x, float world_z) const {
    const Transform& t = transform();
    vec3 p = t.inverse_transform_point(vec3(world_x, t.position().y, world_z));
    p.y = terrain().height(p.x, p.z);
    return t.transform_point(p).y;
}

WoodlandGenerator* WoodlandGenerator::of_scene(const Object& object) {
    if (const Scene* scene = object.scene())
        for (const auto& root : scene->roots())
            if (auto* g = root->get_component_in_children<WoodlandGenerator>(true)) return g;
    return object.world().find_object_of_type<WoodlandGenerator>();
}

void WoodlandGenerator::awake() {
    if (object().find("Terrain")) return;
    build();
}

void WoodlandGenerator::build() {
    Object& root = object();
    const Terrain& land = terrain();
    const TerrainOptions& opt = land.options();
    if (opt.size != size || opt.cell_size != cell_size)
        log_error(
            "WoodlandGenerator on '{}': a land of {} x {} m in cells of {} m is beyond what can be built; it is {} x "
            "{} m in "
            "cells of {} m (at most {} m and {} cells a side)",
            root.path(), size.x, size.y, cell_size, opt.size.x, opt.size.y, opt.cell_size, Terrain::max_size,
            Terrain::max_cells);
    const Site site{*this, world(), root, land, opt, static_cast<std::uint64_t>(seed)};

    const TileGrid tiles(land, tile_size);
    lay_ground(site, tiles);
    if (ground_volume_height > 0.0f) add_ground_volume(site);
    add_far_hills(site);

    std::optional<Bridge> crossing;
    if (opt.river.enabled) {
        add_water(site, tiles);
        if (bridge) crossing = add_bridge(site);
    }
    std::vector<Spot> taken = scene_spots(*this);
    if (crossing) {
        for (float t = 0.0f; t <= 1.0f; t += 0.25f) {
            const vec3 p = crossing->from + (crossing->to - crossing->from) * t;
            taken.push_back({vec2(p.x, p.z), 1.5f});
        }
    }

    Object* forest = root.create_child("Forest");
    std::vector<Spot> tree_spots;
    grow_trees(site, *forest, plan_trees(site, taken, tree_spots));
    taken.insert(taken.end(), tree_spots.begin(), tree_spots.end());
    if (far_trees > 0) plant_far_trees(site, *forest);

    std::vector<PropGroup> groups;
    groups.push_back(place_bushes(site, taken));
    groups.push_back(place_rocks(site, taken));
    groups.push_back(place_logs(site, taken));
    build_props(site, groups);

    grow_ground_cover(site, tiles, tree_spots);
    if (edge_walls) raise_edge_walls(site);

    // The scenery is never read back once built (colliders have copies of their own), so the renderer
    // may keep its only copy in GL.
    std::vector<MeshRenderer*> drawn;
    root.get_components_in_children(drawn, true);
    for (MeshRenderer* r : drawn)
        if (r->mesh) r->mesh->draw_only = true;
}

}  // namespace woodland
