// The render components as scene files and code see them: fields by name (enumerations as text),
// copies for templates, the choice of camera and sun, named meshes and textures shared or looked
// up, and the camera's handedness as plain arithmetic.

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ho;
using nlohmann::json;

namespace {

// Exercises the render components through a fixture that gives each test its own registry, world
// and log capture. Field values go in by reflection: the registry finds the class, the class finds
// the field, and the field's setter takes json together with this context, which answers null for
// object and template references. The other fixture tests write members directly and then ask the
// components, the world's services or the static choices of camera and sun for the outcome. The
// last two tests stand outside the fixture and check plain functions, one turning settings json
// into render quality, the other giving fog visibility over distance.
class NoObjects : public FieldContext {
public:
    Object* object_at(std::string_view) override { return nullptr; }
    Object* template_named(std::string_view) override { return nullptr; }
};

class RenderComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The echo switch is static and outlives the fixture, so TearDown has to turn it back on
        // for the tests that follow.
        Log::set_echo(false);
        // Must run before set() is used, since an unregistered class makes it answer "no class".
        register_render_components(registry);
        world.create_empty_scene("components");
    }
    void TearDown() override { Log::set_echo(true); }

    // Sets a field as the scene loader does; the error text, empty on success.
    std::string set(Component& c, const char* class_name, const char* field, const json& value) {
        const ClassInfo* info = registry.find(class_name);
        // A wrong class or field name in a test comes back as text of its own, so a comparison
        // with the empty string fails with the reason instead of dereferencing null.
        if (!info) return "no class";
        const FieldInfo* f = info->field(field);
        if (!f) return "no field";
        return f->set(c, value, context);
    }

    Registry registry;
    NoObjects context;
    // Declared before the world, so it is constructed first and destroyed after it.
    LogCapture log;
    World world;
};

TEST_F(RenderComponentsTest, SceneFileFieldsReachTheComponents) {
    Object* o = world.create_object("Thing");
    auto* r = o->add_component<MeshRenderer>();
    auto* cam = o->add_component<Camera>();
    auto* light = o->add_component<Light>();
    auto* lighting = o->add_component<SceneLighting>();
    // Each row pairs a json value with a closure that reads the typed member, so one loop can
    // check fields of different types.
    struct Case {
        Component* component;
        const char* class_name;
        const char* field;
        json value;
        std::function<bool()> took;
    };
    // The rows share four components and run in order, so a later row for the same field
    // overwrites an earlier one. The checks after the loop rely on this: the last shadow_mode row
    // is "off" and the only clear row is "color". Values such as 0.5 and 40 are compared exactly,
    // while 0.9, 0.1 and 1.4 have no exact binary form and get a tolerance of 1e-6.
    const Case cases[] = {
        {r, "MeshRenderer", "mesh", "cylinder", [&] { return r->mesh_name == "cylinder"; }},
        {r, "MeshRenderer", "size", {0.5, 2, 0.5}, [&] { return r->size == vec3(0.5f, 2.0f, 0.5f); }},
        {r, "MeshRenderer", "segments", 7, [&] { return r->segments == 7; }},
        {r, "MeshRenderer", "color", {1, 0.5, 0, 1}, [&] { return r->color == vec4(1.0f, 0.5f, 0.0f, 1.0f); }},
        {r, "MeshRenderer", "texture", "bark", [&] { return r->texture_name == "bark"; }},
        {r, "MeshRenderer", "vertex_colors", false, [&] { return !r->vertex_colors; }},
        {r, "MeshRenderer", "shadow_mode", "shadows_only", [&] { return r->shadow_mode == ShadowMode::shadows_only; }},
        {r, "MeshRenderer", "shadow_mode", "off", [&] { return r->shadow_mode == ShadowMode::off; }},
        {r, "MeshRenderer", "receive_shadows", false, [&] { return !r->receive_shadows; }},
        {r, "MeshRenderer", "rim_color", {1, 0.9, 0.8, 1}, [&] { return std::abs(r->rim_color.g - 0.9f) < 1e-6f; }},
        {r, "MeshRenderer", "rim_intensity", 0.5, [&] { return r->rim_intensity == 0.5f; }},
        {r, "MeshRenderer", "rim_power", 4, [&] { return r->rim_power == 4.0f; }},
        {cam, "Camera", "fov", 40, [&] { return cam->field_of_view == 40.0f; }},
        {cam, "Camera", "near", 0.1, [&] { return std::abs(cam->near_clip - 0.1f) < 1e-6f; }},
        {cam, "Camera", "far", 300, [&] { return cam->far_clip == 300.0f; }},
        {cam, "Camera", "depth", -1, [&] { return cam->depth == -1.0f; }},
        {cam, "Camera", "clear", "color", [&] { return cam->clear == CameraClear::color; }},
        {cam, "Camera", "clear_color", {0, 0, 0, 1}, [&] { return cam->clear_color == vec4(0, 0, 0, 1); }},
        {light, "Light", "intensity", 1.4, [&] { return std::abs(light->intensity - 1.4f) < 1e-6f; }},
        {light, "Light", "shadows", false, [&] { return !light->shadows; }},
        {light, "Light", "color", {1, 0.9, 0.8, 1}, [&] { return std::abs(light->color.g - 0.9f) < 1e-6f; }},
        {lighting, "SceneLighting", "fog", true, [&] { return lighting->fog; }},
        {lighting, "SceneLighting", "fog_mode", "linear", [&] { return lighting->fog_mode == FogMode::linear; }},
        {lighting, "SceneLighting", "fog_end", 80, [&] { return lighting->fog_end == 80.0f; }},
        {lighting, "SceneLighting", "sky_zenith_color", {0, 0, 1, 1}, [&] { return lighting->sky_zenith_color.b == 1.0f; }},
    };
    for (const Case& c : cases) {
        // All rows fail at the same source lines, so the trace is what tells which field and value
        // went wrong.
        SCOPED_TRACE(std::string(c.class_name) + "." + c.field + " = " + c.value.dump());
        EXPECT_EQ(set(*c.component, c.class_name, c.field, c.value), "");
        EXPECT_TRUE(c.took());
        // What is written back reads in again as the same value.
        const json written = registry.find(c.class_name)->field(c.field)->get(*c.component);
        EXPECT_EQ(set(*c.component, c.class_name, c.field, written), "");
        EXPECT_TRUE(c.took()) << "after reading back " << written.dump();
    }
    // An enumeration is written back as its text, not its number, which keeps it readable by the
    // same setter.
    EXPECT_EQ(registry.find("MeshRenderer")->field("shadow_mode")->get(*r), json("off"));
    EXPECT_EQ(registry.find("Camera")->field("clear")->get(*cam), json("color"));
}

TEST_F(RenderComponentsTest, BadEnumerationTextIsRefusedNamingTheChoices) {
    auto* r = world.create_object("Thing")->add_component<MeshRenderer>();
    EXPECT_EQ(set(*r, "MeshRenderer", "shadow_mode", "sometimes"), "expected one of on, off, shadows_only, found \"sometimes\"");
    // The message quotes the refused value as json, so the string above appears in quotes and this
    // boolean without them.
    EXPECT_EQ(set(*r, "MeshRenderer", "shadow_mode", true), "expected one of on, off, shadows_only, found true");
    EXPECT_EQ(r->shadow_mode, ShadowMode::on) << "a refused value leaves the field as it was";
    auto* lighting = world.create_object("Lighting")->add_component<SceneLighting>();
    // Only the list of choices is looked for here; find gives npos when it is absent from the
    // error text.
    EXPECT_NE(set(*lighting, "SceneLighting", "fog_mode", "thick").find("linear, exponential, exponential_squared"),
              std::string::npos);
}

TEST_F(RenderComponentsTest, CopiesKeepAuthoredValuesAndShareTheMesh) {
    Object* original = world.create_object("Tree");
    auto* r = original->add_component<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(mesh_builder::cone());
    r->color = {0.3f, 0.6f, 0.2f, 1.0f};
    r->texture_name = "bark";
    r->shadow_mode = ShadowMode::shadows_only;
    r->receive_shadows = false;
    auto* cam = original->add_component<Camera>();
    cam->field_of_view = 35.0f;
    cam->depth = 3.0f;
    auto* sun = original->add_component<Light>();
    sun->intensity = 0.6f;
    // Nothing was added under "bark", so the name has to resolve by itself. Stopping on null also
    // keeps the later comparison of both textures meaningful, as two nulls would compare equal.
    ASSERT_NE(r->resolved_texture(), nullptr);

    Object* copy = world.instantiate(*original);
    auto* rc = copy->get_component<MeshRenderer>();
    ASSERT_NE(rc, nullptr);
    // Compares the shared pointers, so a separate mesh with equal contents would fail.
    EXPECT_EQ(rc->mesh, r->mesh) << "copies draw the same mesh data";
    EXPECT_EQ(rc->color, r->color);
    EXPECT_EQ(rc->texture_name, "bark");
    EXPECT_EQ(rc->shadow_mode, ShadowMode::shadows_only);
    EXPECT_FALSE(rc->receive_shadows);
    EXPECT_EQ(rc->resolved_texture(), r->resolved_texture());
    EXPECT_EQ(copy->get_component<Camera>()->field_of_view, 35.0f);
    EXPECT_EQ(copy->get_component<Camera>()->depth, 3.0f);
    EXPECT_EQ(copy->get_component<Light>()->intensity, 0.6f);
}

TEST_F(RenderComponentsTest, NamedShapesAreSharedBetweenRenderersOfTheSameShape) {
    // Leaves segments at 0 unless a count is given, so only the "finer" cylinder below asks for a
    // particular one.
    auto named = [&](const char* shape, vec3 size, int segments = 0) {
        auto* r = world.create_object(shape)->add_component<MeshRenderer>();
        r->mesh_name = shape;
        r->size = size;
        r->segments = segments;
        return r;
    };
    MeshRenderer* a = named("cylinder", {0.3f, 2.0f, 0.3f});
    MeshRenderer* b = named("cylinder", {0.3f, 2.0f, 0.3f});
    MeshRenderer* wider = named("cylinder", {0.6f, 2.0f, 0.6f});
    MeshRenderer* finer = named("cylinder", {0.3f, 2.0f, 0.3f}, 16);
    ASSERT_NE(a->resolved_mesh(), nullptr);
    // Equal raw pointers mean one Mesh object serves both renderers. Shape name, size and segments
    // all take part in the match: changing only the size or only the segments, as the next two
    // checks do, must yield another mesh.
    EXPECT_EQ(a->resolved_mesh(), b->resolved_mesh());
    EXPECT_NE(a->resolved_mesh(), wider->resolved_mesh());
    EXPECT_NE(a->resolved_mesh(), finer->resolved_mesh());
    // Changing the name changes the mesh.
    b->mesh_name = "box";
    // b has already resolved as a cylinder, so an earlier result must not be kept once the name
    // differs.
    EXPECT_NE(b->resolved_mesh(), a->resolved_mesh());
    // A box has six faces of two triangles each, hence 12.
    EXPECT_EQ(b->resolved_mesh()->triangle_count(), 12u);
    // A mesh set by code wins over the name.
    b->mesh = std::make_shared<Mesh>(mesh_builder::cone());
    // The name still says "box" at this point, yet the pointer set on the component decides.
    EXPECT_EQ(b->resolved_mesh(), b->mesh.get());
}

TEST_F(RenderComponentsTest, MeshesAndTexturesAddedByNameComeBeforeTheBasicOnes) {
    // Deliberately not a box, registered under the name of a basic shape; the pointer comparison
    // below shows which of the two was found.
    auto squirrel_box = std::make_shared<Mesh>(mesh_builder::icosphere(1.0f, 0));
    auto moss = std::make_shared<Texture>(2, 2, vec4(0, 1, 0, 1));
    world.service<RenderAssets>().add_mesh("box", squirrel_box);
    world.service<RenderAssets>().add_texture("moss", moss);
    auto* r = world.create_object("Thing")->add_component<MeshRenderer>();
    r->mesh_name = "box";
    r->texture_name = "moss";
    EXPECT_EQ(r->resolved_mesh(), squirrel_box.get());
    EXPECT_EQ(r->resolved_texture(), moss.get());
}

TEST_F(RenderComponentsTest, UnknownNamesAreReportedOnce) {
    auto* r = world.create_object("Thing")->add_component<MeshRenderer>();
    r->mesh_name = "teapot";
    r->texture_name = "velvet";
    // Resolves repeatedly, as drawing frame after frame would. Each call must still return null,
    // but the three failures may leave only one log entry per name.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(r->resolved_mesh(), nullptr);
        EXPECT_EQ(r->resolved_texture(), nullptr);
    }
    EXPECT_EQ(log.count("no mesh named 'teapot'"), 1u);
    EXPECT_EQ(log.count("no texture named 'velvet'"), 1u);
    EXPECT_TRUE(log.contains("Thing")) << "the error names the object";
}

TEST_F(RenderComponentsTest, ActiveCameraIsTheEnabledOneWithTheHighestDepth) {
    // An empty scene has no camera, and callers get null for it.
    EXPECT_EQ(Camera::active(world), nullptr);
    auto* low = world.create_object("Low")->add_component<Camera>();
    auto* high = world.create_object("High")->add_component<Camera>();
    auto* same = world.create_object("Same as high")->add_component<Camera>();
    low->depth = -1.0f;
    high->depth = 2.0f;
    same->depth = 2.0f;
    // The two cameras at depth 2 tie, and the one created earlier wins.
    EXPECT_EQ(Camera::active(world), high) << "the first of equal depths";
    high->set_enabled(false);
    EXPECT_EQ(Camera::active(world), same);
    // The component itself stays enabled here; an inactive object is enough to rule its camera
    // out, which leaves the one at depth -1.
    same->object().set_active(false);
    EXPECT_EQ(Camera::active(world), low);
}

TEST_F(RenderComponentsTest, SunIsTheFirstEnabledLight) {
    auto* first = world.create_object("First")->add_component<Light>();
    auto* second = world.create_object("Second")->add_component<Light>();
    EXPECT_EQ(Light::sun(world), first);
    first->set_enabled(false);
    EXPECT_EQ(Light::sun(world), second);
    // Pitching by 90 degrees turns the forward axis from +Z to straight down. The light is
    // disabled by now, but its direction still follows its transform. A dot product of 1 between
    // unit vectors means they point the same way.
    first->object().transform().set_rotation(euler(90.0f, 0.0f, 0.0f));
    EXPECT_NEAR(glm::dot(first->direction(), vec3_down), 1.0f, 1e-5f) << "a light shines along its forward axis";
}

TEST_F(RenderComponentsTest, SceneLightingSetsTheWorldsRenderSettingsWhenEnabled) {
    Object* o = world.create_object("Lighting");
    // The object is inactive while the component is added and filled in, so the world's settings
    // stay untouched until activation and then receive the finished values.
    o->set_active(false);
    auto* lighting = o->add_component<SceneLighting>();
    lighting->fog = true;
    lighting->fog_color = {0.1f, 0.2f, 0.3f, 1.0f};
    EXPECT_FALSE(world.service<RenderSettings>().fog);
    o->set_active(true);
    EXPECT_TRUE(world.service<RenderSettings>().fog);
    EXPECT_EQ(world.service<RenderSettings>().fog_color, lighting->fog_color);
}

// Where points land for a camera, without GL: the left-handed world must not come out mirrored.
TEST_F(RenderComponentsTest, ViewportPositionsFollowTheCamerasAxes) {
    Object* o = world.create_object("Eye");
    auto* cam = o->add_component<Camera>();
    struct Case {
        const char* name;
        vec3 camera_angles;
        vec3 point;
        vec3 expected;  // x, y in the viewport; z the distance ahead
    };
    // With a 60 degree field of view, half the view at distance 5 is 5 * tan(30°), about 2.887
    // units. A point one unit to the side is therefore 1 / 2.887 of the way to the edge, and half
    // of that, about 0.173, is added to the centre: 0.5 becomes 0.673. A yaw of 90 degrees turns
    // forward to +X and right to -Z, which is why the point (5, 0, -1) lands on the right.
    const Case cases[] = {
        {"ahead", {0, 0, 0}, {0, 0, 5}, {0.5f, 0.5f, 5.0f}},
        {"right", {0, 0, 0}, {1, 0, 5}, {0.5f + 0.5f / (5.0f * std::tan(glm::radians(30.0f))), 0.5f, 5.0f}},
        {"up", {0, 0, 0}, {0, 1, 5}, {0.5f, 0.5f + 0.5f / (5.0f * std::tan(glm::radians(30.0f))), 5.0f}},
        {"behind", {0, 0, 0}, {0, 0, -5}, {0.5f, 0.5f, -5.0f}},
        {"turned right, ahead", {0, 90, 0}, {5, 0, 0}, {0.5f, 0.5f, 5.0f}},
        {"turned right, its right is -z", {0, 90, 0}, {5, 0, -1}, {0.5f + 0.5f / (5.0f * std::tan(glm::radians(30.0f))), 0.5f, 5.0f}},
        {"looking down, forward is up on screen", {90, 0, 0}, {0, -5, 1}, {0.5f, 0.5f + 0.5f / (5.0f * std::tan(glm::radians(30.0f))), 5.0f}},
    };
    cam->field_of_view = 60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o->transform().set_rotation(euler(c.camera_angles));
        // An aspect of 1 makes the horizontal and vertical extents equal, so the same offset
        // serves for x and y.
        vec3 v = cam->world_to_viewport(c.point, 1.0f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
        // Behind the camera only the signed distance is checked; the x and y in that row are not
        // compared.
        if (c.expected.z > 0.0f) {
            EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
            EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        }
    }
}

TEST(RenderQualityFromSettings, EachValueIsTheFilesWithinItsRangeOrTheDefault) {
    LogCapture log;
    Log::set_echo(false);
    World world;
    Settings settings(world);
    const RenderQuality defaults;
    struct Case {
        json file;
        int shadow_map_size;
        int shadow_depth_bits;
        std::size_t warnings;
        // The defaults let rows that don't concern these two fields leave them out and still have
        // them checked against the built-in values.
        int msaa_samples = RenderQuality{}.msaa_samples;
        std::size_t software_band_bytes = RenderQuality{}.software_band_bytes;
    };
    // A number outside its range is moved to the nearest limit and warned about: a map size of 10
    // becomes 64 and 32 depth bits become 24, giving two warnings. Text in place of a number falls
    // back to the default with one warning. Zero samples is accepted silently, while -4 is raised
    // to 0 and a band of 1000 bytes to 65536. An empty object gives the defaults without a
    // warning.
    const Case cases[] = {
        {json::object(), defaults.shadow_map_size, defaults.shadow_depth_bits, 0},
        {{{"render", {{"shadow_map_size", 1024}, {"shadow_depth_bits", 24}}}}, 1024, 24, 0},
        {{{"render", {{"shadow_depth_bits", 16}}}}, defaults.shadow_map_size, 16, 0},
        {{{"render", {{"shadow_map_size", 10}, {"shadow_depth_bits", 32}}}}, 64, 24, 2},
        {{{"render", {{"shadow_map_size", "big"}}}}, defaults.shadow_map_size, defaults.shadow_depth_bits, 1},
        {{{"render", {{"msaa_samples", 0}, {"software_band_bytes", 2u << 20}}}}, defaults.shadow_map_size,
         defaults.shadow_depth_bits, 0, 0, 2u << 20},
        {{{"render", {{"msaa_samples", -4}, {"software_band_bytes", 1000}}}}, defaults.shadow_map_size,
         defaults.shadow_depth_bits, 2, 0, 64u << 10},
    };
    for (const Case& c : cases) {
        settings.set_data(c.file);
        // Cleared after the data is set and before it is read, so the count covers this row's
        // conversion alone.
        log.clear();
        const RenderQuality q = render_quality_from(settings);
        EXPECT_EQ(q.msaa_samples, c.msaa_samples) << c.file;
        EXPECT_EQ(q.software_band_bytes, c.software_band_bytes) << c.file;
        EXPECT_EQ(q.shadow_map_size, c.shadow_map_size) << c.file;
        EXPECT_EQ(q.shadow_depth_bits, c.shadow_depth_bits) << c.file;
        EXPECT_EQ(log.count("settings: render."), c.warnings) << c.file;
    }
    // There is no fixture here to restore the static switch. The EXPECT checks above don't leave
    // the function on failure, so a failed row still reaches this line.
    Log::set_echo(true);
}

TEST(FogVisibility, EachModeFallsWithDistanceAsItsFormulaSays) {
    RenderEnvironment env;
    env.fog = true;
    struct Case {
        FogMode mode;
        float distance;
        float expected;
    };
    env.fog_start = 10.0f;
    env.fog_end = 30.0f;
    env.fog_density = 0.05f;
    // Linear fog falls from 1 at the start to 0 at the end and is clamped outside: at 20 it is (30
    // - 20) / (30 - 10) = 0.5. Exponential fog at 20 is exp(-0.05 * 20) = exp(-1). The squared
    // form gives the same there because 1 squared is 1, so the row at 10 tells them apart: 0.5
    // squared is 0.25, hence exp(-0.25).
    const Case cases[] = {
        {FogMode::linear, 5.0f, 1.0f},          {FogMode::linear, 20.0f, 0.5f},
        {FogMode::linear, 40.0f, 0.0f},         {FogMode::exponential, 0.0f, 1.0f},
        {FogMode::exponential, 20.0f, std::exp(-1.0f)}, {FogMode::exponential_squared, 20.0f, std::exp(-1.0f)},
        {FogMode::exponential_squared, 10.0f, std::exp(-0.25f)},
    };
    for (const Case& c : cases) {
        env.fog_mode = c.mode;
        EXPECT_NEAR(fog_visibility(env, c.distance), c.expected, 1e-5f) << to_string(c.mode) << " at " << c.distance;
    }
    env.fog = false;
    // The mode and density from the last row are still set and would leave practically nothing
    // visible at this distance, so the result of exactly 1 comes from the fog switch alone.
    EXPECT_EQ(fog_visibility(env, 1000.0f), 1.0f);
}

}  // namespace
