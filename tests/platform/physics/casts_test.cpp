// Ray and sphere casts: what a hit reports, how layers and triggers filter, the order of all hits,
// shapes hit where their surfaces are (capsule axes, scale, heightfield, mesh), and colliders that
// moved, left or joined a body.

#include "physics_test_support.h"

using namespace physics_test;
using ho::LayerMask;
using ho::Object;
using ho::QueryTriggers;
using ho::RaycastHit;

namespace {

class CastTest : public PhysicsTest {};

TEST_F(CastTest, RayReportsTheNearestBoxWithPointNormalDistanceAndObject) {
    ho::BoxCollider* far_box = box("Far", vec3(0, 0, 10));
    ho::BoxCollider* near_box = box("Near", vec3(0, 0, 5));
    box("Behind", vec3(0, 0, -5));

    std::optional<RaycastHit> hit = physics().raycast(vec3(0, 0, 0), vec3(0, 0, 2));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near_box);
    EXPECT_EQ(hit->object, &near_box->object());
    EXPECT_EQ(hit->rigidbody(), nullptr);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
    EXPECT_TRUE(near(hit->point, vec3(0, 0, 4.5f), 1e-4f));
    EXPECT_TRUE(near(hit->normal, vec3(0, 0, -1), 1e-4f));

    // Short of the nearest face: nothing.
    EXPECT_FALSE(physics().raycast(vec3(0, 0, 0), vec3(0, 0, 1), 4.4f));
    // From between the two, the far one.
    std::optional<RaycastHit> onward = physics().raycast(vec3(0, 0, 6), vec3(0, 0, 1));
    ASSERT_TRUE(onward);
    EXPECT_EQ(onward->collider, far_box);
    EXPECT_NEAR(onward->distance, 3.5f, 1e-4f);
}

TEST_F(CastTest, RayAlongARotatedBoxGetsTheFaceNormalInWorldSpace) {
    ho::BoxCollider* b = box("Tilted", vec3(0, 0, 5));
    b->transform().set_rotation(ho::euler(0, 45, 0));
    std::optional<RaycastHit> hit = physics().raycast(vec3(3, 0, 5 - 3), vec3(-1, 0, 1));
    ASSERT_TRUE(hit);
    // Turned 45 degrees, the box meets the diagonal ray square on, with one of its side faces.
    EXPECT_NEAR(glm::dot(hit->normal, glm::normalize(vec3(1, 0, -1))), 1.0f, 1e-3f);
    EXPECT_NEAR(hit->distance, std::sqrt(18.0f) - 0.5f, 1e-3f);
}

// Along +Z from the origin: a trigger at z 3 (layer 0), boxes at z 5 (layer 2, "ignore raycast"),
// z 7 (layer 8) and z 9 (layer 0).
struct FilterCase {
    const char* name;
    LayerMask mask;
    QueryTriggers triggers;
    const char* expected;  // "" for no hit
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class CastFilter : public CastTest, public ::testing::WithParamInterface<FilterCase> {
protected:
    void SetUp() override {
        CastTest::SetUp();
        box("Trigger", vec3(0, 0, 3))->set_trigger(true);
        box("IgnoreRaycast", vec3(0, 0, 5))->object().set_layer(2);
        box("Layer8", vec3(0, 0, 7))->object().set_layer(8);
        box("Layer0", vec3(0, 0, 9));
    }
};

TEST_P(CastFilter, LayerMaskAndTriggerTreatmentChooseTheHit) {
    const FilterCase& c = GetParam();
    std::optional<RaycastHit> ray = physics().raycast(vec3(0), vec3(0, 0, 1), ho::infinite_distance, c.mask, c.triggers);
    std::optional<RaycastHit> swept =
        physics().spherecast(vec3(0), 0.1f, vec3(0, 0, 1), ho::infinite_distance, c.mask, c.triggers);
    std::string expected = c.expected;
    EXPECT_EQ(ray ? ray->object->name() : "", expected);
    EXPECT_EQ(swept ? swept->object->name() : "", expected);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, CastFilter,
    ::testing::Values(FilterCase{"defaults_hit_the_trigger", ho::default_raycast_layers, QueryTriggers::collide, "Trigger"},
                      FilterCase{"defaults_skip_ignore_raycast", ho::default_raycast_layers, QueryTriggers::ignore, "Layer8"},
                      FilterCase{"layer_0_only", ho::layer_bit(0), QueryTriggers::ignore, "Layer0"},
                      FilterCase{"trigger_on_a_masked_layer", ho::layer_bit(2) | ho::layer_bit(8), QueryTriggers::collide,
                                 "IgnoreRaycast"},
                      FilterCase{"layer_8_only", ho::layer_bit(8), QueryTriggers::collide, "Layer8"},
                      FilterCase{"empty_mask", 0, QueryTriggers::collide, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CastTest, AllHitsComeNearestFirstOncePerCollider) {
    box("C", vec3(0, 0, 9));
    box("A", vec3(0, 0, 3))->set_trigger(true);
    box("B", vec3(0, 0, 6))->object().set_layer(2);
    // A closed mesh: the ray crosses its front and back faces, and it must still count once.
    Object* cube = object_at("Mesh", vec3(0, 0, 12));
    cube->add_component<ho::MeshCollider>()->set_mesh(
        {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
         {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},
        {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2});

    std::vector<RaycastHit> hits = physics().raycast_all(vec3(0), vec3(0, 0, 1), ho::infinite_distance, ho::all_layers);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "Mesh"}));
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[3].distance, 11.5f, 1e-4f);  // the mesh's front face, not its back
    EXPECT_GE(hits[3].triangle_index, 0);

    // The defaults leave out layer 2; a short cast ends early.
    std::vector<RaycastHit> some = physics().raycast_all(vec3(0), vec3(0, 0, 1), 10.0f, ho::default_raycast_layers,
                                                         QueryTriggers::ignore);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].object->name(), "C");

    std::vector<RaycastHit> swept = physics().spherecast_all(vec3(0), 0.2f, vec3(0, 0, 1), ho::infinite_distance,
                                                             ho::all_layers);
    names.clear();
    for (const auto& h : swept) names.push_back(h.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "Mesh"}));
    for (std::size_t i = 1; i < swept.size(); ++i) EXPECT_LE(swept[i - 1].distance, swept[i].distance);
}

TEST_F(CastTest, SphereCastCatchesAnEdgeAThinRayMisses) {
    ho::BoxCollider* b = box("Branch", vec3(0, 0, 5));
    vec3 origin(0.6f, 0, 0);  // 0.1 outside the box's side
    EXPECT_FALSE(physics().raycast(origin, vec3(0, 0, 1)));
    EXPECT_FALSE(physics().spherecast(origin, 0.05f, vec3(0, 0, 1)));

    std::optional<RaycastHit> hit = physics().spherecast(origin, 0.2f, vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, b);
    // A sharp edge is touched with the centre at z 4.5 - sqrt(0.2^2 - 0.1^2) = 4.327; Bullet rounds
    // box edges by its 4 cm collision margin, which lets the sphere travel a little further.
    EXPECT_GT(hit->distance, 4.32f);
    EXPECT_LT(hit->distance, 4.37f);
    EXPECT_NEAR(hit->point.x, 0.5f, 0.03f);
    EXPECT_NEAR(hit->point.z, 4.5f, 0.03f);
    EXPECT_LT(hit->normal.z, 0.0f);
    EXPECT_GT(hit->normal.x, 0.0f);

    // Straight on, a sphere stops one radius short of the face.
    std::optional<RaycastHit> head_on = physics().spherecast(vec3(0), 0.2f, vec3(0, 0, 1));
    ASSERT_TRUE(head_on);
    EXPECT_NEAR(head_on->distance, 4.3f, 1e-3f);
    EXPECT_TRUE(near(head_on->point, vec3(0, 0, 4.5f), 1e-3f));
    EXPECT_TRUE(near(head_on->normal, vec3(0, 0, -1), 1e-3f));
}

TEST_F(CastTest, SphereCastIgnoresWhatItStartsInside) {
    box("Around", vec3(0), vec3(2));
    box("Ahead", vec3(0, 0, 5));
    std::optional<RaycastHit> hit = physics().spherecast(vec3(0), 0.25f, vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Ahead");
}

TEST_F(CastTest, BadCastsFindNothing) {
    box("Box", vec3(0, 0, 5));
    EXPECT_FALSE(physics().raycast(vec3(0), vec3(0)));
    EXPECT_FALSE(physics().raycast(vec3(0), vec3(0, 0, 1), 0.0f));
    EXPECT_FALSE(physics().raycast(vec3(0), vec3(0, 0, 1), -1.0f));
    EXPECT_FALSE(physics().raycast(vec3(0), vec3(std::nanf(""), 0, 1)));
    EXPECT_FALSE(physics().spherecast(vec3(0), 0.0f, vec3(0, 0, 1)));
    EXPECT_TRUE(physics().raycast_all(vec3(0), vec3(0)).empty());
}

TEST_F(CastTest, StaticColliderMovedByCodeIsFoundAtItsNewPlace) {
    ho::BoxCollider* b = box("Log", vec3(0, 0, 5));
    ASSERT_TRUE(physics().raycast(vec3(0), vec3(0, 0, 1)));

    // Moved between frames: the next frame's casts see it there, and not where it was.
    b->transform().set_position(vec3(3, 0, 5));
    step_once();
    EXPECT_FALSE(physics().raycast(vec3(0), vec3(0, 0, 1)));
    std::optional<RaycastHit> hit = physics().raycast(vec3(3, 0, 0), vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, b);

    // Carried by a parent that moves and turns, and seen without waiting for a frame, on request.
    Object* stump = object_at("Stump", vec3(0));
    b->object().set_parent(stump);
    stump->transform().set_position(vec3(-3, 0, 0));
    stump->transform().set_rotation(ho::euler(0, 90, 0));
    physics().sync_transforms();
    // The box sat at (3, 0, 5) from the stump; a quarter turn about Y puts it at (5, 0, -3) from it.
    std::optional<RaycastHit> carried = physics().raycast(vec3(2, 0, -10), vec3(0, 0, 1));
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->collider, b);
    EXPECT_NEAR(carried->distance, 6.5f, 1e-3f);
    EXPECT_FALSE(physics().raycast(vec3(3, 0, 0), vec3(0, 0, 1)));
}

TEST_F(CastTest, ColliderResizedAtRunTimeIsHitAtItsNewSize) {
    ho::SphereCollider* s = sphere("Nut", vec3(0, 0, 5), 0.5f);
    EXPECT_FALSE(physics().raycast(vec3(0.8f, 0, 0), vec3(0, 0, 1)));
    s->set_radius(1.0f);
    std::optional<RaycastHit> hit = physics().raycast(vec3(0.8f, 0, 0), vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.0f - 0.6f, 1e-3f);
    s->set_center(vec3(0, 0, 2));
    hit = physics().raycast(vec3(0, 0, 0), vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6.0f, 1e-3f);
}

enum class Leave { disable_collider, deactivate_object, deactivate_parent, destroy_object };
struct LeaveCase {
    const char* name;
    Leave how;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingCasts : public CastTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingCasts, ColliderThatLeftIsGoneFromCastsAndComesBack) {
    Object* parent = object_at("Tree", vec3(0));
    ho::BoxCollider* b = box("Branch", vec3(0, 0, 5));
    b->object().set_parent(parent);
    step_once();
    ASSERT_TRUE(physics().raycast(vec3(0), vec3(0, 0, 1)));

    switch (GetParam().how) {
        case Leave::disable_collider: b->set_enabled(false); break;
        case Leave::deactivate_object: b->object().set_active(false); break;
        case Leave::deactivate_parent: parent->set_active(false); break;
        case Leave::destroy_object: world.destroy(&b->object()); break;
    }
    if (GetParam().how == Leave::destroy_object) step_once();  // destruction happens at the end of a frame
    EXPECT_FALSE(physics().raycast(vec3(0), vec3(0, 0, 1)));
    EXPECT_FALSE(physics().spherecast(vec3(0), 0.3f, vec3(0, 0, 1)));
    EXPECT_TRUE(physics().raycast_all(vec3(0), vec3(0, 0, 1)).empty());
    EXPECT_EQ(physics().collider_count(), 0u);

    switch (GetParam().how) {
        case Leave::disable_collider: b->set_enabled(true); break;
        case Leave::deactivate_object: b->object().set_active(true); break;
        case Leave::deactivate_parent: parent->set_active(true); break;
        case Leave::destroy_object: return;
    }
    std::optional<RaycastHit> hit = physics().raycast(vec3(0), vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, b);
}

INSTANTIATE_TEST_SUITE_P(Physics, LeavingCasts,
                         ::testing::Values(LeaveCase{"disable_collider", Leave::disable_collider},
                                           LeaveCase{"deactivate_object", Leave::deactivate_object},
                                           LeaveCase{"deactivate_parent", Leave::deactivate_parent},
                                           LeaveCase{"destroy_object", Leave::destroy_object}),
                         [](const auto& info) { return std::string(info.param.name); });

// A capsule 2 long with radius 0.25 lies along its direction axis: a ray 0.7 off its centre along
// that axis (within the straight part) hits at the radius; 0.7 off along another axis it misses.
class CapsuleAxis : public CastTest, public ::testing::WithParamInterface<int> {};

TEST_P(CapsuleAxis, LiesAlongItsDirection) {
    int axis = GetParam();
    Object* o = object_at("Twig", vec3(0));
    auto* capsule = o->add_component<ho::CapsuleCollider>();
    capsule->set_radius(0.25f);
    capsule->set_height(2.0f);
    capsule->set_direction(axis);

    int p = (axis + 1) % 3;
    int q = (axis + 2) % 3;
    auto cast = [&](int offset_axis, int cast_axis) {
        vec3 origin(0);
        origin[offset_axis] = 0.7f;
        origin[cast_axis] = -5.0f;
        vec3 direction(0);
        direction[cast_axis] = 1.0f;
        return physics().raycast(origin, direction);
    };
    for (int cast_axis : {p, q}) {
        std::optional<RaycastHit> hit = cast(axis, cast_axis);
        ASSERT_TRUE(hit) << "cast along " << cast_axis;
        EXPECT_NEAR(hit->distance, 4.75f, 1e-3f);
    }
    EXPECT_FALSE(cast(q, p));
    EXPECT_FALSE(cast(p, q));
    // The end caps: the full length is the height, caps included.
    vec3 tip_origin(0);
    tip_origin[axis] = -5.0f;
    vec3 tip_direction(0);
    tip_direction[axis] = 1.0f;
    std::optional<RaycastHit> tip = physics().raycast(tip_origin, tip_direction);
    ASSERT_TRUE(tip);
    EXPECT_NEAR(tip->distance, 4.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Physics, CapsuleAxis, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(1, "XYZ"[info.param]); });

TEST_F(CastTest, WorldScaleStretchesShapes) {
    // Scaled through a parent: the world scale is what counts.
    Object* grove = object_at("Grove", vec3(0));
    grove->transform().set_local_scale(vec3(1, 3, 1));
    ho::SphereCollider* s = sphere("Seed", vec3(0, 0, 10), 0.5f);
    s->object().set_parent(grove, false);
    ho::BoxCollider* b = box("Plank", vec3(0, 0, 5));
    b->transform().set_local_scale(vec3(2, 1, 1));
    Object* o = object_at("Stick", vec3(0, 0, 20));
    auto* capsule = o->add_component<ho::CapsuleCollider>();
    capsule->set_radius(0.25f);
    capsule->set_height(2.0f);
    o->transform().set_local_scale(vec3(1, 2, 1));

    // The sphere takes the largest axis: radius 1.5 along every axis.
    std::optional<RaycastHit> side = physics().raycast(vec3(-5, 0, 10), vec3(1, 0, 0));
    ASSERT_TRUE(side);
    EXPECT_EQ(side->collider, s);
    EXPECT_NEAR(side->distance, 3.5f, 1e-3f);
    // The box is 2 wide now.
    std::optional<RaycastHit> plank = physics().raycast(vec3(-5, 0, 5), vec3(1, 0, 0));
    ASSERT_TRUE(plank);
    EXPECT_NEAR(plank->distance, 4.0f, 1e-3f);
    // The capsule is 4 tall; its radius follows X and Z, which are 1. (Rays meet round shapes to
    // within a few millimetres.)
    std::optional<RaycastHit> high = physics().raycast(vec3(-5, 1.5f, 20), vec3(1, 0, 0));
    ASSERT_TRUE(high);
    EXPECT_NEAR(high->distance, 4.75f, 5e-3f);

    // A new scale reaches a collider already in the world.
    b->transform().set_local_scale(vec3(4, 1, 1));
    step_once();
    plank = physics().raycast(vec3(-5, 0, 5), vec3(1, 0, 0));
    ASSERT_TRUE(plank);
    EXPECT_NEAR(plank->distance, 3.0f, 1e-3f);
}

// A floor 3 by 3 samples over 4 by 4 metres, rising 1 per column: a plane sloping up along +X at 1
// in 2. Raised by `base`, all of it; Bullet centres heightfields between their lowest and highest
// samples, which must not move the surface.
class HeightfieldSurface : public CastTest, public ::testing::WithParamInterface<float> {};

TEST_P(HeightfieldSurface, IsHitWhereItsHeightsSay) {
    float base = GetParam();
    Object* ground = object_at("Floor", vec3(5, 1, -3));
    auto* field = ground->add_component<ho::HeightfieldCollider>();
    field->set_heights({base, base + 1, base + 2, base, base + 1, base + 2, base, base + 1, base + 2}, 3);
    field->set_size(vec3(4, 1, 4));

    struct Probe {
        float x, z;  // from the grid's first corner
    };
    for (Probe p : {Probe{1.3f, 2.7f}, Probe{0.2f, 0.2f}, Probe{3.9f, 3.5f}, Probe{2.0f, 2.0f}}) {
        std::optional<RaycastHit> hit = physics().raycast(vec3(5 + p.x, 20, -3 + p.z), vec3(0, -1, 0));
        ASSERT_TRUE(hit) << p.x << ", " << p.z;
        EXPECT_EQ(hit->collider, field);
        float surface = 1 + base + p.x * 0.5f;
        EXPECT_NEAR(hit->point.y, surface, 1e-3f) << p.x << ", " << p.z;
        EXPECT_TRUE(near(hit->normal, glm::normalize(vec3(-0.5f, 1, 0)), 1e-3f));
        EXPECT_GE(hit->triangle_index, 0);
    }
    // Past its edges there is nothing.
    EXPECT_FALSE(physics().raycast(vec3(5 - 0.5f, 20, -3 + 1), vec3(0, -1, 0)));
    EXPECT_FALSE(physics().raycast(vec3(5 + 1, 20, -3 + 4.5f), vec3(0, -1, 0)));
}

INSTANTIATE_TEST_SUITE_P(Physics, HeightfieldSurface, ::testing::Values(0.0f, 2.0f, -3.0f));

TEST_F(CastTest, HeightfieldBumpIsWhereItsSampleIs) {
    Object* ground = object_at("Floor", vec3(0));
    auto* field = ground->add_component<ho::HeightfieldCollider>();
    // 4 columns by 3 rows, 1 m apart; one raised sample at column 2, row 1.
    field->set_heights({0, 0, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0}, 4);
    field->set_size(vec3(3, 2, 2));
    std::optional<RaycastHit> top = physics().raycast(vec3(2, 10, 1), vec3(0, -1, 0));
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->point.y, 3.0f, 1e-3f);
    std::optional<RaycastHit> flat = physics().raycast(vec3(0.5f, 10, 0.5f), vec3(0, -1, 0));
    ASSERT_TRUE(flat);
    EXPECT_NEAR(flat->point.y, 0.0f, 1e-3f);
}

TEST_F(CastTest, MeshIsHitOnItsTrianglesWhereverItsObjectStands) {
    // A ramp 4 wide, climbing 2 over 4 along local +Z.
    Object* ramp = object_at("Ramp", vec3(10, 0, 0));
    ramp->transform().set_rotation(ho::euler(0, 90, 0));  // local +Z now runs along world +X
    auto* mesh = ramp->add_component<ho::MeshCollider>();
    mesh->set_mesh({{-2, 0, 0}, {2, 0, 0}, {2, 2, 4}, {-2, 2, 4}}, {0, 1, 2, 0, 2, 3});

    // 1 along the climb: height 0.5.
    std::optional<RaycastHit> hit = physics().raycast(vec3(11, 10, 0.5f), vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, mesh);
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
    EXPECT_TRUE(near(hit->normal, glm::normalize(vec3(-1, 2, 0)), 1e-3f));
    EXPECT_TRUE(hit->triangle_index == 0 || hit->triangle_index == 1);
    // From below, the same triangle faces the ray.
    std::optional<RaycastHit> under = physics().raycast(vec3(11, -10, 0.5f), vec3(0, 1, 0));
    ASSERT_TRUE(under);
    EXPECT_NEAR(under->point.y, 0.5f, 1e-3f);
    EXPECT_LT(under->normal.y, 0.0f);
    // 2.5 to the side is off the ramp until the object is scaled.
    EXPECT_FALSE(physics().raycast(vec3(11, 10, 2.5f), vec3(0, -1, 0)));
    ramp->transform().set_local_scale(vec3(2, 1, 1));
    physics().sync_transforms();
    EXPECT_TRUE(physics().raycast(vec3(11, 10, 2.5f), vec3(0, -1, 0)));
}

struct BadMesh {
    const char* name;
    std::vector<vec3> vertices;
    std::vector<int> indices;
};
void PrintTo(const BadMesh& c, std::ostream* os) { *os << c.name; }

class BadMeshes : public CastTest, public ::testing::WithParamInterface<BadMesh> {};

TEST_P(BadMeshes, AreReportedAndLeftOut) {
    auto* mesh = object_at("Rock", vec3(0))->add_component<ho::MeshCollider>();
    mesh->set_mesh(GetParam().vertices, GetParam().indices);
    EXPECT_EQ(physics().collider_count(), 0u);
    EXPECT_FALSE(mesh->in_world());
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_TRUE(log.contains("Rock"));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, BadMeshes,
    ::testing::Values(BadMesh{"no_triangles", {{0, 0, 0}}, {}},
                      BadMesh{"not_whole_triangles", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1}},
                      BadMesh{"index_past_the_end", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}},
                      BadMesh{"negative_index", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, -1, 2}},
                      BadMesh{"vertex_not_a_number", {{0, 0, 0}, {1, std::nanf(""), 0}, {0, 1, 0}}, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CastTest, BadHeightfieldsAreReportedAndLeftOut) {
    auto* short_row = object_at("A", vec3(0))->add_component<ho::HeightfieldCollider>();
    short_row->set_heights({0, 0, 0, 0, 0}, 2);  // not whole rows
    auto* one_row = object_at("B", vec3(0))->add_component<ho::HeightfieldCollider>();
    one_row->set_heights({0, 0, 0}, 3);
    auto* flat_size = object_at("C", vec3(0))->add_component<ho::HeightfieldCollider>();
    flat_size->set_heights({0, 0, 0, 0}, 2);
    flat_size->set_size(vec3(0, 1, 1));
    EXPECT_EQ(physics().collider_count(), 0u);
    EXPECT_EQ(log.errors(), 3u);
}

TEST_F(CastTest, HitOnABodyNamesTheColliderItsObjectAndTheBody) {
    // A squirrel: a body with a head and a tail below it, the tail on its own layer.
    Object* squirrel = object_at("Squirrel", vec3(0, 0, 5));
    auto* body = squirrel->add_component<ho::RigidBody>();
    body->set_use_gravity(false);
    Object* head = world.create_object("Head", squirrel);
    head->transform().set_local_position(vec3(0, 0, -1));
    auto* head_collider = head->add_component<ho::SphereCollider>();
    head_collider->set_radius(0.25f);
    Object* tail = world.create_object("Tail", squirrel);
    tail->transform().set_local_position(vec3(0, 0, 1));
    tail->set_layer(9);
    auto* tail_collider = tail->add_component<ho::BoxCollider>();
    tail_collider->set_size(vec3(0.5f));
    box("Wall", vec3(0, 0, 20));

    std::optional<RaycastHit> front = physics().raycast(vec3(0), vec3(0, 0, 1));
    ASSERT_TRUE(front);
    EXPECT_EQ(front->collider, head_collider);
    EXPECT_EQ(front->object, head);
    EXPECT_EQ(front->rigidbody(), body);
    EXPECT_NEAR(front->distance, 3.75f, 1e-3f);

    std::optional<RaycastHit> back = physics().raycast(vec3(0, 0, 10), vec3(0, 0, -1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->collider, tail_collider);
    EXPECT_EQ(back->object, tail);
    EXPECT_EQ(back->rigidbody(), body);
    EXPECT_NEAR(back->distance, 3.75f, 1e-3f);

    // Without the tail's layer the ray passes the tail... and the head, to what lies behind.
    LayerMask no_tail = ho::default_raycast_layers & ~ho::layer_bit(9);
    std::optional<RaycastHit> through = physics().raycast(vec3(0, 0, 10), vec3(0, 0, -1), 100.0f, no_tail);
    ASSERT_TRUE(through);
    EXPECT_EQ(through->collider, head_collider);
    std::optional<RaycastHit> swept = physics().spherecast(vec3(0, 0, 10), 0.1f, vec3(0, 0, -1), 100.0f, no_tail);
    ASSERT_TRUE(swept);
    EXPECT_EQ(swept->collider, head_collider);
    std::vector<RaycastHit> all = physics().raycast_all(vec3(0, 0, -10), vec3(0, 0, 1));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, head_collider);
    EXPECT_EQ(all[1].collider, tail_collider);
    EXPECT_EQ(all[2].object->name(), "Wall");

    // The body gone, its colliders stay where they are as static geometry.
    body->set_enabled(false);
    std::optional<RaycastHit> still = physics().raycast(vec3(0), vec3(0, 0, 1));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->collider, head_collider);
    EXPECT_EQ(still->rigidbody(), nullptr);
}

}  // namespace
