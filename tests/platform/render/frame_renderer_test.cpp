// One FrameRenderer drawing frame after frame, as the game window's does: its GL caches follow
// the meshes and textures as they change and let go of the ones no longer drawn, draw-only meshes
// live in them and come back out, and each frame's figures say what went into the shadow map and
// the scene.

#include "render_test_support.h"

#include "platform/render/frame_renderer.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/packed_mesh.h"
#include "platform/render/ui_layer.h"

#include <algorithm>
#include <utility>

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

// How many pixels of two pictures of one size differ, and by how much at most in a channel.
struct Difference {
    int pixels = 0;
    int most = 0;
};
Difference compare(const PixelImage& a, const PixelImage& b) {
    Difference d;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4) {
        int here = 0;
        for (std::size_t k = 0; k < 3; ++k) here = std::max(here, std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])));
        d.pixels += here > 0 ? 1 : 0;
        d.most = std::max(d.most, here);
    }
    return d;
}

// Whether two pictures differ at a pixel, by a shade or more.
bool differs_at(const PixelImage& a, const PixelImage& b, int x, int y) {
    const vec4 d = glm::abs(a.at(x, y) - b.at(x, y));
    return std::max({d.r, d.g, d.b}) > 0.0f;
}

// Each face its own colour, as the woodland's are.
Mesh with_face_colors(Mesh m) {
    unsigned seed = 5;
    auto channel = [&] { return 0.2f + static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 24) / 400.0f; };
    m.colors.resize(m.positions.size());
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const vec4 c(channel(), channel(), channel(), 1.0f);
        for (std::size_t k = 0; k < 3; ++k) m.colors[m.indices[t + k]] = c;
    }
    return m;
}

// A draw-only red ball standing on the ground, shaded by a slab above it.
std::shared_ptr<Mesh> add_draw_only_ball(World& world) {
    auto ball = std::make_shared<Mesh>(mesh_builder::icosphere(1.6f, 2, {0.85f, 0.12f, 0.1f, 1.0f}));
    ball->draw_only = true;
    Object* o = world.create_object("Ball");
    o->transform().set_position({0.0f, 0.8f, 0.0f});
    o->add_component<MeshRenderer>()->mesh = ball;
    return ball;
}

// A renderer that keeps a draw-only mesh's data has it only in GL; whichever way it lets the GL
// objects go, the data comes back packed and the mesh is drawn as before.
TEST_F(FrameRendererTest, DrawOnlyMeshesLiveInGlAndComeBackWhenLetGo) {
    std::shared_ptr<Mesh> ball = add_draw_only_ball(world);
    const std::size_t triangles = ball->triangle_count();
    const Bounds bounds = ball->bounds();
    const PixelImage first = frame();
    ASSERT_GT(find(first, reddish).count, 200);
    EXPECT_FALSE(ball->has_arrays());
    EXPECT_TRUE(ball->positions.empty());
    EXPECT_EQ(ball->triangle_count(), triangles);
    EXPECT_EQ(ball->bounds().max, bounds.max);

    // Not drawn for a while, its GL objects go.
    Object* holder = world.find("Ball");
    ASSERT_TRUE(holder);
    holder->set_active(false);
    for (int i = 0; i < FrameRenderer::cache_keep_frames + 61; ++i) renderer->render(world, target->target());
    EXPECT_EQ(renderer->cached_meshes(), 1u);
    holder->set_active(true);
    EXPECT_EQ(compare(frame(), first).pixels, 0);

    // The renderer goes; another draws it.
    renderer.reset();
    std::string error;
    renderer = FrameRenderer::create(gl->profile(), &error);
    ASSERT_TRUE(renderer) << error;
    EXPECT_EQ(compare(frame(), first).pixels, 0);
    EXPECT_EQ(ball->triangle_count(), triangles);
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());

    // Changed, it is whatever its arrays now hold.
    *ball = mesh_builder::icosphere(1.6f, 2, {0.12f, 0.22f, 0.9f, 1.0f});
    ball->draw_only = true;
    const PixelImage changed = frame();
    EXPECT_EQ(find(changed, reddish).count, 0);
    EXPECT_GT(find(changed, bluish).count, 200);
}

// Two renderers at once (a window and a screenshot, say): the one that holds a draw-only mesh draws
// it, the other leaves it out, says so once, and draws it once the first lets it go.
TEST_F(FrameRendererTest, AMeshHeldByOneRendererWaitsForItInAnother) {
    add_draw_only_ball(world);
    std::string error;
    auto other = FrameRenderer::create(gl->profile(), &error);
    ASSERT_TRUE(other) << error;
    ASSERT_GT(find(frame(), reddish).count, 200);
    other->render(world, target->target());
    other->render(world, target->target());
    EXPECT_EQ(find(target->read(), reddish).count, 0);
    EXPECT_EQ(other->stats().drawn, 1) << "only the ground";
    EXPECT_EQ(log.count("held by another renderer"), 1u);

    renderer.reset();
    other->render(world, target->target());
    EXPECT_GT(find(target->read(), reddish).count, 200);
    EXPECT_EQ(other->stats().drawn, 2);
}

// A mesh whose faces are flat and of one colour each is drawn without normals, each face taking
// its plane's and its last corner's colour; the picture must be the one its own normals give, with
// the sun's shadow falling where it did.
TEST_F(FrameRendererTest, FlatFacesOfOneColourLookTheSameWithoutTheirNormals) {
    std::string error;
    target = OffscreenTarget::create(320, 180, 0, &error);
    ASSERT_TRUE(target) << error;
    ground->mesh = std::make_shared<Mesh>(with_face_colors(mesh_builder::plane({60.0f, 60.0f}, 12)));
    Object* o = world.create_object("Ball");
    o->transform().set_position({0.3f, 0.9f, 0.0f});
    o->transform().set_rotation(euler(10.0f, 35.0f, 0.0f));
    o->transform().set_local_scale({1.3f, 0.9f, 1.1f});
    auto* ball = o->add_component<MeshRenderer>();
    add_box("Slab", {0.6f, 2.6f, 0.3f}, vec4(1.0f), {1.5f, 0.2f, 1.5f})->shadow_mode = ShadowMode::shadows_only;

    const Mesh faces = with_face_colors(mesh_builder::icosphere(1.8f, 2));
    // The same, but one corner's colour off by a shade keeps the normals in: the other program.
    Mesh with_normals = faces;
    with_normals.colors[1].r += 1.0f / 255.0f;
    ASSERT_FALSE(PackedMesh::pack(faces).normals);
    ASSERT_TRUE(PackedMesh::pack(with_normals).normals);
    ball->mesh = std::make_shared<Mesh>(with_normals);
    const PixelImage own = frame();
    ball->mesh = std::make_shared<Mesh>(faces);
    const PixelImage planes = frame();
    const Difference d = compare(own, planes);
    // Normals in ten bits an axis against a plane's worked out per pixel: a shade here and there.
    EXPECT_LE(d.most, 3);
    EXPECT_LT(d.pixels, 320 * 180 / 50);
    if (d.most > 3) {
        write_png(own, png_path("own-normals"), &error);
        write_png(planes, png_path("planes"), &error);
    }
}

float luminance(const vec4& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A rim light brightens a ball where its surface turns away from the eye, the outline, and leaves
// the middle that faces the eye as it was, and everything around it: through both programs, with
// the mesh's own normals and with the faces' worked out per pixel. A light like the others, it is
// taken in by the surface's colour: a black ball shows none of it.
TEST_F(FrameRendererTest, ARimLightsTheOutlineAndLeavesTheMiddleAndTheGround) {
    constexpr int w = 160, h = 90;
    camera->transform().set_position({0.0f, 0.9f, -5.0f});
    camera->transform().look_at({0.0f, 0.9f, 0.0f});
    Object* o = world.create_object("Ball");
    o->transform().set_position({0.0f, 0.9f, 0.0f});
    auto* ball = o->add_component<MeshRenderer>();
    // Pale grey all over; the faces' own colours only choose the program.
    ball->vertex_colors = false;
    ball->color = {0.9f, 0.9f, 0.9f, 1.0f};
    const Mesh faces = with_face_colors(mesh_builder::icosphere(1.6f, 3));
    Mesh with_normals = faces;
    with_normals.colors[1].r += 1.0f / 255.0f;
    for (const Mesh* mesh : {&std::as_const(with_normals), &faces}) {
        SCOPED_TRACE(mesh == &faces ? "faces' normals" : "own normals");
        ball->mesh = std::make_shared<Mesh>(*mesh);
        ball->shadow_mode = ShadowMode::shadows_only;
        const PixelImage ground_only = frame();
        ball->shadow_mode = ShadowMode::on;
        ball->rim_intensity = 0.0f;
        const PixelImage plain = frame();
        ball->rim_color = {1.0f, 0.9f, 0.8f, 1.0f};
        ball->rim_intensity = 1.0f;
        const PixelImage rimmed = frame();
        ASSERT_EQ(plain.width, w);

        // The ball's pixels, and of them the middle and the outline (a pixel next to the ground).
        auto on_ball = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < h && differs_at(ground_only, plain, x, y);
        };
        double middle = 0.0, outline = 0.0;
        int middles = 0, outlines = 0, ground_changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float lift = luminance(rimmed.at(x, y)) - luminance(plain.at(x, y));
                if (!on_ball(x, y)) {
                    ground_changed += lift != 0.0f ? 1 : 0;
                    continue;
                }
                const bool edge = !on_ball(x - 1, y) || !on_ball(x + 1, y) || !on_ball(x, y - 1) || !on_ball(x, y + 1);
                const float from_middle = glm::length(vec2(x + 0.5f - w / 2.0f, y + 0.5f - h / 2.0f));
                if (edge) {
                    outline += lift;
                    ++outlines;
                } else if (from_middle < h * 0.08f) {
                    middle += lift;
                    ++middles;
                }
            }
        ASSERT_GT(outlines, 40);
        ASSERT_GT(middles, 4);
        EXPECT_GT(outline / outlines, 0.15) << "the outline is not lit";
        EXPECT_LT(middle / middles, 0.02) << "the middle is lit too";
        EXPECT_EQ(ground_changed, 0);
        if (HasFailure()) {
            std::string error;
            write_png(plain, png_path("plain"), &error);
            write_png(rimmed, png_path("rimmed"), &error);
        }

        ball->color = {0.0f, 0.0f, 0.0f, 1.0f};
        const PixelImage black_rimmed = frame();
        ball->rim_intensity = 0.0f;
        EXPECT_EQ(compare(black_rimmed, frame()).pixels, 0);
        ball->color = {0.9f, 0.9f, 0.9f, 1.0f};
    }
}

// A picture drawn a band of rows at a time is the one drawn in one go, UI and all.
TEST_F(FrameRendererTest, BandsMakeTheSamePictureAsOneGo) {
    std::string error;
    target = OffscreenTarget::create(200, 120, 4, &error);
    ASSERT_TRUE(target) << error;
    add_draw_only_ball(world);
    add_box("Slab", {0.6f, 2.6f, 0.3f}, vec4(1.0f), {1.5f, 0.2f, 1.5f})->shadow_mode = ShadowMode::shadows_only;
    add_box("Far", {-4.0f, 1.0f, 12.0f}, {0.12f, 0.22f, 0.9f, 1.0f}, vec3(2.0f));
    world.service<UiLayer>().add([](UiCanvas& canvas) { canvas.fill_rect({500.0f, 300.0f, 280.0f, 120.0f}, {1, 0, 1, 0.7f}); });
    const PixelImage whole = frame();
    const FrameStats one_go = renderer->stats();

    constexpr int rows = 32;  // 120 rows: bands from 0, 32, 64 and, overlapping, 88
    auto band = OffscreenTarget::create(200, rows, 4, &error);
    ASSERT_TRUE(band) << error;
    PixelImage banded = whole;
    std::vector<int> tops;
    renderer->render_in_bands(world, band->target(), 120, [&](int top) {
        tops.push_back(top);
        const PixelImage part = band->read();
        std::copy(part.rgba.begin(), part.rgba.end(), banded.rgba.begin() + top * 200 * 4);
    });
    EXPECT_EQ(tops, (std::vector<int>{0, 32, 64, 88}));
    EXPECT_EQ(renderer->stats().drawn, one_go.drawn);
    EXPECT_EQ(renderer->stats().shadow_casters, one_go.shadow_casters);
    const Difference d = compare(whole, banded);
    EXPECT_LE(d.most, 2);
    EXPECT_LT(d.pixels, 20);
    if (d.pixels >= 20) {
        write_png(whole, png_path("whole"), &error);
        write_png(banded, png_path("banded"), &error);
    }
}

// The shadow map's depth and size are the quality's. Its depth spans no more than a few hundred
// metres, so 16 bits of it draw the shadows 24 do; half the texels a side make each cover twice
// the ground.
TEST_F(FrameRendererTest, ShadowMapTakesItsDepthAndSizeFromTheQuality) {
    add_box("Post", {0.0f, 1.0f, 0.0f}, vec4(1.0f), {0.3f, 2.0f, 0.3f});
    add_box("Block", {1.2f, 0.4f, -0.8f}, vec4(1.0f), vec3(0.8f));
    std::string error;
    auto drawn_with = [&](int size, int depth_bits) {
        renderer = FrameRenderer::create(gl->profile(), &error, RenderQuality{.shadow_map_size = size, .shadow_depth_bits = depth_bits});
        EXPECT_TRUE(renderer) << error;
        if (!renderer) return PixelImage{};
        EXPECT_EQ(renderer->shadow_map_size(), size);
        return frame();
    };
    target = OffscreenTarget::create(320, 180, 0, &error);
    ASSERT_TRUE(target) << error;
    const PixelImage deep = drawn_with(2048, 24);
    const float texel = renderer->stats().shadow_texel;
    const PixelImage shallow = drawn_with(2048, 16);
    const Difference d = compare(deep, shallow);
    // A few texels along the shadows' edges round the other way.
    EXPECT_LE(d.most, 8);
    EXPECT_LT(d.pixels, 60);
    drawn_with(1024, 16);
    EXPECT_FLOAT_EQ(renderer->stats().shadow_texel, 2.0f * texel);
    sun->shadows = false;
    EXPECT_GT(compare(deep, frame()).pixels, 100) << "there were shadows to compare";
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
    if (d.pixels >= 60) {
        write_png(deep, png_path("shadow24"), &error);
        write_png(shallow, png_path("shadow16"), &error);
    }
}

// What a frame draws can be uploaded ahead of it, a step at a time; the frame then sends nothing.
TEST_F(FrameRendererTest, PrepareUploadsAheadInSteps) {
    for (int i = 0; i < 6; ++i)
        add_box("Box", {static_cast<float>(i) - 3.0f, 0.5f, 2.0f}, vec4(1.0f))->mesh =
            std::make_shared<Mesh>(mesh_builder::icosphere(0.8f, 2));
    int steps = 1;
    while (!renderer->prepare(world, 1)) ++steps;
    EXPECT_GE(steps, 7) << "a mesh a step";
    EXPECT_EQ(renderer->cached_meshes(), 7u);
    frame();
    EXPECT_EQ(renderer->stats().uploaded_bytes, 0u);
    EXPECT_EQ(renderer->stats().drawn, 7);

    std::string error;
    auto fresh = FrameRenderer::create(gl->profile(), &error);
    ASSERT_TRUE(fresh) << error;
    fresh->render(world, target->target());
    EXPECT_EQ(fresh->stats().uploaded_bytes,
              6 * PackedMesh::pack(mesh_builder::icosphere(0.8f, 2)).bytes() + PackedMesh::pack(*ground->mesh).bytes());
}

}  // namespace
