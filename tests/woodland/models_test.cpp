// The procedural models (land, trees, props, the squirrel, food) and the woodland scene made of them.

#include "platform/content/models/model_kit.h"
#include "platform/content/models/scene_parts.h"
#include "woodland/animation_graphs.h"
#include "woodland/food_models.h"
#include "woodland/model_components.h"
#include "woodland/props.h"
#include "woodland/squirrel_model.h"
#include "woodland/terrain.h"
#include "woodland/trees.h"

#include "platform/content/content_components.h"
#include "platform/content/scene_library.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render_components.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

namespace {

using namespace ho;
using namespace woodland;
namespace m = woodland;

// ---- registering what the woodland scene names ----------------------------------------------

// The player's classes live in the game, which this program does not link. Stand-ins take their
// names with the fields the scene sets; every value that names something must name an object or a
// template of the scene, so a renamed or dropped object the squirrel points at is caught here.
class GameStandIn : public ComponentOf<GameStandIn> {
public:
    // Bound to each operation name found in the scene's buttons, so that a binding such as
    // "Player.something" has a method to resolve to. It does nothing when a button is pressed.
    void call() {}
};

// Returns an empty string when every name is known, otherwise a message about the first one that
// is not. Numbers, booleans and null pass untouched. For example ["Body", {"target": "Squirrel"},
// 3] looks up Body and Squirrel and ignores the 3. Every plain string counts as a name, so a field
// holding ordinary text would be reported.
std::string check_names(const nlohmann::json& v, FieldContext& ctx) {
    if (v.is_string()) {
        const auto& name = v.get_ref<const std::string&>();
        if (!ctx.object_at(name) && !ctx.template_named(name)) return "nothing in the scene is called '" + name + "'";
    } else if (v.is_array()) {
        for (const auto& item : v)
            if (std::string e = check_names(item, ctx); !e.empty()) return e;
    } else if (v.is_object() && v.contains("target")) {
        // Only the target is followed; the object's other keys are not looked at. An object
        // without a target passes.
        return check_names(v["target"], ctx);
    }
    return {};
}

// What the scene asks of one game class, gathered over every object that carries it. Sets merge
// the repeats, so two objects setting the same field still lead to one registered field.
struct StandInClass {
    std::set<std::string> fields;
    std::set<std::string> operations;
};

// Walks one object of the scene file and, through its children, everything below it. It adds to
// `out` the fields and operations used of the classes in `classes`; entries already there are
// extended, so one map can serve the whole scene.
void collect_fields(const nlohmann::json& object, const std::set<std::string>& classes,
                    std::map<std::string, StandInClass>& out) {
    const nlohmann::json components = object.value("components", nlohmann::json::array());
    for (const auto& c : components) {
        const std::string name = c.value("class", "");
        // Held in a named local because the items() loop below keeps a reference to it. Calling
        // items() on the temporary that value() returns would leave the loop reading a destroyed
        // object.
        const nlohmann::json given = c.value("fields", nlohmann::json::object());
        // Buttons call the player's operations as "Class.operation".
        if (name == "Button") {
            const nlohmann::json bindings = given.value("on_click", nlohmann::json::array());
            for (const auto& b : bindings) {
                const std::string call = b.value("call", "");
                const auto dot = call.find('.');
                // Splits at the first dot: in "Player.jump" the dot is at 6, which gives the class
                // "Player" and the operation "jump". Calls without a dot, or to a class outside
                // the list, are left to whatever really implements them.
                if (dot != std::string::npos && classes.count(call.substr(0, dot)))
                    out[call.substr(0, dot)].operations.insert(call.substr(dot + 1));
            }
        }
        // Comes after the button case, because Button is not in the list and would be skipped here
        // before its bindings were read. The entry in `out` is made even when the component sets
        // no fields, so the class is still registered.
        if (!classes.count(name)) continue;
        auto& stand_in = out[name];
        for (const auto& [key, value] : given.items()) stand_in.fields.insert(key);
    }
    const nlohmann::json children = object.value("children", nlohmann::json::array());
    for (const auto& child : children) collect_fields(child, classes, out);
}

// Reads the scene file directly, before any world loads it, and registers GameStandIn once under
// each listed class name the scene uses. The parse throws if the file can't be opened or is not
// JSON.
void register_game_stand_ins(const std::filesystem::path& scene_file) {
    // A game class used in the scene has to be in this list, or nothing here registers it. A
    // listed class the scene doesn't use costs nothing, since `fields` only gains the names that
    // are met.
    const std::set<std::string> classes = {"Spider", "Player", "DamageManager", "SpiderController", "SmoothCamera", "Squirrel"};
    std::ifstream in(scene_file);
    const nlohmann::json scene = nlohmann::json::parse(in);
    std::map<std::string, StandInClass> fields;
    // Templates are walked as well as placed objects, since a template can carry components and
    // fields that no placed object has.
    for (const char* list : {"templates", "objects"}) {
        const nlohmann::json objects = scene.value(list, nlohmann::json::array());
        for (const auto& o : objects) collect_fields(o, classes, fields);
    }
    for (const auto& [name, stand_in] : fields) {
        auto builder = Registry::global().add<GameStandIn>(name);
        for (const std::string& operation : stand_in.operations) builder.op(operation, &GameStandIn::call);
        for (const std::string& field : stand_in.fields) {
            FieldInfo f;
            f.name = field;
            f.type_name = "any";
            f.set = [](Component&, const nlohmann::json& v, FieldContext& ctx) { return check_names(v, ctx); };
            f.get = [](const Component&) { return nlohmann::json(); };
            builder.custom_field(std::move(f));
        }
    }
}

const std::filesystem::path woodland_file = std::filesystem::path(HO_CONTENT_DIR) / "scenes" / "woodland.json";

// Runs from SetUpTestSuite, which ModelWorld hands down to Woodland and WoodlandTiles. When all
// three suites run in one process it is called once for each, so registering the same names again
// has to be harmless.
void register_everything() {
    auto& r = Registry::global();
    register_content_components(r);
    register_physics_components(r);
    register_render_components(r);
    register_model_components(r);
    register_animation_graphs();
    register_game_stand_ins(woodland_file);
}

// ---- looking at meshes --------------------------------------------------------------------------

std::string mesh_fault(const Mesh& mesh) {
    // Returns the first fault as text and an empty string for a good mesh, so that comparing the
    // result with "" prints the reason when a test fails.
    if (std::string p = mesh.problem(); !p.empty()) return p;
    if (mesh.triangle_count() == 0) return "no triangles";
    // The two size checks have to come before the loop, which uses a position's index to read the
    // normals and the colours.
    if (mesh.normals.size() != mesh.positions.size()) return "normals missing";
    if (mesh.colors.size() != mesh.positions.size()) return "vertex colours missing";
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const vec3& p = mesh.positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "position " + std::to_string(i) + " is not a number";
        const float n = glm::length(mesh.normals[i]);
        // Written as "not within the limit" rather than "beyond the limit" because any comparison
        // with NaN is false: this way a NaN length is reported instead of slipping through. The
        // colour check below is turned round for the same reason.
        if (!(std::abs(n - 1.0f) < 1e-3f)) return "normal " + std::to_string(i) + " has length " + std::to_string(n);
        const vec4& c = mesh.colors[i];
        for (int k = 0; k < 4; ++k)
            if (!(c[k] >= 0.0f && c[k] <= 1.0f)) return "colour " + std::to_string(i) + " is outside 0..1";
    }
    // Faceted: a triangle's corners share one normal, and it is the side its winding shows.
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        // The winding gives the face its direction: corners (0,0,0), (0,0,1), (1,0,0) have edges
        // whose cross product is (0,1,0), so the face looks up. Each corner's normal must lie
        // within about 8 degrees of that, the angle whose cosine is 0.99. Smooth shading, with
        // normals shared across a bend, would fail here.
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        const vec3 face = safe_normalize(glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]));
        for (std::uint32_t i : {a, b, c})
            if (glm::dot(face, mesh.normals[i]) < 0.99f) return "triangle " + std::to_string(t / 3) + " has a normal against its winding";
    }
    return {};
}

// A land of 24 by 20 m in 1 m cells, small enough to build many times over. Several tests have its
// numbers written into them: samples out to 11.9 and 9.9 m, points inside the 4 m clearing, and a
// line across the path to (10, 3). Change them together.
m::TerrainOptions small_terrain(std::uint32_t seed) {
    m::TerrainOptions o;
    o.seed = seed;
    o.size = {24.0f, 20.0f};
    o.cell_size = 1.0f;
    o.clearing_radius = 4.0f;
    o.river.x = 7.0f;
    o.river.wiggle = 1.0f;
    o.paths = {{10.0f, 3.0f}};
    return o;
}

// A model under test and the way to make it from a seed. The name is a bare pointer, so it must
// outlive the entry; string literals and the entries of food_names do.
struct SeededMesh {
    const char* name;
    std::function<Mesh(std::uint32_t)> make;
};

// Part 0 is the trunk, 1 the crown and any other number the first branch. Only the oak is given a
// walk-out branch here, so part 2 is asked of oaks alone; a tree without branches would make at(0)
// throw.
Mesh tree_part(m::TreeKind kind, std::uint32_t seed, int part) {
    m::TreeOptions o;
    o.kind = kind;
    o.seed = seed;
    o.walk_branch = kind == m::TreeKind::oak;
    m::TreeMeshes meshes = m::tree_meshes(m::tree_shape(o));
    return part == 0 ? std::move(meshes.trunk) : part == 1 ? std::move(meshes.crown) : std::move(meshes.branches.at(0));
}

// The list both mesh tests run over, so a model added here is checked for faults and for obeying
// its seed at once. Every maker must depend on its seed: one that ignored it would fail the test
// that compares seeds 5 and 6.
std::vector<SeededMesh> seeded_meshes() {
    std::vector<SeededMesh> out = {
        {"terrain", [](std::uint32_t s) { return m::Terrain(small_terrain(s)).mesh(); }},
        {"far hills", [](std::uint32_t s) { return m::Terrain(small_terrain(s)).apron_mesh(12.0f); }},
        {"water", [](std::uint32_t s) { return m::Terrain(small_terrain(s)).water_mesh(4.0f); }},
        {"oak trunk", [](std::uint32_t s) { return tree_part(m::TreeKind::oak, s, 0); }},
        {"oak crown", [](std::uint32_t s) { return tree_part(m::TreeKind::oak, s, 1); }},
        {"oak walk branch", [](std::uint32_t s) { return tree_part(m::TreeKind::oak, s, 2); }},
        {"birch trunk", [](std::uint32_t s) { return tree_part(m::TreeKind::birch, s, 0); }},
        {"birch crown", [](std::uint32_t s) { return tree_part(m::TreeKind::birch, s, 1); }},
        {"pine trunk", [](std::uint32_t s) { return tree_part(m::TreeKind::pine, s, 0); }},
        {"pine crown", [](std::uint32_t s) { return tree_part(m::TreeKind::pine, s, 1); }},
        {"hollow oak trunk", [](std::uint32_t s) { return tree_part(m::TreeKind::hollow_oak, s, 0); }},
        {"hollow oak crown", [](std::uint32_t s) { return tree_part(m::TreeKind::hollow_oak, s, 1); }},
        {"bush", [](std::uint32_t s) { return m::bush_mesh(s, 1.0f, true); }},
        {"rock", [](std::uint32_t s) { return m::rock_mesh(s, 1.0f); }},
        {"log", [](std::uint32_t s) { return m::log_mesh(s, 4.0f, 0.25f); }},
        {"leaf pile", [](std::uint32_t s) { return m::leaf_pile_mesh(s, 0.9f); }},
    };
    // The lambda copies the pointer, not a reference to the loop variable, since it is called long
    // after the loop has ended. Each name in food_names must be one that food_kind knows, because
    // the result is dereferenced unchecked.
    for (const char* food : m::food_names)
        out.push_back({food, [food](std::uint32_t s) { return m::food_mesh(*m::food_kind(food), s); }});
    return out;
}

TEST(ModelMeshes, AreDrawableFacetedAndCleanForSeveralSeeds) {
    for (const SeededMesh& entry : seeded_meshes())
        for (std::uint32_t seed : {1u, 2u, 977u}) {
            SCOPED_TRACE(std::string(entry.name) + " seed " + std::to_string(seed));
            EXPECT_EQ(mesh_fault(entry.make(seed)), "");
        }
    // The squirrel's parts take no seed, so they are checked once, outside the seed loop. They
    // also need one texture coordinate per vertex, which mesh_fault does not ask for.
    for (m::SquirrelPart& part : m::squirrel_parts()) {
        SCOPED_TRACE(part.name);
        EXPECT_EQ(mesh_fault(part.mesh), "");
        EXPECT_EQ(part.mesh.uvs.size(), part.mesh.positions.size()) << "the coat needs texture coordinates";
    }
}

// Makes each model from seed 5 twice, which must hash alike, and then from seed 6, which must not.
// The first comparison catches hidden state or unseeded randomness, the second a maker that drops
// its seed.
TEST(ModelMeshes, TheSameSeedGivesTheSameMeshAndAnotherSeedAnotherOne) {
    for (const SeededMesh& entry : seeded_meshes()) {
        SCOPED_TRACE(entry.name);
        const std::uint64_t first = m::mesh_hash(entry.make(5));
        EXPECT_EQ(m::mesh_hash(entry.make(5)), first);
        EXPECT_NE(m::mesh_hash(entry.make(6)), first);
    }
    // The squirrel has no seed: it is the same animal every time.
    auto parts = m::squirrel_parts(), again = m::squirrel_parts();
    // Stops the test here if the counts differ, since the loop below uses one index for both
    // lists.
    ASSERT_EQ(parts.size(), again.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(m::mesh_hash(parts[i].mesh), m::mesh_hash(again[i].mesh)) << parts[i].name;
}

// ---- rays against what is seen and what is solid ----------------------------------------------

struct SeenHit {
    // Measured in lengths of the ray's direction, so it is metres only for a unit direction, which
    // is what the callers pass.
    float distance;
    // Follows the triangle's winding in world space and is not turned toward the ray. Its sign
    // against the ray therefore tells whether the front or the back of the face was met, and the
    // tests rely on that.
    vec3 normal;
};

// The nearest triangle of the renderer's mesh on the ray, as the camera would see it.
std::optional<SeenHit> ray_mesh(MeshRenderer& renderer, const vec3& origin, const vec3& direction) {
    // A renderer without a mesh gives the same empty result as a miss. Each call goes through
    // every triangle, so the cost grows with the mesh.
    const Mesh* mesh = renderer.resolved_mesh();
    if (!mesh) return std::nullopt;
    const mat4& to_world = renderer.transform().local_to_world();
    std::optional<SeenHit> best;
    for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        // The corners are taken to world space rather than the ray to the mesh's space, so
        // distances can be compared directly with those from the physics raycast, whatever the
        // object's transform.
        const vec3 a = vec3(to_world * vec4(mesh->positions[mesh->indices[t]], 1.0f));
        const vec3 b = vec3(to_world * vec4(mesh->positions[mesh->indices[t + 1]], 1.0f));
        const vec3 c = vec3(to_world * vec4(mesh->positions[mesh->indices[t + 2]], 1.0f));
        const vec3 e1 = b - a, e2 = c - a;
        // Solves for the hit as weights u and v along the two edges and a distance d. With corners
        // (0,0,0), (0,0,1), (1,0,0) and a ray down from (0.25, 20, 0.25): p is (0,0,1), det 1, u
        // 0.25, q (20,-0.25,0), v 0.25 and d 20, with the normal (0,1,0).
        const vec3 p = glm::cross(direction, e2);
        const float det = glm::dot(e1, p);
        // A determinant near zero means the ray runs along the triangle's plane or the triangle
        // has no area; going on would divide by almost nothing. The sign is not tested, so faces
        // seen from behind are hits as well.
        if (std::abs(det) < 1e-12f) continue;
        const vec3 s = origin - a;
        const float u = glm::dot(s, p) / det;
        if (u < 0.0f || u > 1.0f) continue;
        const vec3 q = glm::cross(s, e1);
        const float v = glm::dot(direction, q) / det;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float d = glm::dot(e2, q) / det;
        // Hits behind the origin are dropped. Of two at the same distance the first in index order
        // stays, which matters where a ray meets an edge shared by two triangles.
        if (d > 0.0f && (!best || d < best->distance)) best = SeenHit{d, safe_normalize(glm::cross(e1, e2))};
    }
    return best;
}

// Gives each test a fresh world, with one way to ask what is solid there; ray_mesh answers what is
// seen. Most of the geometry tests cast the same ray both ways and compare.
class ModelWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_everything(); }

    // Brings physics up to date with the transforms before each query. Tests place and turn
    // objects and cast rays at them straight away, without stepping the world, so a query that
    // skipped this could meet colliders where they used to be.
    PhysicsWorld& physics() {
        auto& p = PhysicsWorld::of(world);
        p.sync_transforms();
        return p;
    }
    // What stops a body: by default only layer 0, with triggers left out. Leaf crowns on layer 8
    // and water on layer 2 are therefore passed through, and a miss within 100 m gives an empty
    // result.
    std::optional<RaycastHit> solid_ray(const vec3& origin, const vec3& direction, LayerMask mask = layer_bit(0)) {
        return physics().raycast(origin, direction, 100.0f, mask, QueryTriggers::ignore);
    }

    // Declared before the world so that it is constructed first and destroyed last; messages
    // logged while the world starts or shuts down fall within its lifetime.
    LogCapture log;
    World world;
};

// ---- terrain --------------------------------------------------------------------------------

TEST_F(ModelWorld, TheGroundColliderIsTheGroundThatIsDrawn) {
    const m::Terrain land(small_terrain(3));
    Object* ground = world.create_object("Ground");
    // The height grid starts at its object's origin, so the object goes to the land's corner. The
    // drawn mesh further down is already centred on the land and stays at the world's origin; both
    // must still give the same height at the same x and z.
    ground->transform().set_position(vec3(land.corner().x, 0.0f, land.corner().y));
    auto* field = ground->add_component<HeightfieldCollider>();
    field->set_heights(land.heights(), land.columns());
    field->set_size(vec3(land.options().size.x, 1.0f, land.options().size.y));
    // A fixed seed gives the same sample points on every run, so a failure can be repeated. The
    // ranges stop 0.1 m short of the land's edges at 12 and 10 m.
    m::Rng rng(9);
    for (int i = 0; i < 200; ++i) {
        const float x = rng.range(-11.9f, 11.9f), z = rng.range(-9.9f, 9.9f);
        auto hit = solid_ray(vec3(x, 20.0f, z), vec3_down);
        ASSERT_TRUE(hit) << x << ", " << z;
        EXPECT_NEAR(hit->point.y, land.height(x, z), 2e-3f) << "at " << x << ", " << z;
    }
    // The drawn triangles are at the same height too (the mesh is in the terrain's own space).
    Object* seen = world.create_object("Seen");
    seen->add_component<MeshRenderer>()->mesh = std::make_shared<Mesh>(land.mesh());
    for (int i = 0; i < 40; ++i) {
        const float x = rng.range(-11.5f, 11.5f), z = rng.range(-9.5f, 9.5f);
        auto hit = ray_mesh(*seen->get_component<MeshRenderer>(), vec3(x, 20.0f, z), vec3_down);
        ASSERT_TRUE(hit);
        // The ray starts at y 20 and points straight down with unit length, so 20 minus the
        // distance is the height of the face it met.
        EXPECT_NEAR(20.0f - hit->distance, land.height(x, z), 2e-3f);
        EXPECT_GT(hit->normal.y, 0.0f) << "ground seen from above must face up";
    }
}

TEST(Terrain, HasAFlatClearingARiverBelowItsBanksAndDryPaths) {
    const m::Terrain land(small_terrain(4));
    const auto& o = land.options();
    for (const vec2 p : {vec2(0.0f), vec2(2.0f, -1.5f), vec2(-3.0f, 2.0f)})
        EXPECT_NEAR(land.height(p.x, p.y), o.clearing_height, 1e-3f) << "the clearing is flat at " << p.x << ", " << p.y;
    for (float z : {-8.0f, -3.0f, 0.0f, 4.0f, 8.0f}) {
        // The river wiggles, so its middle has to be asked for at each z; a fixed x of 7 could
        // land on a bank. The dry point is then half the river's width plus 1.2 m to the side.
        const float middle = land.river_center_x(z);
        EXPECT_LT(land.height(middle, z), land.water_level() - 0.4f) << "the river has a bed under its water at z " << z;
        const float bank = middle + o.river.width * 0.5f + 1.2f;
        EXPECT_GT(land.height(bank, z), land.water_level()) << "its banks are dry at z " << z;
        EXPECT_FALSE(land.wild_ground(middle, z, 0.0f)) << "nothing grows in the river";
    }
    // The path wanders, but not far from the line to its target.
    float on_path = 0.0f;
    // Samples a line across the path at (5, 1.5), halfway to its target. The target (10, 3) lies
    // along (0.96, 0.29), so the line runs along (-0.29, 0.96), from about (5.52, -0.23) to (4.48,
    // 3.23). Keeping the highest weight finds the path even where it has strayed up to 1.8 m
    // sideways.
    for (float off = -1.8f; off <= 1.8f; off += 0.1f)
        on_path = std::max(on_path, land.path_weight(5.0f - 0.29f * off, 1.5f + 0.96f * off));
    EXPECT_GT(on_path, 0.9f) << "the path runs toward its target";
    // The rim climbs above the land inside it.
    EXPECT_GT(land.height(-11.9f, -9.9f), land.height(-6.0f, -2.0f) + 1.0f);
}

// ---- trees ----------------------------------------------------------------------------------

struct TreeCase {
    m::TreeKind kind;
    std::uint32_t seed;
};

const TreeCase tree_cases[] = {{m::TreeKind::oak, 1}, {m::TreeKind::oak, 8}, {m::TreeKind::birch, 2},
                               {m::TreeKind::pine, 3}, {m::TreeKind::hollow_oak, 4}};

// How far inside or outside the visible bark the collider may be: a few centimetres, as the
// faceted bark lies between its corners and its faces' middles.
float bark_tolerance(float radius) { return 0.03f + 0.1f * radius; }

// Builds each tree, then casts rays at its trunk from eight sides at many heights and compares the
// collider's distance with the drawn bark's. Climbing depends on the two agreeing: otherwise a
// body would float off the trunk or sink into it.
TEST_F(ModelWorld, ARayFromTheSideMeetsTheTrunksColliderWhereItMeetsTheBark) {
    for (const TreeCase& c : tree_cases) {
        SCOPED_TRACE(m::to_string(c.kind) + std::string(" seed ") + std::to_string(c.seed));
        m::TreeOptions o;
        o.kind = c.kind;
        o.seed = c.seed;
        o.lean = 3.0f;
        Object* tree = m::build_tree(world, nullptr, o);
        tree->transform().set_position(vec3(static_cast<float>(c.seed) * 10.0f, 0.0f, 0.0f));
        // Worked out again from the same options that build_tree was given, and it must describe
        // the tree that was built. That holds only while a shape follows from its options alone.
        const m::TreeShape shape = m::tree_shape(o);
        Object* trunk = tree->find("Trunk");
        ASSERT_NE(trunk, nullptr);
        auto* bark = trunk->get_component<MeshRenderer>();
        // Starts at the tree's full height, so a tree with neither branches nor twigs is tested
        // nearly to its top. Otherwise the heights stop 0.4 m below the lowest one, where a ray
        // could meet a branch before the trunk.
        float lowest_branch = shape.height;
        for (const m::Limb& l : shape.branches) lowest_branch = std::min(lowest_branch, l.base.y);
        for (const m::Limb& l : shape.twigs) lowest_branch = std::min(lowest_branch, l.base.y);
        for (float y = 0.6f; y < lowest_branch - 0.4f; y += 0.7f) {
            // At these heights a ray can pass through the hollow's doorway, where collider and
            // bark need not be met at the same place. The 0.2 m margin keeps clear of its edges,
            // and the hollow has its own test.
            if (shape.hollow && y > shape.opening_bottom - 0.2f && y < shape.opening_top + 0.2f) continue;
            const vec3 axis = trunk->transform().transform_point(vec3(0.0f, y, 0.0f));
            for (int k = 0; k < 8; ++k) {
                // Steps of 0.785 rad, an eighth of a turn, starting from 0.2 rad so the rays don't
                // run exactly along the world's axes. Each ray starts 6 m from the trunk's axis
                // and points at it, so it should end near 6 minus the radius.
                const float a = 0.785f * static_cast<float>(k) + 0.2f;
                const vec3 toward(-std::sin(a), 0.0f, -std::cos(a));
                const vec3 from = axis - toward * 6.0f;
                auto solid = solid_ray(from, toward);
                auto seen = ray_mesh(*bark, from, toward);
                ASSERT_TRUE(solid) << "no collider at height " << y;
                ASSERT_TRUE(seen) << "no bark at height " << y;
                EXPECT_EQ(solid->object, trunk);
                EXPECT_LT(glm::dot(seen->normal, toward), 0.0f) << "the bark faces away from the ray at height " << y;
                // The slack grows with the trunk: at a radius of 0.3 m it is 0.03 + 0.03 = 0.06 m,
                // at 0.8 m it is 0.11 m.
                EXPECT_NEAR(solid->distance, seen->distance, bark_tolerance(shape.trunk_radius_at(y))) << "height " << y;
            }
        }
        // The tree is removed and the world stepped before the next one is built, so that no ray
        // of a later case has an earlier tree in its way.
        world.destroy(tree);
        world.step(1.0 / 60.0);
    }
}

TEST_F(ModelWorld, WalkableBranchesAreSolidAlongTheirTopsAndCrownsAreScenery) {
    m::TreeOptions o;
    o.kind = m::TreeKind::oak;
    o.seed = 12;
    o.walk_branch = true;
    o.branches = 2;
    Object* tree = m::build_tree(world, nullptr, o);
    tree->transform().set_rotation(angle_axis(40.0f, vec3_up));
    const m::TreeShape shape = m::tree_shape(o);
    // Two branches asked for plus the walk-out branch make three.
    ASSERT_EQ(shape.branches.size(), 3u);
    for (std::size_t i = 0; i < shape.branches.size(); ++i) {
        Object* branch = tree->find("Trunk/Branch " + std::to_string(i + 1));
        ASSERT_NE(branch, nullptr);
        EXPECT_EQ(branch->layer(), 0);
        const m::Limb& limb = shape.branches[i];
        // Branches start inside the trunk, so the samples begin 0.3 m outside its bark; nearer in,
        // the ray down could meet the trunk. With a trunk radius of 0.4 m and a limb of 2.8 m the
        // start is 0.7 / 2.8 = 0.25, and the samples are 0.25, 0.40, 0.55, 0.70 and 0.85 of the
        // length.
        const float start = (shape.trunk_radius_at(limb.base.y) + 0.3f) / limb.length();
        for (float t = start; t < 0.95f; t += 0.15f) {
            // A branch's own +Z runs from its base to its tip, so a share of the length along z is
            // a point on its axis. Going through the branch's transform takes in the 40 degree
            // turn given to the tree.
            const vec3 on_axis = branch->transform().transform_point(vec3(0.0f, 0.0f, t * limb.length()));
            auto solid = solid_ray(on_axis + vec3(0.0f, 3.0f, 0.0f), vec3_down);
            auto seen = ray_mesh(*branch->get_component<MeshRenderer>(), on_axis + vec3(0.0f, 3.0f, 0.0f), vec3_down);
            ASSERT_TRUE(solid && seen) << "branch " << i + 1 << " at " << t;
            EXPECT_EQ(solid->object, branch) << "branch " << i + 1 << " at " << t;
            EXPECT_NEAR(solid->distance, seen->distance, bark_tolerance(limb.radius_at(t))) << "branch " << i + 1 << " at " << t;
        }
    }
    Object* crown = tree->find("Trunk/Crown");
    ASSERT_NE(crown, nullptr);
    // Off layer 0 and without a collider, the crown blocks neither the solid rays above nor a body
    // on the branches.
    EXPECT_EQ(crown->layer(), 8);
    EXPECT_EQ(crown->get_component<Collider>(), nullptr);
    EXPECT_EQ(tree->find("Trunk")->layer(), 0);
}

TEST(Trees, TheWalkOutBranchIsLongLowNearlyLevelAndPointsForward) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        for (m::TreeKind kind : {m::TreeKind::oak, m::TreeKind::birch, m::TreeKind::hollow_oak}) {
            m::TreeOptions o;
            o.kind = kind;
            o.seed = seed;
            o.walk_branch = true;
            const m::TreeShape s = m::tree_shape(o);
            const m::Limb* b = s.walk_branch();
            ASSERT_NE(b, nullptr);
            SCOPED_TRACE(m::to_string(kind));
            // The limb is measured from inside the trunk, so the trunk's radius is taken off to
            // leave the length that can be walked.
            EXPECT_GE(b->length() - s.trunk_radius_at(b->base.y), 2.0f) << "room to walk out";
            EXPECT_LT(b->base.y, 3.5f) << "within a climb";
            // For a unit direction this one number limits both the sideways turn and the slope:
            // 0.97 is the cosine of about 14 degrees.
            EXPECT_GT(b->direction().z, 0.97f) << "along +Z and level within 15 degrees";
            EXPECT_GE(b->tip_radius, 0.1f) << "thick enough to stand on at its end";
            // No other strong branch crowds it.
            for (std::size_t i = 1; i < s.branches.size(); ++i) {
                // The walk-out branch is the first in the list, so the others start at 1. Only
                // their compass direction is compared, flattened to x and z; staying below 0.95
                // keeps them at least 18 degrees from +Z. A limb pointing straight up would have
                // nothing left to normalize.
                const vec3 d = s.branches[i].direction();
                EXPECT_LT(glm::dot(glm::normalize(vec2(d.x, d.z)), vec2(0.0f, 1.0f)), 0.95f);
            }
        }
    }
}

// Moves the oak and turns it half round before testing, so every ray has to be built through the
// trunk's transform. The tree stays at y 0 and turns only about the vertical, which is why world
// heights can be compared directly with the shape's.
TEST_F(ModelWorld, TheHollowOaksOpeningLeadsIntoAChamberHighUpTheTrunk) {
    m::TreeOptions o;
    o.kind = m::TreeKind::hollow_oak;
    o.seed = 3;
    Object* oak = m::build_tree(world, nullptr, o);
    oak->transform().set_position(vec3(4.0f, 0.0f, -2.0f));
    oak->transform().set_rotation(angle_axis(180.0f, vec3_up));
    const m::TreeShape s = m::tree_shape(o);
    EXPECT_GE(s.opening_bottom, 4.0f);
    EXPECT_LE(s.opening_top, 6.0f);
    EXPECT_GE(s.opening_top - s.opening_bottom, 0.8f) << "a squirrel fits through";

    const Transform& t = oak->find("Trunk")->transform();
    const float middle = (s.opening_bottom + s.opening_top) * 0.5f;
    const float r = s.trunk_radius_at(middle);
    // Through the opening: the ray passes the axis before it meets wood (the chamber's far wall).
    {
        // The ray starts 5 m in front of the axis, so a hit beyond 5 m has gone in through the
        // opening and past the middle. With a chamber radius of 0.6 and a trunk radius of 0.8 it
        // must fall between 5.48 and 5.9 m: on the far wall, not on the doorway and not beyond the
        // trunk.
        const vec3 from = t.transform_point(vec3(0.0f, middle, 5.0f));
        const vec3 toward = t.transform_direction(vec3_back);
        auto hit = solid_ray(from, toward);
        ASSERT_TRUE(hit);
        EXPECT_GT(hit->distance, 5.0f + s.chamber_radius * 0.8f);
        EXPECT_LT(hit->distance, 5.0f + r + 0.1f);
    }
    // From behind at the same height there is bark where the bark is.
    {
        const vec3 from = t.transform_point(vec3(0.0f, middle, -5.0f));
        auto hit = solid_ray(from, t.transform_direction(vec3_forward));
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, 5.0f - r, bark_tolerance(r) + 0.1f);
    }
    // The chamber has a floor level with the sill, where a squirrel can stand.
    {
        auto hit = solid_ray(t.transform_point(vec3(0.0f, middle, 0.0f)), vec3_down);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, s.opening_bottom, 0.02f);
        EXPECT_GT(s.chamber_radius, 0.55f) << "room for the capsule's length";
    }
}

// ---- the squirrel ---------------------------------------------------------------------------

TEST_F(ModelWorld, TheSquirrelHasEveryNamedPartInItsTreeAndFitsItsCapsule) {
    Object* model = m::build_squirrel(world, nullptr, "fur_grey");
    for (const char* name : m::squirrel_part_names) {
        SCOPED_TRACE(name);
        Object* part = m::find_descendant(*model, name);
        ASSERT_NE(part, nullptr);
        auto* renderer = part->get_component<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        // Compares the textures themselves, not their contents: asking for a coat twice has to
        // give the same shared texture, not a second copy.
        EXPECT_EQ(renderer->texture, m::fur_texture("fur_grey"));
    }
    const std::pair<const char*, const char*> parents[] = {
        {"Body", "Squirrel Model"}, {"Head", "Body"},   {"Ear L", "Head"},  {"Ear R", "Head"},
        {"Tail 1", "Body"},         {"Tail 2", "Tail 1"}, {"Tail 3", "Tail 2"}, {"Tail 4", "Tail 3"},
        {"Leg FL", "Body"},         {"Leg FR", "Body"}, {"Leg BL", "Body"}, {"Leg BR", "Body"}};
    for (const auto& [child, parent] : parents)
        EXPECT_EQ(m::find_descendant(*model, child)->parent()->name(), parent) << child;

    // Its world-space extent: paws on the capsule's bottom, nose at its front, left on -X.
    vec3 low(1e9f), high(-1e9f);
    // The extent is taken over every vertex of every part in world space, because each part's mesh
    // is in its own coordinates and hangs from its parent.
    std::vector<MeshRenderer*> renderers;
    model->get_components_in_children(renderers);
    for (MeshRenderer* r : renderers)
        for (const vec3& p : r->mesh->positions) {
            const vec3 w = r->transform().transform_point(p);
            low = glm::min(low, w);
            high = glm::max(high, w);
        }
    // The model's origin is the middle of a capsule 0.25 m in radius and 0.6 m long, so its bottom
    // is at -0.25. The nose may end between 0.30 and 0.42 m, level with the capsule's front or a
    // little past it.
    EXPECT_NEAR(low.y, -0.25f, 0.015f) << "paws on the ground";
    EXPECT_NEAR(high.z, 0.36f, 0.06f) << "nose forward";
    EXPECT_LT(std::max(std::abs(low.x), std::abs(high.x)), 0.25f) << "no wider than the capsule";
    EXPECT_LT(m::find_descendant(*model, "Ear L")->transform().position().x, 0.0f);
    EXPECT_GT(m::find_descendant(*model, "Leg FR")->transform().position().x, 0.0f);
    EXPECT_GT(m::find_descendant(*model, "Tail 4")->transform().position().y, 0.3f) << "the tail stands up behind";
}

TEST_F(ModelWorld, ASquirrelModelDressesTheBodyTheClimbingCodeHolds) {
    Object* squirrel = world.create_object("Squirrel");
    // Kept inactive while it is put together, since the model dresses the object on activation. By
    // then the child called Body must exist, to be reused, and the fur must be set.
    squirrel->set_active(false);
    Object* body = world.create_object("Body", squirrel);
    squirrel->add_component<SquirrelModel>()->fur = "fur_black";
    squirrel->set_active(true);
    EXPECT_EQ(squirrel->child_count(), 1u) << "no second Body";
    ASSERT_NE(body->get_component<MeshRenderer>(), nullptr);
    EXPECT_EQ(body->get_component<MeshRenderer>()->texture, m::fur_texture("fur_black"));
    EXPECT_NE(body->find("Head/Ear R"), nullptr);
    // A copy of the dressed squirrel is not dressed twice.
    Object* copy = world.instantiate(*squirrel);
    ASSERT_NE(copy, nullptr);
    std::vector<MeshRenderer*> mine, theirs;
    squirrel->get_components_in_children(mine);
    copy->get_components_in_children(theirs);
    EXPECT_EQ(theirs.size(), mine.size());
}

TEST_F(ModelWorld, FiveCoatsDarkerOnTheBackThanOnTheBellyFoundByName) {
    std::set<std::uint64_t> different;
    for (const char* name : m::fur_names) {
        SCOPED_TRACE(name);
        auto coat = m::make_fur_texture(name);
        ASSERT_NE(coat, nullptr);
        EXPECT_EQ(coat->pixels().size(), static_cast<std::size_t>(coat->width() * coat->height() * 4));
        // The average brightness of one row, with green weighted most and blue least, as the eye
        // does. The two rows compared below lie two in from either end of the texture, and the
        // first must be darker by a clear 0.1.
        auto row_light = [&](int y) {
            float sum = 0.0f;
            for (int x = 0; x < coat->width(); ++x) sum += glm::dot(vec3(coat->pixel(x, y)), vec3(0.3f, 0.59f, 0.11f));
            return sum / static_cast<float>(coat->width());
        };
        EXPECT_LT(row_light(2), row_light(coat->height() - 3) - 0.1f);
        // A rolling hash over the coat's bytes; unsigned overflow simply wraps. Two coats with the
        // same pixels would give the same value, and the set would end up smaller than the list of
        // names.
        std::uint64_t h = 0;
        for (std::uint8_t b : coat->pixels()) h = h * 131u + b;
        different.insert(h);
    }
    EXPECT_EQ(different.size(), m::fur_names.size());
    EXPECT_EQ(m::make_fur_texture("fur_plaid"), nullptr);

    m::add_fur_textures(world);
    Object* o = world.create_object("Named");
    auto* r = o->add_component<MeshRenderer>();
    r->mesh_name = "box";
    r->texture_name = "fur_pale";
    // Only the names were set on the renderer, so this shows that add_fur_textures made the coat
    // findable through the world, and that the one found is the shared texture itself.
    EXPECT_EQ(r->resolved_texture(), m::fur_texture("fur_pale").get());
    EXPECT_EQ(log.errors(), 0u);
}

// ---- food -----------------------------------------------------------------------------------

TEST_F(ModelWorld, FoodIsSmallRestsOnItsBodySphereAndIsPickableInTwoPlaces) {
    for (const char* name : m::food_names) {
        SCOPED_TRACE(name);
        const m::FoodKind kind = *m::food_kind(name);
        const Bounds b = m::food_mesh(kind).bounds();
        const vec3 extent = b.max - b.min;
        EXPECT_GE(std::max({extent.x, extent.y, extent.z}), 0.13f);
        EXPECT_LE(std::max({extent.x, extent.y, extent.z}), 0.3f);
        const m::FoodColliders c = m::food_colliders(kind);
        // The food's origin is the centre of its body sphere, so the mesh's lowest point should be
        // one radius below it. If it were much lower the food would be drawn sunk in the ground;
        // much higher, and it would hover.
        EXPECT_NEAR(b.min.y, -c.body_radius, 0.035f) << "the body's sphere is what it sits on";
        EXPECT_LT(c.part_radius, c.body_radius);

        Object* food = m::build_food(world, nullptr, kind);
        EXPECT_EQ(food->tag(), "pick");
        EXPECT_NE(food->get_component<RigidBody>(), nullptr);
        EXPECT_NE(food->get_component<Collider>(), nullptr);
        ASSERT_EQ(food->child_count(), 1u);
        EXPECT_EQ(food->child(0)->tag(), "pick");
        EXPECT_NE(food->child(0)->get_component<Collider>(), nullptr);
    }
}

// ---- the woodland scene ---------------------------------------------------------------------

class Woodland : public ModelWorld {
protected:
    // Loads the game's woodland; the time it took, in milliseconds.
    double load() {
        auto library = SceneLibrary::open(HO_CONTENT_DIR);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // nothing. The early return then keeps the missing library from being used.
        EXPECT_TRUE(library);
        if (!library) return 0.0;
        library->attach(world);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(world.load_scene_now({-1, "woodland"}));
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
        return took;
    }
    Object* at(std::string_view path) { return world.find(path); }
    // The child of each food is tagged "pick" too, so the tag alone would list every food twice.
    // Only the food itself has a rigid body.
    std::vector<Object*> foods() {
        std::vector<Object*> out;
        for (Object* o : world.find_all_with_tag("pick"))
            if (o->get_component<RigidBody>()) out.push_back(o);
        return out;
    }
    // Casts from 8 m above the point, so it finds the topmost solid surface there, which may be
    // above p. A miss gives a depth no real ground has, so the comparisons that use it fail
    // plainly.
    float ground_below(const vec3& p) {
        auto hit = solid_ray(p + vec3(0.0f, 8.0f, 0.0f), vec3_down);
        return hit ? hit->point.y : -1e9f;
    }
};

TEST_F(Woodland, LoadsWithTheSquirrelStandingOnTheGroundOfItsClearing) {
    const double ms = load();
    std::cout << "[ woodland ] loaded in " << ms << " ms\n";
    RecordProperty("load_ms", std::to_string(ms));
    Object* squirrel = at("Squirrel");
    ASSERT_NE(squirrel, nullptr);
    const vec3 start = squirrel->transform().position();
    auto hit = solid_ray(start + vec3(0.0f, 3.0f, 0.0f), vec3_down, layer_bit(0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Terrain");
    // The capsule reaches 0.25 m below the squirrel's position, so 0.26 leaves it 1 cm clear of
    // the ground.
    EXPECT_NEAR(start.y - hit->point.y, 0.26f, 0.01f);
    EXPECT_GT(hit->normal.y, 0.99f) << "a flat start";
    // Dressed as the SquirrelModel says, on the Body the climbing code moves.
    EXPECT_NE(at("Squirrel/Body/Head/Ear L"), nullptr);
    EXPECT_NE(at("Squirrel/Body")->get_component<MeshRenderer>(), nullptr);
}

TEST_F(Woodland, HasClimbableTreesNearTheStartABranchToWalkOutOnAndTheHollowOak) {
    load();
    const vec3 start = at("Squirrel")->transform().position();
    int trees = 0, near_start = 0;
    for (Object* o : world.objects()) {
        // Trees are counted by their trunks, and only when the trunk is on layer 0 with a
        // collider. A trunk that is mere scenery adds nothing to the count.
        if (o->name() != "Trunk" || o->layer() != 0 || !o->get_component<Collider>()) continue;
        ++trees;
        const vec3 p = o->transform().position();
        if (glm::length(vec2(p.x - start.x, p.z - start.z)) < 10.0f) ++near_start;
    }
    EXPECT_GE(trees, 15);
    EXPECT_LE(trees, 30);
    EXPECT_GE(near_start, 3);

    Object* branch = at("Climbing Oak/Trunk/Branch 1");
    ASSERT_NE(branch, nullptr);
    const vec3 base = branch->transform().position();
    EXPECT_LT(glm::length(vec2(base.x - start.x, base.z - start.z)), 10.0f);
    EXPECT_LT(base.y, 3.0f);
    // Along its top, 1 to 2.5 m out, there is bark to stand on.
    for (float out = 1.0f; out <= 2.5f; out += 0.5f) {
        const vec3 p = branch->transform().transform_point(vec3(0.0f, 0.0f, out));
        auto hit = solid_ray(p + vec3(0.0f, 1.0f, 0.0f), vec3_down);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->object, branch);
    }

    // The passage sits in the Hollow Oak's doorway, its inside in the chamber.
    Object* oak = at("Hollow Oak/Trunk");
    ASSERT_NE(oak, nullptr);
    const Transform& t = oak->transform();
    // Taken into the trunk's own space, where the opening faces +Z, so these limits hold wherever
    // the oak stands and whichever way it is turned.
    const vec3 doorway = t.inverse_transform_point(at("Passage")->transform().position());
    EXPECT_GT(doorway.y, 4.0f);
    EXPECT_LT(doorway.y, 6.0f);
    EXPECT_GT(doorway.z, 0.5f) << "on the opening's side";
    EXPECT_LT(std::abs(doorway.x), 0.3f);
    const vec3 inside = at("Passage Inside")->transform().position();
    // ground_below starts 8 m above the point it is given. Lowering that point by 7.5 m makes the
    // ray start 0.5 m above the inside point, within the chamber; from higher up it would meet the
    // wood of the trunk above.
    EXPECT_NEAR(inside.y - ground_below(inside - vec3(0.0f, 7.5f, 0.0f)), 0.26f, 0.02f)
        << "the chamber's floor is under the inside point";
}

TEST_F(Woodland, EveryFoodIsTaggedPickWithTwoCollidersAndStaysOnTheGround) {
    load();
    const auto items = foods();
    EXPECT_GE(items.size(), 5u);
    EXPECT_LE(items.size(), 8u);
    for (Object* food : items) {
        SCOPED_TRACE(food->name());
        EXPECT_EQ(food->tag(), "pick");
        std::vector<Collider*> colliders;
        food->get_components_in_children(colliders);
        ASSERT_EQ(colliders.size(), 2u);
        for (Collider* c : colliders) {
            EXPECT_EQ(c->object().tag(), "pick");
            EXPECT_FALSE(c->is_trigger());
        }
        EXPECT_NE(colliders[0]->object().name(), colliders[1]->object().name()) << "one on the body, one on a child";
        EXPECT_NE(food->get_component<MeshRenderer>(), nullptr);
    }
    // Two seconds or so of frames in which the foods can fall, roll and settle. They are then held
    // against the generator's own ground height, so a body that slipped through the collider shows
    // up as below it.
    world.run_frames(120);
    const auto* woodland = world.find_object_of_type<WoodlandGenerator>();
    ASSERT_NE(woodland, nullptr);
    for (Object* food : foods()) {
        const vec3 p = food->transform().position();
        const float ground = woodland->ground_height(p.x, p.z);
        EXPECT_GT(p.y, ground) << food->name() << " fell through the ground";
        EXPECT_LT(p.y, ground + 0.2f) << food->name() << " floats";
    }
}

TEST_F(Woodland, TheRiverIsAWaterTriggerOnTheIgnoreRaycastLayer) {
    load();
    const auto water = world.find_all_with_tag("water");
    ASSERT_FALSE(water.empty());
    for (Object* o : water) {
        SCOPED_TRACE(o->path());
        EXPECT_EQ(o->layer(), 2);
        auto* c = o->get_component<Collider>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->is_trigger());
    }
    // Anywhere along the river, between the banks, a ray down from the air meets water first.
    const auto* generator = world.find_object_of_type<WoodlandGenerator>();
    ASSERT_NE(generator, nullptr);
    const m::Terrain& land = generator->terrain();
    for (float z = -28.0f; z <= 28.0f; z += 4.0f) {
        const vec3 over(land.river_center_x(z), 3.0f, z);
        // The opposite of solid_ray: it looks at the water's layer alone and takes triggers as
        // hits. The x follows the river's middle, so a gap between water volumes at any of the
        // bends sampled would show.
        auto hit = physics().raycast(over, vec3_down, 10.0f, layer_bit(2), QueryTriggers::collide);
        ASSERT_TRUE(hit) << "z " << z;
        EXPECT_EQ(hit->object->tag(), "water") << "z " << z;
        EXPECT_LT(land.height(over.x, over.z), land.water_level()) << "the bed is under the water at z " << z;
    }
    // Ground casts (layer 0) pass through the water to the bed.
    auto bed = solid_ray(vec3(land.river_center_x(0.0f), 3.0f, 0.0f), vec3_down);
    ASSERT_TRUE(bed);
    EXPECT_EQ(bed->object->name(), "Terrain");
}

TEST_F(Woodland, IsTheSameWoodlandEveryTimeItLoads) {
    // Writes every object as one line: its path, its position rounded to the millimetre and a hash
    // of its mesh, or 0 without one. The lines are compared in order, so objects made in a
    // different sequence also count as a change.
    auto layout = [&] {
        load();
        std::vector<std::string> out;
        for (Object* o : world.objects()) {
            const vec3 p = o->transform().position();
            std::uint64_t mesh = 0;
            if (auto* r = o->get_component<MeshRenderer>(); r && r->mesh) mesh = m::mesh_hash(*r->mesh);
            out.push_back(o->path() + " " + std::to_string(std::lround(p.x * 1000)) + " " + std::to_string(std::lround(p.y * 1000)) +
                          " " + std::to_string(std::lround(p.z * 1000)) + " " + std::to_string(mesh));
        }
        return out;
    };
    // Both loads go into the same world, so anything the first leaves behind that affects the
    // second is caught as well. The size check keeps two empty lists from passing as equal.
    const auto first = layout();
    const auto second = layout();
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(first, second);
}

// ---- the woodland in tiles ------------------------------------------------------------------

// A triangle as numbers: its three corners and its colour, for comparing meshes as sets of faces.
using Face = std::array<float, 13>;

// Thirteen numbers a face: 0 to 8 are the x, y and z of its corners in index order, 9 to 12 the
// colour of its first corner. Corner order is kept, so a face turned over or started from another
// corner is not equal. A mesh without colours makes at() throw.
std::vector<Face> faces(const Mesh& mesh) {
    std::vector<Face> out;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Face f{};
        for (int k = 0; k < 3; ++k) {
            const vec3& p = mesh.positions[mesh.indices[t + static_cast<std::size_t>(k)]];
            f[static_cast<std::size_t>(3 * k)] = p.x, f[static_cast<std::size_t>(3 * k + 1)] = p.y, f[static_cast<std::size_t>(3 * k + 2)] = p.z;
        }
        const vec4& c = mesh.colors.at(mesh.indices[t]);
        f[9] = c.r, f[10] = c.g, f[11] = c.b, f[12] = c.a;
        out.push_back(f);
    }
    return out;
}

// The faces of every piece's mesh, in the pieces' own coordinates, sorted.
std::vector<Face> faces_of(const std::vector<Object*>& pieces) {
    // Sorting makes the result independent of how the faces are shared out among the pieces.
    // Repeats are kept, so a face drawn twice is noticed as surely as one missing. No transform is
    // applied, so the pieces must keep the coordinates of the whole mesh, to the last bit.
    std::vector<Face> out;
    for (Object* piece : pieces)
        if (auto* r = piece->get_component<MeshRenderer>(); r && r->mesh)
            for (const Face& f : faces(*r->mesh)) out.push_back(f);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Face> sorted_faces(const Mesh& mesh) {
    std::vector<Face> out = faces(mesh);
    std::sort(out.begin(), out.end());
    return out;
}

// The box around the mesh's eight local corners after they are moved to world space. Each bit of
// `corner` picks the low or high side of one axis: 5 is binary 101, so high x, low y, high z. The
// renderer must have a mesh.
Bounds world_bounds(MeshRenderer& r) {
    const Bounds local = r.mesh->bounds();
    Bounds out{vec3(1e30f), vec3(-1e30f)};
    for (int corner = 0; corner < 8; ++corner) {
        const vec3 p((corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y, (corner & 4) ? local.max.z : local.min.z);
        const vec3 w = r.transform().transform_point(p);
        out.min = glm::min(out.min, w);
        out.max = glm::max(out.max, w);
    }
    return out;
}

class WoodlandTiles : public ModelWorld {
protected:
    // A small woodland, quick to grow, cut into tiles of `tile_size`; a bare one has nothing solid
    // on its ground.
    WoodlandGenerator& grow(vec2 size, float cell_size, float tile_size, bool bare = false) {
        Object* root = world.create_object("Woodland");
        // Activating the object is what builds the woodland, so it stays inactive until every
        // field is set. Otherwise it would be grown from the default values.
        root->set_active(false);
        auto* g = root->add_component<WoodlandGenerator>();
        g->seed = 5;
        g->size = size;
        g->cell_size = cell_size;
        g->tile_size = tile_size;
        g->clearing_radius = 4.0f;
        // The river and the path scale with the land, so both stay on it in every size: a land 60
        // m wide has its river at x 15 and its path's end at x 24.
        g->river_x = size.x * 0.25f;
        g->paths = {{size.x * 0.4f, 1.0f}};
        g->trees = 6, g->far_trees = 6, g->bushes = 5, g->rocks = 5, g->logs = 1, g->grass = 400, g->flowers = 120;
        if (bare) g->trees = 0, g->bushes = 0, g->rocks = 0, g->logs = 0, g->bridge = false;
        g->pack_scenery = false;  // the tests read the tiles' triangles back
        root->set_active(true);
        return *g;
    }
    static std::vector<Object*> children(Object& o) {
        std::vector<Object*> out;
        for (Object* child : o.children()) out.push_back(child);
        return out;
    }
};

// A land, a cut, and the tiles it should give. Parts of a tile round up: 50 by 36 m in tiles of 20
// is 2.5 by 1.8, so 3 by 2. A tile size of 0 means no cut, and tiles of 0.4 m on 1 m cells become
// one tile a cell, 12 by 10.
struct TileCase {
    vec2 size;
    float cell_size;
    float tile_size;
    int columns, rows;  // tiles expected
};

// Even cuts, uneven ones, none, tiles finer than a cell, and one tile bigger than the land.
const TileCase tile_cases[] = {
    {{60.0f, 60.0f}, 0.625f, 30.0f, 2, 2}, {{50.0f, 36.0f}, 0.625f, 20.0f, 3, 2}, {{24.0f, 20.0f}, 1.0f, 0.0f, 1, 1},
    {{12.0f, 10.0f}, 1.0f, 0.4f, 12, 10},  {{40.0f, 30.0f}, 1.0f, 1000.0f, 1, 1},
};

TEST_F(WoodlandTiles, TheGroundIsCutIntoTilesThatMeetWithoutCracksOverTheSameCollider) {
    for (const TileCase& tc : tile_cases) {
        SCOPED_TRACE(std::to_string(tc.size.x) + " x " + std::to_string(tc.size.y) + " m in tiles of " + std::to_string(tc.tile_size));
        // Grown bare, because the rays below expect the first solid thing under the sky to be the
        // ground, not a rock, a trunk or the bridge.
        WoodlandGenerator& g = grow(tc.size, tc.cell_size, tc.tile_size, true);
        const m::Terrain& land = g.terrain();
        Object* ground = g.object().find("Terrain");
        ASSERT_NE(ground, nullptr);

        // The collider is as it was: the grid's heights on the terrain object, at the grid's corner.
        EXPECT_EQ(ground->layer(), 0);
        EXPECT_EQ(ground->get_component<MeshRenderer>(), nullptr) << "the ground is drawn by its tiles";
        auto* field = ground->get_component<HeightfieldCollider>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->heights(), land.heights());
        EXPECT_EQ(field->columns(), land.columns());
        EXPECT_EQ(field->size(), vec3(tc.size.x, 1.0f, tc.size.y));
        EXPECT_EQ(ground->transform().local_position(), vec3(land.corner().x, 0.0f, land.corner().y));

        const std::vector<Object*> tiles = children(*ground);
        // The count is asserted first: together with the lookup of every name below it proves that
        // there are no extra tiles, and it makes tiles[0] valid to use.
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(tc.columns * tc.rows));
        for (int r = 1; r <= tc.rows; ++r)
            for (int c = 1; c <= tc.columns; ++c) {
                Object* tile = ground->find("Tile " + std::to_string(c) + "," + std::to_string(r));
                ASSERT_NE(tile, nullptr) << c << "," << r;
                EXPECT_EQ(tile->layer(), 0);
                EXPECT_EQ(tile->get_component<Collider>(), nullptr);
                auto* drawn = tile->get_component<MeshRenderer>();
                ASSERT_NE(drawn, nullptr);
                EXPECT_EQ(drawn->shadow_mode, ShadowMode::off);
                EXPECT_EQ(mesh_fault(*drawn->mesh), "");
                // One transform for all: shared corners are then the same floats on screen too.
                EXPECT_EQ(tile->transform().local_to_world(), tiles[0]->transform().local_to_world());
            }
        // Together the tiles are the whole ground, face for face: nothing missing, nothing twice.
        EXPECT_EQ(faces_of(tiles), sorted_faces(land.mesh()));

        // Seen from above, anywhere, and just either side of every line between tiles, there is
        // ground at the collider's height.
        std::vector<vec2> samples;
        m::Rng rng(17);
        const vec2 half = tc.size * 0.5f - vec2(0.01f);
        for (int i = 0; i < 60; ++i) samples.emplace_back(rng.range(-half.x, half.x), rng.range(-half.y, half.y));
        // Takes points 3 mm either side of each tile's low x and low z edges, and at that corner.
        // A tile's high edges are its neighbours' low ones, so this covers every line between
        // tiles; points beyond the land's own edge are dropped before casting.
        for (Object* tile : tiles) {
            const Bounds b = world_bounds(*tile->get_component<MeshRenderer>());
            for (float e : {-0.003f, 0.003f})
                for (float t : {0.13f, 0.5f, 0.91f}) {
                    samples.emplace_back(b.min.x + e, b.min.z + (b.max.z - b.min.z) * t);
                    samples.emplace_back(b.min.x + (b.max.x - b.min.x) * t, b.min.z + e);
                    samples.emplace_back(b.min.x + e, b.min.z + e);
                }
        }
        std::vector<std::pair<MeshRenderer*, Bounds>> drawn_tiles;
        for (Object* tile : tiles) {
            auto* drawn = tile->get_component<MeshRenderer>();
            drawn_tiles.emplace_back(drawn, world_bounds(*drawn));
        }
        for (const vec2& p : samples) {
            if (std::abs(p.x) > half.x || std::abs(p.y) > half.y) continue;
            const vec3 above(p.x, 30.0f, p.y);
            std::optional<SeenHit> seen;
            for (const auto& [drawn, b] : drawn_tiles) {
                // Skips tiles whose box is clearly elsewhere, to save going through their
                // triangles. The 1 cm of slack is wider than the 3 mm offsets above, so beside a
                // seam the tiles on both sides are tried.
                if (p.x < b.min.x - 0.01f || p.x > b.max.x + 0.01f || p.y < b.min.z - 0.01f || p.y > b.max.z + 0.01f) continue;
                if (auto hit = ray_mesh(*drawn, above, vec3_down); hit && (!seen || hit->distance < seen->distance)) seen = hit;
            }
            ASSERT_TRUE(seen) << "a hole in the ground at " << p.x << ", " << p.y;
            EXPECT_NEAR(30.0f - seen->distance, land.height(p.x, p.y), 2e-3f) << p.x << ", " << p.y;
            auto solid = solid_ray(above, vec3_down);
            ASSERT_TRUE(solid) << p.x << ", " << p.y;
            EXPECT_EQ(solid->object, ground);
            EXPECT_NEAR(solid->point.y, 30.0f - seen->distance, 2e-3f) << "what is seen is what is stood on, at " << p.x << ", " << p.y;
        }
        world.destroy(&g.object());
        world.step(1.0 / 60.0);
    }
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
}

TEST_F(WoodlandTiles, EachTuftFlowerAndFernIsDrawnWithTheTileItStandsOn) {
    WoodlandGenerator& whole = grow({50.0f, 36.0f}, 0.625f, 0.0f);
    Object* one = whole.object().find("Ground Cover");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->child_count(), 1u);
    const std::vector<Face> all = faces_of(children(*one));
    // Makes sure there is something to compare; two empty covers would match as well.
    ASSERT_GT(all.size(), 1000u);

    // The uncut woodland is still in the world under the same name, so everything is looked up
    // from this generator's own object and not by a path from the world.
    WoodlandGenerator& cut = grow({50.0f, 36.0f}, 0.625f, 20.0f);
    Object* cover = cut.object().find("Ground Cover");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->layer(), 8);
    const std::vector<Object*> pieces = children(*cover);
    EXPECT_GT(pieces.size(), 1u);
    // The land is cut into 3 by 2 tiles, so six pieces at most. Fewer are allowed, since a tile on
    // which nothing grows needs no piece.
    EXPECT_LE(pieces.size(), 6u);
    // The same plants, only dealt out: the cut changes no seed and loses nothing.
    EXPECT_EQ(faces_of(pieces), all);
    for (Object* piece : pieces) {
        SCOPED_TRACE(piece->name());
        EXPECT_EQ(piece->layer(), 8);
        Object* under = cut.object().find("Terrain/" + piece->name());
        ASSERT_NE(under, nullptr) << "named after the ground tile it stands on";
        auto* drawn = piece->get_component<MeshRenderer>();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->shadow_mode, ShadowMode::off);
        // A fern's fronds reach 0.7 m from its foot; nothing reaches further over a tile's edge.
        const Bounds mine = world_bounds(*drawn);
        const Bounds tile = world_bounds(*under->get_component<MeshRenderer>());
        EXPECT_GE(mine.min.x, tile.min.x - 0.75f);
        EXPECT_LE(mine.max.x, tile.max.x + 0.75f);
        EXPECT_GE(mine.min.z, tile.min.z - 0.75f);
        EXPECT_LE(mine.max.z, tile.max.z + 0.75f);
    }
}

TEST_F(WoodlandTiles, TheRiverIsDrawnATileLengthAtATimeAndTheFarHillsInWedges) {
    WoodlandGenerator& g = grow({50.0f, 60.0f}, 0.625f, 20.0f);
    const m::Terrain& land = g.terrain();
    Object* river = g.object().find("River");
    ASSERT_NE(river, nullptr);
    EXPECT_EQ(river->get_component<MeshRenderer>(), nullptr);
    std::vector<Object*> surfaces;
    int volumes = 0;
    for (Object* child : river->children()) {
        // rfind with position 0 can only match at the very start, so this asks whether the name
        // begins with "Surface ". The water's trigger volumes are children of the same object and
        // are told apart by their tag.
        if (child->name().rfind("Surface ", 0) == 0) surfaces.push_back(child);
        if (child->compare_tag("water")) ++volumes;
    }
    EXPECT_GT(volumes, 0) << "the water's triggers are still there";
    // 60 m of land and 70 m beyond each end, 20 m a stretch.
    EXPECT_GE(surfaces.size(), 10u);
    EXPECT_LE(surfaces.size(), 11u);
    // The land's own water mesh, drawn 70 m past each end, is the measure: the stretches must hold
    // exactly its faces, so cutting the river can neither open a gap nor draw a strip twice.
    EXPECT_EQ(faces_of(surfaces), sorted_faces(land.water_mesh(70.0f)));
    float south = -1e9f;
    for (Object* s : surfaces) {
        SCOPED_TRACE(s->name());
        EXPECT_EQ(s->layer(), 8);
        const Bounds b = world_bounds(*s->get_component<MeshRenderer>());
        EXPECT_GT(b.min.z, south) << "south to north";
        south = b.min.z;
        // A stretch, give or take the metre-long strip that straddles its line and the slant of
        // the banks across a bend.
        EXPECT_LE(b.max.z - b.min.z, 20.0f + 1.0f + g.river_width + 1.5f);
    }

    Object* hills = g.object().find("Far Hills");
    ASSERT_NE(hills, nullptr);
    const std::vector<Object*> parts = children(*hills);
    EXPECT_EQ(parts.size(), 8u);
    const Mesh apron = land.apron_mesh(70.0f);
    EXPECT_EQ(faces_of(parts), sorted_faces(apron));
    const Bounds ring = apron.bounds();
    for (Object* part : parts) {
        SCOPED_TRACE(part->name());
        EXPECT_EQ(part->layer(), 8);
        const Bounds b = world_bounds(*part->get_component<MeshRenderer>());
        // Compares boxes seen from above. A part whose box covers one full quarter of the ring's
        // square gives 0.25 and passes, while one that reached across half of it would give 0.5
        // and fail.
        const float share = (b.max.x - b.min.x) * (b.max.z - b.min.z) / ((ring.max.x - ring.min.x) * (ring.max.z - ring.min.z));
        EXPECT_LT(share, 0.3f) << "a wedge, not the whole ring";
    }
}

TEST(Terrain, OptionsBeyondWhatCanBeBuiltGiveACoarserLandNotAnEndlessLoad) {
    struct Case {
        vec2 size;
        float cell_size;
    };
    // In turn: a length that asks for 3200 cells, a cell size of zero, one that is not a number, a
    // width far past any limit, and a negative width. Each must still give a finite land within
    // the limits.
    const Case cases[] = {{{2000.0f, 30.0f}, 0.625f}, {{30.0f, 20.0f}, 0.0f}, {{30.0f, 20.0f}, std::nanf("")},
                          {{1e9f, 40.0f}, 1.0f},        {{-5.0f, 20.0f}, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y) + " cells " + std::to_string(c.cell_size));
        m::TerrainOptions o = small_terrain(2);
        o.size = c.size;
        o.cell_size = c.cell_size;
        const m::Terrain land(o);
        // Columns and rows count the grid's points, one more than the cells between them, hence
        // the + 1.
        EXPECT_LE(land.columns(), m::Terrain::max_cells + 1);
        EXPECT_LE(land.rows(), m::Terrain::max_cells + 1);
        EXPECT_GE(land.options().size.x, 1.0f);
        EXPECT_LE(land.options().size.x, m::Terrain::max_size);
        EXPECT_TRUE(std::isfinite(land.options().cell_size));
        EXPECT_TRUE(std::isfinite(land.height(0.0f, 0.0f)));
        EXPECT_EQ(land.heights().size(), static_cast<std::size_t>(land.columns() * land.rows()));
    }
    // A range of cells past the grid is the grid.
    const m::Terrain land(small_terrain(2));
    EXPECT_EQ(m::mesh_hash(land.cells_mesh(-4, -4, 1000, 1000)), m::mesh_hash(land.mesh()));
    // The end of a range is not part of it: from 3 to 3 there are no cells, however many the other
    // axis spans, and the mesh comes back empty.
    EXPECT_EQ(land.cells_mesh(3, 3, 3, 9).triangle_count(), 0u);
}

TEST_F(WoodlandTiles, AGeneratorAskedForTooFineAGridSaysSoAndBuildsACoarserOne) {
    // 60 by 4 m in cells of 1 cm would be 6000 by 400 cells. The generator is to warn once, by
    // name, and the collider must then use the same coarser heights as the land that was built.
    WoodlandGenerator& g = grow({60.0f, 4.0f}, 0.01f, 30.0f);
    EXPECT_EQ(log.count("WoodlandGenerator on 'Woodland'"), 1u) << ::testing::PrintToString(log.texts());
    EXPECT_LE(g.terrain().columns(), m::Terrain::max_cells + 1);
    Object* ground = g.object().find("Terrain");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->get_component<HeightfieldCollider>()->heights(), g.terrain().heights());
}

}  // namespace

// Notes the tags of the trigger volumes its object is in after each physics step.
class TerrainContact : public ComponentOf<TerrainContact> {
public:
    // Called again in each physics step while the overlap lasts, so `stays` grows with time spent
    // in the volume. `exits` goes up only on leaving. Volumes with other tags are not counted.
    void on_trigger_stay(Collider& other) override {
        if (other.object().compare_tag("Terrain")) ++stays;
    }
    void on_trigger_exit(Collider& other) override {
        if (other.object().compare_tag("Terrain")) ++exits;
    }
    int stays = 0;
    int exits = 0;
};

TEST_F(ModelWorld, TheGroundVolumeHoldsASquirrelOnTheLandButNotOneUpATrunk) {
    Object* root = world.create_object("Woodland");
    root->set_active(false);
    auto* g = root->add_component<WoodlandGenerator>();
    g->seed = 5, g->size = {40.0f, 40.0f}, g->cell_size = 1.0f, g->clearing_radius = 4.0f, g->river_x = 10.0f;
    g->trees = 0, g->far_trees = 0, g->bushes = 0, g->rocks = 0, g->logs = 0, g->grass = 0, g->flowers = 0, g->bridge = false;
    g->ground_volume_height = 0.3f;
    root->set_active(true);
    Object* volume = root->find("Ground Volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->compare_tag("Terrain"));
    EXPECT_EQ(volume->layer(), models::trigger_layer) << "casts and the climbing code must not see it";

    // On a slope away from the flat clearing, so the volume has to follow the land.
    const vec2 at{-12.0f, 7.0f};
    const float ground = g->ground_height(at.x, at.y);
    Object* squirrel = world.create_object("Squirrel");
    squirrel->transform().set_position(vec3(at.x, ground + 0.26f, at.y));
    auto* body = squirrel->add_component<RigidBody>();
    // Kinematic, so gravity and contacts don't move it and it stays exactly where the test puts
    // it.
    body->set_kinematic(true);
    auto* capsule = squirrel->add_component<CapsuleCollider>();
    capsule->set_radius(0.25f);
    capsule->set_height(0.6f);
    capsule->set_direction(2);
    auto* contact = squirrel->add_component<TerrainContact>();
    // The capsule's bottom is at 0.26 - 0.25 = 0.01 m above the ground, inside a volume 0.3 m
    // high. Of the five steps at least three must report it, which leaves room for the first
    // contact to be noticed late.
    for (int i = 0; i < 5; ++i) world.step(0.02f);
    EXPECT_GE(contact->stays, 3) << "standing on the land at height " << ground;
    EXPECT_EQ(contact->exits, 0);

    // Now the capsule's bottom is 1.25 m above the ground, far over the top of the volume. One
    // exit is expected, and at most one more stay may be counted in the step in which the move is
    // taken in.
    squirrel->transform().set_position(vec3(at.x, ground + 1.5f, at.y));
    const int stays_on_the_land = contact->stays;
    for (int i = 0; i < 3; ++i) world.step(0.02f);
    EXPECT_EQ(contact->exits, 1) << "up a trunk, off the land";
    EXPECT_LE(contact->stays, stays_on_the_land + 1);
}
