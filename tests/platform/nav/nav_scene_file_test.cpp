// Navigation as scene files author it: a surface over a box floor marked as ground, an agent's
// fields read and refused by name, and agents copied from a template walking on their own.

#include "nav_test_support.h"

#include "platform/content/scene_loader.h"
#include "platform/core/registry.h"
#include "platform/nav/nav_components.h"
#include "platform/physics/physics_components.h"

using namespace nav_test;

namespace {

// Both tests need the physics and navigation classes in the global registry, one to load scene
// text that names them and one to look up NavAgent's fields.
class NavSceneFileTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        ho::register_physics_components(ho::Registry::global());
        ho::register_nav_components(ho::Registry::global());
    }
    // The builder captures its own copy of the text, so it does not depend on the caller's string.
    bool load(std::string text) {
        world.set_scene_builder([text](ho::World& w, ho::Scene& scene, const ho::SceneRequest&) {
            return ho::load_scene_text(w, scene, text, "pen.json");
        });
        return world.load_scene_now({-1, "Pen"});
    }
};

TEST_F(NavSceneFileTest, AnAuthoredPenBakesAndItsTemplatedAgentsWalk) {
    // A box is ground only if it carries a NavArea: the floor does, with its top at y = -0.5 + 0.5
    // = 0, while the crate, whose top is at y = 1, is an obstacle.
    ASSERT_TRUE(load(R"({
      "templates": [
        {"name": "Mouse", "components": [
          {"class": "SphereCollider", "fields": {"radius": 0.2}},
          {"class": "RigidBody", "fields": {"mass": 0.2}},
          {"class": "NavAgent", "fields": {"speed": 5, "acceleration": 20, "angular_speed": 360,
            "stopping_distance": 0.5, "radius": 0.3, "height": 0.5, "base_offset": 0.2, "area_mask": 1,
            "avoidance": false}}]}
      ],
      "objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [
          {"class": "BoxCollider", "fields": {"size": [20, 1, 20]}},
          {"class": "NavArea", "fields": {"area": 1}}]},
        {"name": "Crate", "position": [0, 0.5, 0], "components": [
          {"class": "BoxCollider", "fields": {"size": [2, 1, 2]}}]},
        {"name": "Navigation", "components": [
          {"class": "NavSurface", "fields": {"agent_radius": 0.3, "agent_height": 0.5, "cell_size": 0.2,
            "excluded_tags": ["water", "lava"]}}]}
      ]
    })"));
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty log.
    ASSERT_EQ(log.errors(), 0u) << log.texts().front();
    const ho::Object* mouse_template = world.active_scene()->find_template("Mouse");
    ASSERT_NE(mouse_template, nullptr);
    const auto* authored = mouse_template->get_component<ho::NavAgent>();
    EXPECT_EQ(authored->speed(), 5.0f);
    EXPECT_EQ(authored->stopping_distance(), 0.5f);
    EXPECT_EQ(authored->base_offset(), 0.2f);
    EXPECT_EQ(authored->area_mask(), 1);
    EXPECT_FALSE(authored->avoidance());
    const auto* surface = world.find("Navigation")->get_component<ho::NavSurface>();
    EXPECT_EQ(surface->excluded_tags, (std::vector<std::string>{"water", "lava"}));

    ho::Object* one = world.instantiate(*mouse_template, vec3(-6, 0, 0), ho::quat(1, 0, 0, 0));
    ho::Object* two = world.instantiate(*mouse_template, vec3(6, 0, 0), ho::quat(1, 0, 0, 0));
    // One step is enough to bake the surface and put both agents on the mesh.
    steps(1);
    auto* a = one->get_component<ho::NavAgent>();
    auto* b = two->get_component<ho::NavAgent>();
    ASSERT_TRUE(a->is_on_nav_mesh() && b->is_on_nav_mesh());
    EXPECT_NEAR(one->transform().position().y, 0.2f, 0.03f) << "the base offset above the floor";
    // The straight line from (-6, 0) to (6, 3) in x and z reaches the crate's side x = -1 at z =
    // 1.25, only 0.25 m clear of it. That is less than the 0.3 m agent radius, so the path has to
    // bend. The other agent mirrors this.
    ASSERT_TRUE(a->set_destination(vec3(6, 0, 3)));
    ASSERT_TRUE(b->set_destination(vec3(-6, 0, -3)));
    EXPECT_FALSE(a->set_destination(vec3(0, 1, 0))) << "the crate's top is no ground";
    // Set again, so the walk does not depend on what a refused destination does to the earlier
    // path.
    ASSERT_TRUE(a->set_destination(vec3(6, 0, 3)));
    // The step count is ignored: if an agent is still walking at the limit, the distance checks
    // below should catch it.
    steps_until([&] { return !a->has_path() && !b->has_path(); });
    // Each stops its stopping distance short, with the copies' bodies kinematic.
    EXPECT_NEAR(glm::distance(one->transform().position(), vec3(6, 0.2f, 3)), 0.5f, 0.3f);
    EXPECT_NEAR(glm::distance(two->transform().position(), vec3(-6, 0.2f, -3)), 0.5f, 0.3f);
    // The template gives the body only a mass, so being kinematic does not come from the scene
    // text.
    EXPECT_TRUE(one->get_component<ho::RigidBody>()->is_kinematic());
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(NavSceneFileTest, AnAgentsBadValuesAreRefusedByName) {
    ho::NavAgent* a = agent("Odd", vec3(0.0f));
    const ho::ClassInfo* info = ho::Registry::global().find("NavAgent");
    ASSERT_NE(info, nullptr);
    // Resolves no object or template; the fields set here are plain numbers and a flag, which need
    // neither.
    struct NoScene : ho::FieldContext {
        ho::Object* object_at(std::string_view) override { return nullptr; }
        ho::Object* template_named(std::string_view) override { return nullptr; }
    } none;
    // A number out of range passes the field but is refused by the component, which logs it and
    // keeps 3.5. A value of the wrong kind is reported in the returned string instead.
    EXPECT_EQ(info->field("speed")->set(*a, -2, none), "");
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_TRUE(log.contains("speed -2"));
    EXPECT_EQ(a->speed(), 3.5f);
    EXPECT_NE(info->field("speed")->set(*a, "fast", none), "");
    EXPECT_NE(info->field("avoidance")->set(*a, 1, none), "");
    EXPECT_EQ(info->field("angular_speed")->get(*a), 120.0f);
}

}  // namespace
