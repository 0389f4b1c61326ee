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

}  // namespace
