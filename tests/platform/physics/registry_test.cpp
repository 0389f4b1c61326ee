// The physics classes as scene files see them: every field by name, values read back as written,
// bad values refused, and fields set on a collider already in the world reaching it.

#include "physics_test_support.h"

#include "platform/content/scene_loader.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_components.h"

using namespace physics_test;
using nlohmann::json;

namespace {

// Both lookups find nothing, so only fields holding plain values, such as flags, numbers, vectors
// and lists, can be set through this context.
class NoScene : public ho::FieldContext {
public:
    ho::Object* object_at(std::string_view) override { return nullptr; }
    ho::Object* template_named(std::string_view) override { return nullptr; }
};

class PhysicsRegistryTest : public PhysicsTest {
protected:
    // The classes go into the fixture's own registry, so every test starts from a fresh one and
    // Registry::global() stays out of it.
    void SetUp() override {
        PhysicsTest::SetUp();
        ho::register_physics_components(registry);
    }

    // Sets `field` of `component` as a scene file would; returns the reader's complaint, if any.
    std::string set(ho::Component& component, const std::string& class_name, const std::string& field, const json& value) {
        // An unknown class or field comes back as text, just like a refused value, so a test
        // expecting "" fails with the missing name in its message.
        const ho::ClassInfo* info = registry.find(class_name);
        if (!info) return "no class " + class_name;
        const ho::FieldInfo* f = info->field(field);
        if (!f) return "no field " + field;
        return f->set(component, value, scene);
    }
    // Neither lookup is checked for null: the class and the field must both be registered.
    json get(const ho::Component& component, const std::string& class_name, const std::string& field) {
        return registry.find(class_name)->field(field)->get(component);
    }

    ho::Registry registry;
    NoScene scene;
};

// One field and the JSON it must give back. The fractions used (0.25, 0.5, 1.5) are exact in
// binary, so a trip through a float cannot change them; 0.1 would not compare equal after one.
struct FieldCase {
    const char* class_name;
    const char* field;
    json value;
};
// GoogleTest finds this by the argument's type and uses it to show the parameter in its output.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.class_name << "." << c.field; }

class PhysicsFields : public PhysicsRegistryTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(PhysicsFields, ReadBackAsWritten) {
    const FieldCase& c = GetParam();
    const ho::ClassInfo* info = registry.find(c.class_name);
    ASSERT_NE(info, nullptr);
    ho::Object* o = world.create_object("Holder");
    // The component is made through its class info, without naming a C++ type, and is attached
    // before the field is set.
    ho::Component* component = o->attach_component(info->create());
    EXPECT_EQ(set(*component, c.class_name, c.field, c.value), "");
    EXPECT_EQ(get(*component, c.class_name, c.field), c.value);
    // A value the component itself turns down is logged while set() still returns "", so the empty
    // complaint alone would not prove that the value was accepted.
    EXPECT_EQ(log.errors(), 0u);
}

// Each case sets a single field on a new component, so heights without columns, or indices without
// vertices, must be taken without an error. Test names join class and field, as in RigidBody_mass,
// because several classes share field names and the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsFields,
    ::testing::Values(FieldCase{"BoxCollider", "is_trigger", true}, FieldCase{"BoxCollider", "center", {0, 1, 2}},
                      FieldCase{"BoxCollider", "size", {2, 0.5, 3}}, FieldCase{"SphereCollider", "is_trigger", true},
                      FieldCase{"SphereCollider", "center", {1, 0, 0}}, FieldCase{"SphereCollider", "radius", 0.25},
                      FieldCase{"CapsuleCollider", "center", {0, 0.5, 0}}, FieldCase{"CapsuleCollider", "radius", 0.25},
                      FieldCase{"CapsuleCollider", "height", 1.5}, FieldCase{"CapsuleCollider", "direction", 2},
                      FieldCase{"MeshCollider", "vertices", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},
                      FieldCase{"MeshCollider", "indices", {0, 1, 2}},
                      FieldCase{"HeightfieldCollider", "heights", {0, 1, 2, 3}},
                      FieldCase{"HeightfieldCollider", "columns", 2},
                      FieldCase{"HeightfieldCollider", "size", {10, 2, 10}}, FieldCase{"RigidBody", "mass", 0.5},
                      FieldCase{"RigidBody", "is_kinematic", true}, FieldCase{"RigidBody", "use_gravity", false},
                      FieldCase{"RigidBody", "freeze_position", {false, true, false}},
                      FieldCase{"RigidBody", "freeze_rotation", {true, true, true}}),
    [](const auto& info) { return std::string(info.param.class_name) + "_" + info.param.field; });

TEST_F(PhysicsRegistryTest, BadValuesAreRefusedAndTheOldOnesKept) {
    ho::Object* o = world.create_object("Holder");
    auto* body = o->add_component<ho::RigidBody>();
    // A value of the wrong shape is refused by the reader, which returns a complaint: here a
    // number among the flags, then two flags instead of three, then text for a number.
    EXPECT_NE(set(*body, "RigidBody", "freeze_position", json{true, 1, false}), "");
    EXPECT_NE(set(*body, "RigidBody", "freeze_rotation", json{true, true}), "");
    EXPECT_NE(set(*body, "RigidBody", "mass", "heavy"), "");
    // The first flag in the refused list was a valid true, yet nothing of it was applied: a list
    // is taken whole or not at all.
    EXPECT_EQ(body->freeze_position(), ho::AxisFlags{});
    // A number the body cannot use is reported by the body.
    EXPECT_EQ(set(*body, "RigidBody", "mass", -2), "");
    EXPECT_EQ(body->mass(), 1.0f);
    // Only the mass of -2 was logged. The three values refused by the reader reached the caller as
    // text and added nothing here.
    EXPECT_EQ(log.errors(), 1u);

    auto* capsule = o->add_component<ho::CapsuleCollider>();
    // Direction 2 is accepted in the field cases above; 3 is out of range, so the capsule logs it
    // and keeps 1. The error count runs on from the body's.
    EXPECT_EQ(set(*capsule, "CapsuleCollider", "direction", 3), "");
    EXPECT_EQ(capsule->direction(), 1);
    EXPECT_EQ(log.errors(), 2u);
}

TEST_F(PhysicsRegistryTest, FieldsSetInTheWorldReachTheShape) {
    ho::Object* o = world.create_object("Plank");
    o->transform().set_position(vec3(0, 0, 5));
    ho::Component* box = o->attach_component(registry.find("BoxCollider")->create());
    ASSERT_EQ(set(*box, "BoxCollider", "size", {4, 1, 1}), "");
    step_once();
    // A width of 4 covers x from -2 to 2, so the ray at x = 1.5 hits.
    ASSERT_TRUE(physics().raycast(vec3(1.5f, 0, 0), vec3(0, 0, 1)));
    ASSERT_EQ(set(*box, "BoxCollider", "size", {1, 1, 1}), "");
    // A width of 1 ends at x = 0.5 and the same ray misses. No step runs in between, so the new
    // size must reach queries at once.
    EXPECT_FALSE(physics().raycast(vec3(1.5f, 0, 0), vec3(0, 0, 1)));
    ASSERT_EQ(set(*box, "BoxCollider", "is_trigger", true), "");
    // The ray now runs through the middle, where the box still is: its near face lies at z = 4.5,
    // within the length of 10. Only the trigger setting decides between hit and miss.
    EXPECT_TRUE(physics().raycast(vec3(0), vec3(0, 0, 1), 10.0f, ho::all_layers, ho::QueryTriggers::collide));
    EXPECT_FALSE(physics().raycast(vec3(0), vec3(0, 0, 1), 10.0f, ho::all_layers, ho::QueryTriggers::ignore));
}

TEST_F(PhysicsRegistryTest, MeshAndHeightfieldFromFieldsAreBuiltWhenTheyEnterTheWorld) {
    // A scene file sets fields one by one, before the object is live.
    ho::Scene& scene_set = world.create_empty_scene("Woods");
    ho::Object* floor = world.create_object("Floor");
    // The object is inactive before its collider is attached, so no shape is needed while the
    // fields are still incomplete.
    floor->set_active(false);
    ho::Component* field = floor->attach_component(registry.find("HeightfieldCollider")->create());
    ASSERT_EQ(set(*field, "HeightfieldCollider", "heights", {1, 1, 1, 1}), "");
    ASSERT_EQ(set(*field, "HeightfieldCollider", "columns", 2), "");
    ASSERT_EQ(set(*field, "HeightfieldCollider", "size", {2, 3, 2}), "");
    ho::Object* rock = world.create_object("Rock");
    rock->set_active(false);
    rock->transform().set_position(vec3(10, 0, 0));
    ho::Component* mesh = rock->attach_component(registry.find("MeshCollider")->create());
    ASSERT_EQ(set(*mesh, "MeshCollider", "vertices", {{-1, 1, -1}, {1, 1, -1}, {0, 1, 1}}), "");
    ASSERT_EQ(set(*mesh, "MeshCollider", "indices", {0, 1, 2}), "");
    (void)scene_set;

    // Activation is what brings the colliders in, with all their fields set. The raycasts follow
    // without a step, so the shapes must be ready by then.
    floor->set_active(true);
    rock->set_active(true);
    std::optional<ho::RaycastHit> ground = physics().raycast(vec3(1, 10, 1), vec3(0, -1, 0));
    ASSERT_TRUE(ground);
    // Every height is 1 and the size's y is 3, so the surface is flat at 1 * 3 = 3.
    EXPECT_NEAR(ground->point.y, 3.0f, 1e-3f);
    std::optional<ho::RaycastHit> top = physics().raycast(vec3(10, 10, 0), vec3(0, -1, 0));
    ASSERT_TRUE(top);
    // The triangle lies flat at y = 1, and the rock's position moves it only along x. The ray at x
    // = 10, z = 0 comes down inside it.
    EXPECT_NEAR(top->point.y, 1.0f, 1e-3f);
}

TEST_F(PhysicsRegistryTest, SceneFileBuildsAWorkingScene) {
    // load_scene_text is given no registry, so the classes have to be in the global one; the
    // fixture's own would not serve here.
    ho::register_physics_components(ho::Registry::global());
    constexpr std::string_view text = R"({
      "templates": [
        {"name": "Acorn", "scale": [0.5, 0.5, 0.5], "components": [
          {"class": "SphereCollider", "fields": {"radius": 0.5}},
          {"class": "RigidBody", "fields": {"mass": 0.1, "freeze_rotation": [true, true, true]}}]}
      ],
      "objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [
          {"class": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
        {"name": "Nest", "position": [5, 1, 0], "components": [
          {"class": "BoxCollider", "fields": {"is_trigger": true, "size": [2, 2, 2]}}]},
        {"name": "Acorn 1", "template": "Acorn", "position": [0, 3, 0]},
        {"name": "Acorn 2", "template": "Acorn", "position": [5, 3, 0]}
      ]
    })";
    // The builder refers to locals of this test and runs again for the second load below, so it
    // must not be used after the test body ends.
    world.set_scene_builder([&](ho::World& w, ho::Scene& scene, const ho::SceneRequest&) {
        return ho::load_scene_text(w, scene, text, "woods.json");
    });
    ASSERT_TRUE(world.load_scene_now({-1, "Woods"}));
    // The message is evaluated only if the check fails, so front() is not called on an empty list
    // when nothing was logged.
    ASSERT_EQ(log.errors(), 0u) << log.texts().front();
    steps(150);

    // The acorns (radius 0.25 after the scale) land on the ground, one through the trigger.
    ho::Object* first = world.find("Acorn 1");
    ho::Object* second = world.find("Acorn 2");
    ASSERT_TRUE(first && second);
    // The ground is 1 high and centred at y = -0.5, so its top is at 0 and a resting acorn's
    // centre is at 0.5 * 0.5 = 0.25. The Nest spans y from 0 to 2 at x = 5; were it solid, the
    // second acorn would stop near 2.25.
    EXPECT_NEAR(first->transform().position().y, 0.25f, 0.02f);
    EXPECT_NEAR(second->transform().position().y, 0.25f, 0.02f);
    EXPECT_EQ(first->get_component<ho::RigidBody>()->mass(), 0.1f);
    // x = -5 is on the ground, which reaches from -10 to 10, but clear of both acorns and the
    // Nest.
    std::optional<ho::RaycastHit> hit = physics().raycast(vec3(-5, 10, 0), vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Ground");
    // Ground, Nest and two acorns make four; the Acorn template must not add a collider of its
    // own.
    EXPECT_EQ(physics().collider_count(), 4u);

    // A new scene leaves nothing of the old one in the world.
    ASSERT_TRUE(world.load_scene_now({-1, "Woods"}));
    // Colliders left over from the first load would raise this to as much as 8.
    EXPECT_EQ(physics().collider_count(), 4u);
}

}  // namespace
