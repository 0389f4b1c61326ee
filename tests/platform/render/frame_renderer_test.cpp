// One FrameRenderer drawing frame after frame, as the game window's does: its GL caches follow
// the meshes and textures as they change and let go of the ones no longer drawn, and each frame's
// figures say what went into the shadow map and the scene.

#include "render_test_support.h"

#include "platform/render/frame_renderer.h"
#include "platform/render/mesh_builder.h"

using namespace ho;
using namespace render_test;

namespace {

class FrameRendererTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        std::string error;
        gl = OffscreenGl::create(&error);
        ASSERT_TRUE(gl) << error;
        renderer = FrameRenderer::create(gl->profile(), &error);
        ASSERT_TRUE(renderer) << error;
        target = OffscreenTarget::create(160, 90, 0, &error);
        ASSERT_TRUE(target) << error;
    }
    void TearDown() override {
        target.reset();
        renderer.reset();
        gl.reset();
        RenderTest::TearDown();
    }
    PixelImage frame() {
        renderer->render(world, target->target());
        return target->read();
    }

    std::unique_ptr<OffscreenGl> gl;
    std::unique_ptr<FrameRenderer> renderer;
    std::unique_ptr<OffscreenTarget> target;
};

TEST_F(FrameRendererTest, MeshesAndTexturesChangedInPlaceAreDrawnAsTheyAreNow) {
    auto mesh = std::make_shared<Mesh>(mesh_builder::box(vec3(1.0f), {0.85f, 0.12f, 0.1f, 1.0f}));
    Object* o = world.create_object("Changing");
    o->transform().set_position({0.0f, 0.5f, 0.0f});
    auto* r = o->add_component<MeshRenderer>();
    r->mesh = mesh;
    EXPECT_GT(find(frame(), reddish).count, 50);

    mesh->set_color({0.12f, 0.22f, 0.9f, 1.0f});
    PixelImage recoloured = frame();
    EXPECT_EQ(find(recoloured, reddish).count, 0) << "the old upload was drawn";
    EXPECT_GT(find(recoloured, bluish).count, 50);

    // The same for a texture: white first, then painted red.
    mesh->set_color(vec4(1.0f));
    r->texture = std::make_shared<Texture>(4, 4, vec4(1.0f));
    EXPECT_EQ(find(frame(), reddish).count, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) r->texture->set_pixel(x, y, {0.85f, 0.12f, 0.1f, 1.0f});
    r->texture->mark_changed();
    EXPECT_GT(find(frame(), reddish).count, 50);
}

TEST_F(FrameRendererTest, GlObjectsOfMeshesNoLongerDrawnAreLetGo) {
    Object* o = world.create_object("Passing");
    o->add_component<MeshRenderer>()->mesh = std::make_shared<Mesh>(mesh_builder::icosphere());
    frame();
    const std::size_t with_sphere = renderer->cached_meshes();
    EXPECT_EQ(with_sphere, 2u);  // ground and sphere
    o->set_active(false);
    for (int i = 0; i < FrameRenderer::cache_keep_frames + 61; ++i) renderer->render(world, target->target());
    EXPECT_EQ(renderer->cached_meshes(), 1u) << "only the ground is still drawn";
    o->set_active(true);
    frame();
    EXPECT_EQ(renderer->cached_meshes(), 2u);
}

TEST_F(FrameRendererTest, FiguresSayWhatWentIntoShadowAndScene) {
    add_box("Seen", {0.0f, 0.5f, 0.0f}, vec4(1.0f))->shadow_mode = ShadowMode::on;
    add_box("Shadow only", {1.0f, 0.5f, 0.0f}, vec4(1.0f))->shadow_mode = ShadowMode::shadows_only;
    add_box("No shadow", {-1.0f, 0.5f, 0.0f}, vec4(1.0f))->shadow_mode = ShadowMode::off;
    add_box("Disabled", {-2.0f, 0.5f, 0.0f}, vec4(1.0f))->set_enabled(false);
    frame();
    const FrameStats& s = renderer->stats();
    EXPECT_EQ(s.camera, camera);
    EXPECT_TRUE(s.shadow_pass);
    EXPECT_EQ(s.shadow_casters, 3);  // ground, seen, shadow only
    EXPECT_EQ(s.drawn, 3);           // ground, seen, no shadow
    EXPECT_TRUE(s.sky);
    EXPECT_EQ(s.draw_calls, s.shadow_casters + s.drawn + 1);

    sun->shadows = false;
    frame();
    EXPECT_FALSE(renderer->stats().shadow_pass);
    EXPECT_EQ(renderer->stats().shadow_casters, 0);
    sun->set_enabled(false);
    camera->clear = CameraClear::color;
    frame();
    EXPECT_FALSE(renderer->stats().shadow_pass);
    EXPECT_FALSE(renderer->stats().sky);
}

TEST_F(FrameRendererTest, BrokenMeshIsReportedOnceAndTheRestIsDrawn) {
    auto broken = std::make_shared<Mesh>(mesh_builder::box());
    broken->indices.push_back(9999);
    broken->indices.push_back(0);
    broken->indices.push_back(1);
    world.create_object("Broken")->add_component<MeshRenderer>()->mesh = broken;
    add_box("Fine", {0.0f, 0.5f, 0.0f}, {0.85f, 0.12f, 0.1f, 1.0f});
    PixelImage first = frame();
    frame();
    EXPECT_EQ(log.count("a mesh cannot be drawn"), 1u);
    EXPECT_GT(find(first, reddish).count, 50);
    EXPECT_EQ(renderer->stats().drawn, 2);
    // Mended, it is drawn from the next frame on.
    broken->indices.resize(broken->indices.size() - 3);
    broken->mark_changed();
    frame();
    EXPECT_EQ(renderer->stats().drawn, 3);
}

// Phones get GLES: the same shaders with only their version line changed must build and draw the
// same picture there. Mesa offers GLES through EGL on this machine, so the path is tried here.
TEST_F(FrameRendererTest, TheSameFrameDrawsOnGles) {
    std::string error;
    target.reset();
    renderer.reset();
    gl.reset();
    gl = OffscreenGl::create(&error, GlProfile::es);
    if (!gl) GTEST_SKIP() << "no GLES context on this machine: " << error;
    ASSERT_EQ(gl->profile(), GlProfile::es);
    ASSERT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("OpenGL ES"), std::string::npos);
    renderer = FrameRenderer::create(GlProfile::es, &error);
    ASSERT_TRUE(renderer) << error;
    target = OffscreenTarget::create(160, 90, 4, &error);
    ASSERT_TRUE(target) << error;
    add_box("Red box", {0.0f, 0.5f, 0.0f}, {0.85f, 0.12f, 0.1f, 1.0f});
    add_box("Caster", {0.0f, 2.0f, 0.4f}, vec4(1.0f), {2.5f, 0.3f, 2.5f})->shadow_mode = ShadowMode::shadows_only;
    world.service<RenderSettings>().fog = true;
    PixelImage image = frame();
    EXPECT_TRUE(renderer->stats().shadow_pass);
    EXPECT_TRUE(renderer->stats().sky);
    Region box = find(image, reddish);
    EXPECT_GT(box.count, 50);
    EXPECT_NEAR(box.mean_x, 0.5f, 0.06f);
    EXPECT_TRUE(greenish(mean_color(image, 0.0f, 0.9f, 1.0f, 1.0f)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
}

// The camera sits at (0, 2.2, -6) looking at the origin through 50° from top to bottom; the boxes
// are red, so any that reaches the picture shows.
TEST_F(FrameRendererTest, MainPassLeavesOutOnlyWhatIsWhollyOutsideTheView) {
    camera->far_clip = 40.0f;
    const vec4 red{0.85f, 0.12f, 0.1f, 1.0f};
    struct Case {
        const char* name;
        vec3 position;
        vec3 size;
        bool drawn;
    } cases[] = {
        {"in front", {0.0f, 0.5f, 0.0f}, vec3(1.0f), true},
        {"behind the camera", {0.0f, 0.5f, -12.0f}, vec3(1.0f), false},
        {"beyond the far clip", {0.0f, 0.5f, 45.0f}, vec3(1.0f), false},
        {"far off to the left", {-30.0f, 0.5f, 0.0f}, vec3(1.0f), false},
        {"high above the view", {0.0f, 30.0f, 0.0f}, vec3(1.0f), false},
        // Centres outside, a part inside.
        {"across the left edge", {-12.0f, 0.5f, 0.0f}, {20.0f, 1.0f, 1.0f}, true},
        {"from behind the camera into the view", {0.0f, 0.5f, -12.0f}, {1.0f, 1.0f, 20.0f}, true},
        {"across the far clip", {0.0f, 0.5f, 34.0f}, {1.0f, 1.0f, 4.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer* box = add_box(c.name, c.position, red, c.size);
        box->shadow_mode = ShadowMode::off;
        const int reddish_pixels = find(frame(), reddish).count;
        EXPECT_EQ(renderer->stats().drawn, c.drawn ? 2 : 1);
        EXPECT_EQ(renderer->stats().culled, c.drawn ? 0 : 1);
        if (c.drawn) {
            EXPECT_GT(reddish_pixels, 0) << "a kept box should show, or the case tests nothing";
        }
        box->object().set_active(false);
    }
}

// What the shadow map covers is a square round a sphere about the near part of the view; the sun
// shines along `-to_light`, so a caster up that way throws its shadow onto the middle of the picture.
TEST_F(FrameRendererTest, ShadowPassKeepsCastersWhoseShadowCanReachTheView) {
    const vec3 to_light = -safe_normalize(sun->direction());
    const vec3 across = safe_normalize(glm::cross(to_light, vec3_up));
    struct Case {
        const char* name;
        vec3 position;
        bool in_map_square;  // seen from the sun, within the map's sides
        bool cast;
    } cases[] = {
        {"in view", {0.0f, 0.5f, 0.0f}, true, true},
        // Behind and far above the camera, beyond the covered sphere on the sun's side.
        {"between the sun and the view", to_light * 80.0f, true, true},
        {"beyond the far side, under the ground", -to_light * 150.0f, true, false},
        {"off to the side of the map", across * 150.0f + to_light * 30.0f, false, false},
        {"behind the camera, its shadow behind it too", {0.0f, 0.5f, -20.0f}, true, false},
        {"past the far clip, its shadow further off", {0.0f, 0.5f, 28.0f}, true, false},
    };
    camera->far_clip = 30.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer* box = add_box(c.name, c.position, vec4(1.0f), {4.0f, 0.4f, 4.0f});
        frame();
        const FrameStats& s = renderer->stats();
        ASSERT_TRUE(s.shadow_pass);
        const vec4 seen_from_sun = s.light_view_projection * vec4(c.position, 1.0f);
        EXPECT_EQ(std::abs(seen_from_sun.x) < 1.0f && std::abs(seen_from_sun.y) < 1.0f, c.in_map_square)
            << "the case is not where it means to be";
        EXPECT_EQ(s.shadow_casters, c.cast ? 2 : 1);  // with the ground
        EXPECT_EQ(s.shadow_culled, c.cast ? 0 : 1);
        box->object().set_active(false);
    }

    // The kept caster behind the camera is not drawn in the scene, but its shadow is.
    ground->color = vec4(1.0f);
    const vec4 lit = mean_color(frame(), 0.4f, 0.6f, 0.6f, 0.8f);
    add_box("Overhead", to_light * 80.0f, vec4(1.0f), {6.0f, 0.4f, 6.0f});
    const vec4 shaded = mean_color(frame(), 0.4f, 0.6f, 0.6f, 0.8f);
    EXPECT_EQ(renderer->stats().culled, 1);
    EXPECT_LT(shaded.g, lit.g * 0.8f) << "lit " << text(lit) << ", under the caster " << text(shaded);
}

// Culling may only leave out work: with it on and off the same frame comes out, pixel for pixel,
// from a wood that lies all round the camera and past its far clip, near and far, turned and scaled.
TEST_F(FrameRendererTest, CullingChangesNothingThatShows) {
    std::string error;
    target = OffscreenTarget::create(320, 180, 0, &error);
    ASSERT_TRUE(target) << error;
    camera->far_clip = 30.0f;
    unsigned seed = 11;
    auto random = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 300; ++i) {
        const vec3 size{0.4f + random() * 2.0f, 0.5f + random() * 6.0f, 0.4f + random() * 2.0f};
        // Sunk a little, so no face lies in the ground's plane to fight it for depth.
        const vec3 at{(random() - 0.5f) * 80.0f, size.y * 0.5f - 0.1f, (random() - 0.5f) * 80.0f - 6.0f};
        MeshRenderer* r = add_box("Post", at, {0.3f + random() * 0.6f, 0.3f + random() * 0.6f, 0.3f, 1.0f});
        if (i % 2) {
            r->size = size;
        } else {
            r->transform().set_local_scale(size);
        }
        r->transform().set_rotation(euler(random() * 20.0f, random() * 360.0f, 0.0f));
        if (i % 7 == 0) r->shadow_mode = ShadowMode::shadows_only;
    }

    // Turned round a full circle, so boxes cross every side of the view and of the shadow map.
    int culled_in_view = 0, culled_in_shadow = 0;
    for (int heading = 0; heading < 360; heading += 45) {
        SCOPED_TRACE("heading " + std::to_string(heading));
        camera->transform().set_rotation(euler(16.0f, static_cast<float>(heading), 0.0f));
        renderer->set_culling(true);
        const PixelImage culled = frame();
        const FrameStats with = renderer->stats();
        renderer->set_culling(false);
        const PixelImage whole = frame();
        const FrameStats without = renderer->stats();

        culled_in_view += with.culled;
        culled_in_shadow += with.shadow_culled;
        EXPECT_EQ(with.drawn + with.culled, without.drawn);
        EXPECT_EQ(with.shadow_casters + with.shadow_culled, without.shadow_casters);
        EXPECT_EQ(without.culled + without.shadow_culled, 0);
        ASSERT_EQ(culled.rgba.size(), whole.rgba.size());
        int differing = 0;
        for (std::size_t i = 0; i < whole.rgba.size(); i += 4)
            if (!std::equal(&whole.rgba[i], &whole.rgba[i] + 4, &culled.rgba[i])) ++differing;
        EXPECT_EQ(differing, 0);
        if (differing) {
            write_png(culled, png_path("culled-" + std::to_string(heading)), &error);
            write_png(whole, png_path("whole-" + std::to_string(heading)), &error);
        }
    }
    // Or the comparison above shows nothing.
    EXPECT_GT(culled_in_view, 8 * 50);
    EXPECT_GT(culled_in_shadow, 8 * 20);
}

}  // namespace
