// What growing the woodland costs, as a scene load pays it: the 60 m land the woodland scene
// authors, a 240 m land (about 200 trees, 300 bushes, 120 rocks, 20 logs, 12,000 clumps of grass,
// 3,000 flowers) at the default grid of 0.625 m cells and at 1 m, and the land the level scene
// itself asks for, read from its file.
//
// BM_Woodland builds a whole WoodlandGenerator: land, collider, tiles, river, forest, props, ground
// cover, walls. BM_TerrainGrid is the height grid alone and BM_TerrainTiles the ground's tile
// meshes alone, so the land's share of the whole shows. Counters say what was made: tiles, ground
// and cover triangles (all, and the most in one tile), objects, trees planted, and megabytes of mesh
// data on the CPU side (packed, as the generator leaves the scenery), all, by group, and held by the
// meshes' vectors beyond their size.
//
// Arguments: land size in metres and cell size in millimetres; size 0 is the level scene's land.

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/packed_mesh.h"
#include "platform/render/render_components.h"
#include "woodland/model_components.h"
#include "woodland/terrain.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using namespace ho;
using namespace woodland;

// The level scene's generator names no other object, so no field needs a context to read it.
class NoContext : public FieldContext {
public:
    Object* object_at(std::string_view) override { return nullptr; }
    Object* template_named(std::string_view) override { return nullptr; }
};

const nlohmann::json* find_generator(const nlohmann::json& object) {
    if (auto components = object.find("components"); components != object.end())
        for (const auto& c : *components)
            if (c.value("class", "") == "WoodlandGenerator") return &c;
    if (auto children = object.find("children"); children != object.end())
        for (const auto& child : *children)
            if (const nlohmann::json* found = find_generator(child)) return found;
    return nullptr;
}

// The fields the level scene gives its WoodlandGenerator, set through the registry as its loader does.
void configure_as_level_scene(WoodlandGenerator& g) {
    static const nlohmann::json fields = [] {
        std::ifstream in(std::filesystem::path(HO_CONTENT_DIR) / "scenes" / "level.json");
        const nlohmann::json scene = nlohmann::json::parse(in);
        if (auto objects = scene.find("objects"); objects != scene.end())
            for (const auto& o : *objects)
                if (const nlohmann::json* c = find_generator(o)) return c->value("fields", nlohmann::json::object());
        throw std::runtime_error("the level scene has no WoodlandGenerator");
    }();
    static Registry registry;
    static const ClassInfo* info = [] {
        register_model_components(registry);
        return registry.find("WoodlandGenerator");
    }();
    NoContext none;
    for (const auto& [name, value] : fields.items()) {
        const FieldInfo* field = info->field(name);
        if (!field) throw std::runtime_error("the level scene sets a field the generator lacks: " + name);
        if (std::string error = field->set(g, value, none); !error.empty()) throw std::runtime_error(name + ": " + error);
    }
}

void configure(WoodlandGenerator& g, float size, float cell) {
    if (size <= 0.0f) return configure_as_level_scene(g);
    // The woodland scene's fields, and for the big land its paths and river drawn out to the new edge.
    const float scale = size / 60.0f;
    g.seed = 7;
    g.size = {size, size};
    g.cell_size = cell;
    g.river_x = 16.0f * scale;
    g.paths = {{24.0f * scale, -3.0f * scale}, {-14.0f * scale, 22.0f * scale}};
    g.autumn = 0.3f;
    if (size <= 60.0f) {
        g.trees = 18, g.bushes = 28, g.rocks = 14, g.logs = 3, g.grass = 1800, g.flowers = 500;
    } else {
        g.trees = 200, g.bushes = 300, g.rocks = 120, g.logs = 20, g.grass = 12000, g.flowers = 3000;
    }
}

struct Made {
    double tiles = 0, ground_total = 0, ground_max = 0, cover_total = 0, cover_max = 0;
    double objects = 0, trees = 0;
    double bytes = 0, ground_bytes = 0, cover_bytes = 0, forest_bytes = 0, slack_bytes = 0;
};

Made survey(World& world, Object& root) {
    Made m;
    m.objects = static_cast<double>(world.objects().size());
    if (Object* forest = root.find("Forest"))
        for (Object* child : forest->children())
            if (child->name().rfind("Tree ", 0) == 0) ++m.trees;
    std::vector<MeshRenderer*> renderers;
    root.get_components_in_children(renderers, true);
    std::set<const Mesh*> counted;
    for (MeshRenderer* r : renderers) {
        // The far trees share a few meshes.
        if (!r->mesh || !counted.insert(r->mesh.get()).second) continue;
        const Mesh& mesh = *r->mesh;
        // Scenery packed as it was made holds its packed bytes instead of arrays.
        const PackedMesh* packed = mesh.packed();
        const auto bytes = static_cast<double>(packed ? packed->bytes()
                                                      : mesh.positions.size() * sizeof(vec3) + mesh.normals.size() * sizeof(vec3) +
                                                            mesh.colors.size() * sizeof(vec4) +
                                                            mesh.indices.size() * sizeof(std::uint32_t));
        m.slack_bytes += static_cast<double>((mesh.positions.capacity() - mesh.positions.size()) * sizeof(vec3) +
                                             (mesh.normals.capacity() - mesh.normals.size()) * sizeof(vec3) +
                                             (mesh.colors.capacity() - mesh.colors.size()) * sizeof(vec4) +
                                             (mesh.indices.capacity() - mesh.indices.size()) * sizeof(std::uint32_t));
        const auto triangles = static_cast<double>(mesh.triangle_count());
        m.bytes += bytes;
        const Object* group = &r->object();
        while (group->parent() && group->parent() != &root) group = group->parent();
        if (group->name() == "Terrain") {
            ++m.tiles;
            m.ground_total += triangles;
            m.ground_max = std::max(m.ground_max, triangles);
            m.ground_bytes += bytes;
        } else if (group->name() == "Ground Cover") {
            m.cover_total += triangles;
            m.cover_max = std::max(m.cover_max, triangles);
            m.cover_bytes += bytes;
        } else if (group->name() == "Forest") {
            m.forest_bytes += bytes;
        }
    }
    return m;
}

void BM_Woodland(benchmark::State& state) {
    Log::set_echo(false);
    const auto size = static_cast<float>(state.range(0));
    const float cell = static_cast<float>(state.range(1)) / 1000.0f;
    Made made;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        Object* root = world->create_object("Woodland");
        root->set_active(false);
        configure(*root->add_component<WoodlandGenerator>(), size, cell);
        state.ResumeTiming();
        root->set_active(true);
        state.PauseTiming();
        made = survey(*world, *root);
        world.reset();
        state.ResumeTiming();
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["tiles"] = made.tiles;
    state.counters["ground_tris"] = made.ground_total;
    state.counters["ground_tris_tile"] = made.ground_max;
    state.counters["cover_tris"] = made.cover_total;
    state.counters["cover_tris_tile"] = made.cover_max;
    state.counters["objects"] = made.objects;
    state.counters["trees"] = made.trees;
    state.counters["mesh_MB"] = made.bytes / mb;
    state.counters["ground_MB"] = made.ground_bytes / mb;
    state.counters["cover_MB"] = made.cover_bytes / mb;
    state.counters["forest_MB"] = made.forest_bytes / mb;
    state.counters["unused_MB"] = made.slack_bytes / mb;
}

woodland::TerrainOptions land_options(benchmark::State& state) {
    World world;
    Object* root = world.create_object("Woodland");
    root->set_active(false);
    auto* g = root->add_component<WoodlandGenerator>();
    configure(*g, static_cast<float>(state.range(0)), static_cast<float>(state.range(1)) / 1000.0f);
    return g->terrain_options();
}

void BM_TerrainGrid(benchmark::State& state) {
    const woodland::TerrainOptions options = land_options(state);
    for (auto _ : state) {
        woodland::Terrain land(options);
        benchmark::DoNotOptimize(land.heights().data());
    }
}

void BM_TerrainTiles(benchmark::State& state) {
    const woodland::Terrain land(land_options(state));
    // Tiles of about 30 m, as the generator cuts them by default.
    const int cells = land.columns() - 1;
    const int per_tile = std::max(1, cells / std::max(1, static_cast<int>(land.options().size.x / 30.0f + 0.5f)));
    for (auto _ : state)
        for (int r = 0; r < land.rows() - 1; r += per_tile)
            for (int c = 0; c < cells; c += per_tile)
                benchmark::DoNotOptimize(land.cells_mesh(c, r, c + per_tile, r + per_tile).positions.data());
}

void lands(benchmark::internal::Benchmark* b) {
    b->Args({60, 625})->Args({240, 625})->Args({240, 1000})->Args({0, 0})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Woodland)->Apply(lands)->Iterations(5);
BENCHMARK(BM_TerrainGrid)->Apply(lands);
BENCHMARK(BM_TerrainTiles)->Apply(lands);

}  // namespace

BENCHMARK_MAIN();
