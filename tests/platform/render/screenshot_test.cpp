// Pictures of a small scene through the headless screenshot: what is drawn lands where the camera
// should see it, the right way round and up, and shadows, fog, the camera choice, materials and the
// UI layer show in the pixels.

#include "render_test_support.h"

#include "platform/render/mesh_builder.h"
#include "platform/render/ui_layer.h"
#include "platform/ui/image.h"

using namespace ho;
using namespace render_test;

namespace {

class ScreenshotTest : public RenderTest {};

constexpr vec4 red{0.85f, 0.12f, 0.10f, 1.0f};
constexpr vec4 blue{0.12f, 0.22f, 0.90f, 1.0f};

bool magenta(const vec4& c) { return c.r > 0.6f && c.b > 0.6f && c.g < 0.35f; }
float luminance(const vec4& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

TEST_F(ScreenshotTest, SkyAboveGroundAndTheBoxAtTheCentre) {
    add_box("Red box", {0.0f, 0.5f, 0.0f}, red);
    PixelImage image = shoot("scene");
    ASSERT_GT(image.width, 0);

    const vec4 top = mean_color(image, 0.0f, 0.0f, 1.0f, 0.08f);
    const vec4 bottom = mean_color(image, 0.0f, 0.9f, 1.0f, 1.0f);
    EXPECT_TRUE(greenish(bottom)) << "the ground belongs at the bottom; found " << text(bottom);
    EXPECT_FALSE(greenish(top)) << "the sky belongs at the top; found " << text(top);
    EXPECT_GT(glm::length(vec3(top - bottom)), 0.2f) << "the picture is all one colour";

    Region box = find(image, reddish);
    ASSERT_GT(box.count, 200) << "the red box is missing";
    EXPECT_NEAR(box.mean_x, 0.5f, 0.06f);
    EXPECT_NEAR(box.mean_y, 0.5f, 0.12f);
}

// The world is left-handed (+X right, +Y up, +Z forward): a camera looking along +Z has +X on its
// right. A mirrored view or an upside-down readback moves the box to the wrong side.
TEST_F(ScreenshotTest, WorldAxesLandOnTheMatchingSideOfThePicture) {
    struct Case {
        const char* name;
        vec3 position;
        bool (*where)(const Region&);
    };
    const Case cases[] = {
        {"plus_x_is_right", {2.2f, 0.5f, 0.0f}, [](const Region& r) { return r.mean_x > 0.62f; }},
        {"minus_x_is_left", {-2.2f, 0.5f, 0.0f}, [](const Region& r) { return r.mean_x < 0.38f; }},
        {"plus_y_is_up", {0.0f, 2.4f, 0.0f}, [](const Region& r) { return r.mean_y < 0.38f; }},
        {"nearer_is_bigger", {0.0f, 0.5f, -3.0f}, [](const Region& r) { return r.count > 3000; }},
    };
    MeshRenderer* box = add_box("Blue box", {0.0f, 0.5f, 0.0f}, blue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->transform().set_position(c.position);
        PixelImage image = shoot(c.name);
        Region r = find(image, bluish);
        ASSERT_GT(r.count, 50);
        EXPECT_TRUE(c.where(r)) << "blue at x " << r.mean_x << ", y " << r.mean_y << ", " << r.count << " pixels";
    }
}

TEST_F(ScreenshotTest, ShadowsOnlyRendererIsNotSeenButDarkensTheGround) {
    // A sun almost overhead puts the shadow right under the caster, where the camera looks.
    sun->transform().set_rotation(euler(80.0f, 10.0f, 0.0f));
    const vec4 caster_color{1.0f, 0.0f, 1.0f, 1.0f};
    const auto patch = [](const PixelImage& image) { return luminance(mean_color(image, 0.42f, 0.55f, 0.58f, 0.7f)); };
    PixelImage open_sky = shoot("no_caster");

    MeshRenderer* caster = add_box("Caster", {0.0f, 1.8f, 0.4f}, caster_color, {2.5f, 0.6f, 2.5f});
    caster->shadow_mode = ShadowMode::on;
    PixelImage seen = shoot("caster_on");
    EXPECT_GT(find(seen, magenta).count, 100) << "with shadow_mode on the caster shows";

    caster->shadow_mode = ShadowMode::shadows_only;
    PixelImage hidden = shoot("caster_shadows_only");
    EXPECT_EQ(find(hidden, magenta).count, 0) << "a shadows_only renderer must not be drawn";
    EXPECT_LT(patch(hidden), patch(open_sky) * 0.8f) << "its shadow must darken the ground below it";

    caster->shadow_mode = ShadowMode::off;
    PixelImage gone = shoot("caster_off");
    EXPECT_NEAR(patch(gone), patch(open_sky), 0.02f) << "with shadows off the ground is lit as without it";
}

TEST_F(ScreenshotTest, GroundThatTakesNoShadowStaysLit) {
    sun->transform().set_rotation(euler(80.0f, 10.0f, 0.0f));
    add_box("Caster", {0.0f, 2.0f, 0.4f}, red, {2.5f, 0.3f, 2.5f})->shadow_mode = ShadowMode::shadows_only;
    const auto patch = [](const PixelImage& image) { return luminance(mean_color(image, 0.42f, 0.55f, 0.58f, 0.7f)); };
    const float shaded = patch(shoot("receives"));
    ground->receive_shadows = false;
    const float lit = patch(shoot("receives_not"));
    EXPECT_GT(lit, shaded * 1.2f);
}

// Each fog mode mixes the ground toward the fog colour by the amount its formula gives for the
// distance of that ground, row by row of the picture.
TEST_F(ScreenshotTest, FogMixesTheGroundByItsModesFormula) {
    const vec4 fog_color{0.9f, 0.2f, 0.8f, 1.0f};
    const float aspect = 320.0f / 180.0f;
    // How far the ground is that a row of the picture shows (down its middle).
    const auto ground_distance = [&](float row) {
        const mat4 inverse = glm::inverse(camera->projection_matrix(aspect) * camera->view_matrix());
        const vec4 a = inverse * vec4(0.0f, 1.0f - 2.0f * row, -1.0f, 1.0f);
        const vec4 b = inverse * vec4(0.0f, 1.0f - 2.0f * row, 1.0f, 1.0f);
        const vec3 from = vec3(a) / a.w, to = vec3(b) / b.w;
        const vec3 hit = from + (to - from) * (from.y / (from.y - to.y));
        return glm::length(hit - camera->transform().position());
    };
    const float rows[] = {0.3f, 0.4f, 0.55f, 0.75f, 0.95f};
    const auto row_color = [](const PixelImage& i, float row) { return mean_color(i, 0.45f, row - 0.01f, 0.55f, row + 0.01f); };

    PixelImage clear = shoot("fog_off");
    struct Case {
        const char* name;
        FogMode mode;
        float density, start, end;
    };
    const Case cases[] = {
        {"linear", FogMode::linear, 0.0f, 3.0f, 30.0f},
        {"exponential", FogMode::exponential, 0.08f, 0.0f, 0.0f},
        {"exponential_squared", FogMode::exponential_squared, 0.08f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSettings& settings = world.service<RenderSettings>();
        settings.fog = true;
        settings.fog_color = fog_color;
        settings.fog_mode = c.mode;
        settings.fog_density = c.density;
        settings.fog_start = c.start;
        settings.fog_end = c.end;
        PixelImage fogged = shoot(std::string("fog_") + c.name);
        for (float row : rows) {
            // fogged = mix(fog, clear, visibility): the visibility is how far along that line it sits.
            const vec3 toward_clear = vec3(row_color(clear, row) - fog_color);
            const vec3 toward_fogged = vec3(row_color(fogged, row) - fog_color);
            const float measured = glm::dot(toward_fogged, toward_clear) / glm::dot(toward_clear, toward_clear);
            const float distance = ground_distance(row);
            EXPECT_NEAR(measured, fog_visibility(settings, distance), 0.05f) << "row " << row << ", " << distance << " m";
        }
    }
}

// The water's fog as the level authors it, on the 0-255 scale: a light blue that tints the view and
// leaves what stands in it plain to see. The sky's haze is its own and stays when the fog goes.
TEST_F(ScreenshotTest, WaterFogTintsTheViewAndTheHazeOutlastsIt) {
    add_box("Red box", {0.0f, 0.5f, 0.0f}, red);
    RenderSettings& settings = world.service<RenderSettings>();
    settings.haze = false;
    settings.fog = false;
    const auto far_ground = [](const PixelImage& i) { return mean_color(i, 0.0f, 0.52f, 1.0f, 0.56f); };
    const PixelImage clear = shoot("clear");

    settings.fog = true;
    settings.fog_color = {160.0f, 188.0f, 221.0f, 150.0f};
    settings.fog_mode = FogMode::exponential;
    settings.fog_density = 0.1f;
    const PixelImage water = shoot("water");
    const vec4 all = mean_color(water, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_LT(luminance(all), 0.85f) << "not a white-out: " << text(all);
    EXPECT_GT(find(water, reddish).count, 200) << "the box in the water is still seen";
    const vec4 tinted = far_ground(water), plain = far_ground(clear);
    EXPECT_GT(tinted.b - tinted.g, plain.b - plain.g + 0.05f) << "blue: " << text(tinted) << " against " << text(plain);
    EXPECT_GT(glm::length(vec3(tinted) - vec3(160.0f, 188.0f, 221.0f) / 255.0f), 0.05f)
        << "the fog covers at most its alpha's share";

    settings.haze = true;
    settings.haze_color = {0.9f, 0.2f, 0.8f, 1.0f};
    settings.haze_density = 0.05f;
    settings.fog = false;
    const vec4 hazy = far_ground(shoot("haze_after_water"));
    EXPECT_GT(hazy.r - hazy.g, plain.r - plain.g + 0.1f) << "the far ground goes toward the haze: " << text(hazy);
}

// Foliage marked hidden_from_inside is not drawn while the camera is in it or about to be: a box
// half a metre in front of the lens fills the picture unless it is so marked.
TEST_F(ScreenshotTest, FoliageRightInFrontOfTheCameraIsNotDrawnWhenMarkedSo) {
    const vec3 eye = camera->transform().position();
    MeshRenderer* leaves = add_box("Leaves", eye + camera->transform().forward() * 1.5f, {1.0f, 0.0f, 1.0f, 1.0f}, vec3(2.0f));
    EXPECT_GT(find(shoot("leaves_drawn"), magenta).count, 1000) << "unmarked, the box fills the view";
    leaves->hidden_from_inside = true;
    EXPECT_EQ(find(shoot("leaves_hidden"), magenta).count, 0);
}

// The enabled camera with the highest depth draws. The other camera looks straight up at a plain
// magenta clear, so the picture tells at once which camera drew it.
TEST_F(ScreenshotTest, TheEnabledCameraWithTheHighestDepthRenders) {
    add_box("Red box", {0.0f, 0.5f, 0.0f}, red);
    Object* other = world.create_object("Other camera");
    other->transform().set_position({0.0f, 50.0f, 0.0f});
    other->transform().set_rotation(euler(-90.0f, 0.0f, 0.0f));
    auto* second = other->add_component<Camera>();
    second->clear = CameraClear::color;
    second->clear_color = {1.0f, 0.0f, 1.0f, 1.0f};

    struct Case {
        const char* name;
        float depth;
        bool enabled;
        bool active;
        bool second_draws;
    };
    const Case cases[] = {
        {"higher_and_enabled", 5.0f, true, true, true},
        {"higher_but_disabled", 5.0f, false, true, false},
        {"higher_but_object_inactive", 5.0f, true, false, false},
        {"lower", -1.0f, true, true, false},
        {"equal_depth_first_wins", 0.0f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        second->depth = c.depth;
        second->set_enabled(c.enabled);
        other->set_active(c.active);
        PixelImage image = shoot(c.name);
        const int plain = find(image, magenta).count;
        const int box = find(image, reddish).count;
        if (c.second_draws) {
            EXPECT_EQ(plain, image.width * image.height);
        } else {
            EXPECT_EQ(plain, 0);
            EXPECT_GT(box, 200);
        }
    }
}

TEST_F(ScreenshotTest, NoCameraGivesABlackPicture) {
    camera->set_enabled(false);
    PixelImage image = shoot("no_camera");
    EXPECT_EQ(find(image, [](const vec4& c) { return c.r + c.g + c.b > 0.01f; }).count, 0);
}

TEST_F(ScreenshotTest, MaterialColourVertexColoursAndTexture) {
    // A plane filling the view, straight below a camera looking down.
    camera->transform().set_position({0.0f, 5.0f, 0.0f});
    camera->transform().set_rotation(euler(90.0f, 0.0f, 0.0f));
    sun->transform().set_rotation(euler(90.0f, 0.0f, 0.0f));
    ground->set_enabled(false);
    Object* o = world.create_object("Panel");
    auto* panel = o->add_component<MeshRenderer>();
    Mesh mesh = mesh_builder::plane({20.0f, 20.0f}, 1, vec4(0.9f, 0.1f, 0.1f, 1.0f));
    panel->mesh = std::make_shared<Mesh>(std::move(mesh));

    panel->vertex_colors = true;
    EXPECT_TRUE(reddish(mean_color(shoot("vertex_colors"), 0.3f, 0.3f, 0.7f, 0.7f)));

    panel->vertex_colors = false;
    panel->color = blue;
    EXPECT_TRUE(bluish(mean_color(shoot("material_color"), 0.3f, 0.3f, 0.7f, 0.7f)));

    panel->color = vec4(1.0f);
    panel->texture = texture_builder::checker(64, 2, vec4(0.05f, 0.05f, 0.05f, 1.0f), vec4(1.0f));
    panel->texture->pixelated = true;
    PixelImage checker = shoot("texture");
    const int dark = find(checker, [](const vec4& c) { return luminance(c) < 0.25f; }).count;
    const int bright = find(checker, [](const vec4& c) { return luminance(c) > 0.6f; }).count;
    const int all = checker.width * checker.height;
    EXPECT_GT(dark, all / 5);
    EXPECT_GT(bright, all / 5);
}

TEST_F(ScreenshotTest, UiPassesDrawOverTheSceneOnTheFittedCanvas) {
    auto& ui = world.service<UiLayer>();
    const vec4 paint{1.0f, 0.0f, 1.0f, 1.0f};
    ui.add([&](UiCanvas& canvas) { canvas.fill_rect({0.0f, 0.0f, 640.0f, 360.0f}, paint); });
    PixelImage image = shoot("ui_quarter");
    // The top-left quarter of the canvas, origin at the top.
    EXPECT_TRUE(magenta(image.at(10, 10)));
    EXPECT_TRUE(magenta(image.at(150, 80)));
    EXPECT_FALSE(magenta(image.at(170, 100)));
    EXPECT_FALSE(magenta(image.at(300, 170)));
}

TEST_F(ScreenshotTest, WiderPictureCentresTheCanvasAndImagesFill) {
    Object* bar = world.create_object("Bar");
    auto* image = bar->add_component<Image>();
    image->color = {1.0f, 0.0f, 1.0f, 1.0f};
    image->set_fill_amount(0.5f);
    world.service<UiLayer>().add([&](UiCanvas& canvas) { draw_image(canvas, *image, {0.0f, 0.0f, 1280.0f, 720.0f}); });
    // 360 × 180 holds the canvas at a quarter scale, 320 wide, with 20 pixels either side.
    PixelImage wide = shoot("ui_wide", 360, 180);
    EXPECT_FALSE(magenta(wide.at(10, 90)));
    EXPECT_TRUE(magenta(wide.at(25, 90)));
    EXPECT_TRUE(magenta(wide.at(175, 90)));
    EXPECT_FALSE(magenta(wide.at(185, 90))) << "half filled: the right half of the canvas stays clear";
    EXPECT_FALSE(magenta(wide.at(350, 90)));
}

// Each picture has a context of its own; the draw-only meshes' data, packed before the first and
// held by its GL buffers, is handed back as that context goes and is there for the next. The size
// is one drawn in bands.
TEST_F(ScreenshotTest, DrawOnlyMeshesAreInEveryPicture) {
    auto box = std::make_shared<Mesh>(mesh_builder::box(vec3(1.0f), red));
    box->draw_only = true;
    Object* o = world.create_object("Box");
    o->transform().set_position({0.0f, 0.5f, 0.0f});
    o->add_component<MeshRenderer>()->mesh = box;
    const PixelImage first = shoot("first", 1280, 720);
    EXPECT_FALSE(box->has_arrays());
    EXPECT_EQ(box->triangle_count(), 12u);
    const PixelImage second = shoot("second", 1280, 720);
    EXPECT_GT(find(first, reddish).count, 20000);
    EXPECT_TRUE(first.rgba == second.rgba) << "the second picture differs from the first";
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
}

TEST_F(ScreenshotTest, FailuresAreReportedNotThrown) {
    EXPECT_FALSE(render_screenshot(world, (folder / "no such folder" / "x.png").string(), 64, 64));
    EXPECT_TRUE(log.contains("screenshot not written"));
    log.clear();
    EXPECT_FALSE(render_screenshot(world, png_path("empty"), 0, 64));
    EXPECT_TRUE(log.contains("not taken"));
    EXPECT_FALSE(std::filesystem::exists(png_path("empty")));
}

}  // namespace
