// What a frame of the woodland costs under this machine's GL: about 200 trees (a trunk and a
// crown each), a ground grid and a sun with a 2048² shadow map, at 1280 × 720, offscreen.
//
// BM_Frame_Ours draws the world through the engine's FrameRenderer: finding the camera, the sun and
// every MeshRenderer, fitting the shadow, setting uniforms. BM_Frame_Bare issues the same draw
// calls with raw GL, the same shaders, vertex buffers and flushes and the same matrices, worked out
// once beforehand: the floor any renderer of this scene stands on. Both end with glFinish, so the
// software rasteriser's work counts, and both measure wall time. BM_Frame_Ours leaves out what is out
// of sight, as the game does; BM_Frame_OursOverBare switches that off so both draw the same, and
// alternates the two in small batches so that drift hits both alike; its `ratio` counter is ours /
// bare.
//
// BM_WideWood is the level at its full size: 800 trees over 240 × 240 m around a camera at the
// squirrel's height with a 110 m far clip, turned a full circle in 24 steps so its figures are a mean
// over every direction. Its argument switches the renderer's culling on (1) or off (0); its counters
// are the renderers drawn, and left out, per frame in each pass. BM_WideWoodCulledOverWhole
// alternates laps with culling on and off; its `ratio` counter is culled / whole.
//
// BM_WoodlandUpload is what a woodland the size of the level's sends to GL, and how long packing and
// sending it takes.
//
// HO_BENCH_PNG=/path/frame.png writes our frame once, to look at.

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/gl_context.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/packed_mesh.h"
#include "platform/render/render_components.h"
#include "platform/render/shaders.h"
#include "woodland/model_components.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace ho;
using namespace woodland;

constexpr int width = 1280;
constexpr int height = 720;

// One GL context and one framebuffer for the whole run.
struct Gl {
    std::unique_ptr<OffscreenGl> context;
    std::unique_ptr<OffscreenTarget> target;
};

Gl& gl() {
    static Gl* g = [] {
        auto* made = new Gl();
        std::string error;
        made->context = OffscreenGl::create(&error);
        if (!made->context) throw std::runtime_error("no offscreen GL: " + error);
        made->target = OffscreenTarget::create(width, height, 0, &error);
        if (!made->target) throw std::runtime_error(error);
        return made;
    }();
    return *g;
}

// A tree of one of three sizes at (x, z), scaled and turned by its transform, as the game places them.
void plant_tree(World& world, float x, float z, int kind, float scale, float turn, vec4 crown_color) {
    Object* tree = world.create_object("Tree");
    tree->transform().set_position({x, 0.0f, z});
    tree->transform().set_rotation(euler(0.0f, turn, 0.0f));
    tree->transform().set_local_scale(vec3(scale));
    Object* trunk = tree->create_child("Trunk");
    trunk->transform().set_local_position({0.0f, 0.5f + 0.25f * static_cast<float>(kind), 0.0f});
    auto* t = trunk->add_component<MeshRenderer>();
    t->mesh_name = "cylinder";
    t->size = {0.35f, 1.0f + 0.5f * static_cast<float>(kind), 0.35f};
    t->segments = 6;
    t->color = {0.45f, 0.32f, 0.22f, 1.0f};
    Object* crown = tree->create_child("Crown");
    crown->transform().set_local_position({0.0f, 2.2f + 0.6f * static_cast<float>(kind), 0.0f});
    auto* c = crown->add_component<MeshRenderer>();
    c->mesh_name = "cone";
    c->size = {1.8f, 2.4f + 0.6f * static_cast<float>(kind), 1.8f};
    c->segments = 7;
    c->color = crown_color;
}

struct Random {
    unsigned seed = 7;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    }
};

// A tree of `kind` at (x, z) with its size, turn and crown colour drawn from `random`.
void plant_varied_tree(World& world, Random& random, float x, float z, int kind) {
    const float scale = 0.8f + random() * 0.6f;
    const float turn = random() * 360.0f;
    const vec4 crown{0.30f + random() * 0.1f, 0.52f + random() * 0.1f, 0.28f, 1.0f};
    plant_tree(world, x, z, kind, scale, turn, crown);
}

void add_sky_and_ground(World& world, float ground_size, int ground_segments) {
    RenderSettings& settings = world.service<RenderSettings>();
    settings.fog = true;
    settings.fog_density = 0.02f;
    Object* sun = world.create_object("Sun");
    sun->transform().set_rotation(euler(50.0f, -30.0f, 0.0f));
    sun->add_component<Light>();
    auto* ground = world.create_object("Ground")->add_component<MeshRenderer>();
    ground->mesh = std::make_shared<Mesh>(mesh_builder::plane({ground_size, ground_size}, ground_segments));
    ground->color = {0.55f, 0.66f, 0.36f, 1.0f};
}

// The woodland: 200 trees in front of the camera.
struct Woodland {
    World world;
    Woodland() {
        Log::set_echo(false);
        world.create_empty_scene("woodland");
        Object* cam = world.create_object("Camera");
        cam->transform().set_position({0.0f, 3.0f, -8.0f});
        cam->transform().look_at({0.0f, 1.5f, 6.0f});
        cam->add_component<Camera>()->field_of_view = 55.0f;
        add_sky_and_ground(world, 200.0f, 40);

        Random random;
        int trees = 0;
        while (trees < 200) {
            const float x = (random() - 0.5f) * 80.0f;
            const float z = random() * 80.0f - 5.0f;
            if (std::abs(x) < 2.0f && z < 8.0f) continue;
            plant_varied_tree(world, random, x, z, trees % 3);
            ++trees;
        }
        world.run_frames(1);
    }
};

// The whole level: 800 trees all round a camera at the squirrel's height in the middle of the map.
struct WideWood {
    static constexpr int trees = 800;
    static constexpr float span = 240.0f;
    static constexpr int views = 24;
    World world;
    Object* camera = nullptr;
    WideWood() {
        Log::set_echo(false);
        world.create_empty_scene("wide wood");
        camera = world.create_object("Camera");
        auto* c = camera->add_component<Camera>();
        c->field_of_view = 55.0f;
        c->far_clip = 110.0f;
        look(0);
        add_sky_and_ground(world, span, 48);

        Random random;
        int planted = 0;
        while (planted < trees) {
            const float x = (random() - 0.5f) * span;
            const float z = (random() - 0.5f) * span;
            if (x * x + z * z < 9.0f) continue;
            plant_varied_tree(world, random, x, z, planted % 3);
            ++planted;
        }
        world.run_frames(1);
    }
    // The `view`th of `views` directions round the circle, looking a little down.
    void look(int view) {
        camera->transform().set_position({0.0f, 1.8f, 0.0f});
        camera->transform().set_rotation(euler(6.0f, 360.0f * static_cast<float>(view % views) / views, 0.0f));
    }
};

Woodland& woodland() {
    static Woodland* w = new Woodland();
    return *w;
}

WideWood& wide_wood() {
    static WideWood* w = new WideWood();
    return *w;
}

// ---- ours ----------------------------------------------------------------------------------------

FrameRenderer& ours() {
    static FrameRenderer* r = [] {
        gl();
        std::string error;
        auto made = FrameRenderer::create(gl().context->profile(), &error);
        if (!made) throw std::runtime_error(error);
        return made.release();
    }();
    return *r;
}

void our_frame() {
    ours().render(woodland().world, gl().target->target());
    glFinish();
}

// What a lap of the wide wood's views drew, summed.
struct Lap {
    double drawn = 0, culled = 0, shadow_casters = 0, shadow_culled = 0;
    void add(const FrameStats& s) {
        drawn += s.drawn;
        culled += s.culled;
        shadow_casters += s.shadow_casters;
        shadow_culled += s.shadow_culled;
    }
};

Lap wide_wood_lap(bool culling) {
    WideWood& wood = wide_wood();
    ours().set_culling(culling);
    Lap lap;
    for (int view = 0; view < WideWood::views; ++view) {
        wood.look(view);
        ours().render(wood.world, gl().target->target());
        glFinish();
        lap.add(ours().stats());
    }
    ours().set_culling(true);
    return lap;
}

// ---- bare GL: the same draws, nothing worked out per frame ----------------------------------------

struct BareDraw {
    GLuint vao;
    GLsizei count;
    GLenum index_type;
    mat4 model;
    glm::mat3 normal_matrix;
    vec4 color;
};

struct Bare {
    GLuint lit = 0, depth = 0, sky = 0;
    GLuint shadow_texture = 0, shadow_framebuffer = 0, white = 0, empty_vao = 0;
    std::vector<BareDraw> draws;
    mat4 view_projection, inverse_view_projection, light_view_projection;
    vec3 camera_position, to_sun, sun_color;
    float shadow_texel = 0.0f;

    struct {
        GLint model, normal_matrix, view_projection, light_view_projection, normal_offset, texture_scale, color,
            vertex_colors, textured, sun_direction, sun_color, ambient_sky, ambient_ground, shadow_strength,
            shadow_texel, camera_position, fog_mode, fog, fog_color, texture, shadow_map;
    } l{};
    GLint d_model = 0, d_light = 0;
    struct {
        GLint inverse_view_projection, horizon, zenith, sun_direction, sun_color, sun_visible, sun_cosine, fog_on, fog_color;
    } s{};

    Bare() {
        const GlProfile profile = gl().context->profile();
        std::string error;
        // Every mesh here is flat faces of one colour, which ours draws with this program too.
        lit = shaders::build_program(shaders::lit_vertex, shaders::lit_fragment, profile, &error, "#define FACE_NORMALS\n");
        depth = shaders::build_program(shaders::depth_vertex, shaders::depth_fragment, profile, &error);
        sky = shaders::build_program(shaders::sky_vertex, shaders::sky_fragment, profile, &error);
        if (!lit || !depth || !sky) throw std::runtime_error(error);
        auto at = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
        l = {at(lit, "u_model"), at(lit, "u_normal_matrix"), at(lit, "u_view_projection"),
             at(lit, "u_light_view_projection"), at(lit, "u_normal_offset"), at(lit, "u_texture_scale"),
             at(lit, "u_color"), at(lit, "u_vertex_colors"), at(lit, "u_textured"), at(lit, "u_sun_direction"),
             at(lit, "u_sun_color"), at(lit, "u_ambient_sky"), at(lit, "u_ambient_ground"),
             at(lit, "u_shadow_strength"), at(lit, "u_shadow_texel"), at(lit, "u_camera_position"),
             at(lit, "u_fog_mode"), at(lit, "u_fog"), at(lit, "u_fog_color"), at(lit, "u_texture"),
             at(lit, "u_shadow_map")};
        d_model = at(depth, "u_model");
        d_light = at(depth, "u_light_view_projection");
        s = {at(sky, "u_inverse_view_projection"), at(sky, "u_horizon"), at(sky, "u_zenith"),
             at(sky, "u_sun_direction"), at(sky, "u_sun_color"), at(sky, "u_sun_visible"), at(sky, "u_sun_cosine"),
             at(sky, "u_fog_on"), at(sky, "u_fog_color")};

        glGenTextures(1, &shadow_texture);
        glBindTexture(GL_TEXTURE_2D, shadow_texture);
        const bool deep = RenderQuality{}.shadow_depth_bits > 16;
        glTexImage2D(GL_TEXTURE_2D, 0, deep ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, ours().shadow_map_size(),
                     ours().shadow_map_size(), 0, GL_DEPTH_COMPONENT, deep ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadow_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::uint8_t white_pixel[4] = {255, 255, 255, 255};
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white_pixel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glGenVertexArrays(1, &empty_vao);

        // The same meshes, uploaded by hand, one vertex array per distinct mesh.
        World& world = woodland().world;
        std::map<const Mesh*, BareDraw> uploaded;
        for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>()) {
            const Mesh* mesh = r->resolved_mesh();
            auto [it, fresh] = uploaded.try_emplace(mesh);
            if (fresh) it->second = upload(*mesh);
            BareDraw d = it->second;
            d.model = r->transform().local_to_world();
            d.normal_matrix = glm::transpose(glm::inverse(glm::mat3(d.model)));
            d.color = r->color;
            draws.push_back(d);
        }
        std::sort(draws.begin(), draws.end(), [](const BareDraw& a, const BareDraw& b) { return a.vao < b.vao; });

        // The matrices our renderer worked out for this view, taken once.
        our_frame();
        const Camera* camera = Camera::active(world);
        const mat4 view = camera->view_matrix();
        view_projection = camera->projection_matrix(static_cast<float>(width) / height) * view;
        inverse_view_projection = glm::inverse(view_projection);
        light_view_projection = ours().stats().light_view_projection;
        shadow_texel = ours().stats().shadow_texel;
        camera_position = camera->transform().position();
        const Light* sun = Light::sun(world);
        to_sun = -glm::normalize(sun->direction());
        sun_color = vec3(sun->color) * sun->intensity;
    }

    // The bytes ours uploads, in the same vertex arrays.
    static BareDraw upload(const Mesh& mesh) {
        const PackedMesh packed = PackedMesh::pack(mesh);
        if (packed.normals) throw std::runtime_error("a mesh of the bench is not flat faces of one colour");
        GLuint vao = 0, vbo = 0, ibo = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.vertices.size()), packed.vertices.data(), GL_STATIC_DRAW);
        if (!packed.indices.empty()) {
            glGenBuffers(1, &ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.indices.size()), packed.indices.data(),
                         GL_STATIC_DRAW);
        }
        const auto stride = static_cast<GLsizei>(packed.vertex_size());
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(PackedMesh::position_offset));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(packed.color_offset()));
        if (packed.textured) {
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(packed.uv_offset()));
        }
        glBindVertexArray(0);
        const GLenum type = packed.index_type == PackedMesh::Indices::u16   ? GL_UNSIGNED_SHORT
                            : packed.index_type == PackedMesh::Indices::u32 ? GL_UNSIGNED_INT
                                                                            : GL_NONE;
        return {vao, static_cast<GLsizei>(packed.element_count), type, mat4(1.0f), glm::mat3(1.0f), vec4(1.0f)};
    }

    // Flushed as often as ours is, so that both keep the software rasteriser as busy.
    void draw(const BareDraw& d) {
        if (d.index_type == GL_NONE)
            glDrawArrays(GL_TRIANGLES, 0, d.count);
        else
            glDrawElements(GL_TRIANGLES, d.count, d.index_type, nullptr);
        if (ours().flush_corners() && (unflushed += d.count) >= ours().flush_corners()) {
            glFlush();
            unflushed = 0;
            // And, as ours does, the batch before last waited for.
            if (flushed) {
                glClientWaitSync(flushed, 0, FrameRenderer::batch_wait_ns);
                glDeleteSync(flushed);
            }
            flushed = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        }
    }
    long unflushed = 0;
    GLsync flushed = nullptr;

    void frame() {
        const RenderEnvironment& env = woodland().world.service<RenderSettings>().environment();
        const RenderTarget target = gl().target->target();
        // Shadow map.
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer);
        glViewport(0, 0, ours().shadow_map_size(), ours().shadow_map_size());
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depth);
        glUniformMatrix4fv(d_light, 1, GL_FALSE, glm::value_ptr(light_view_projection));
        GLuint bound = 0;
        for (const BareDraw& d : draws) {
            if (d.vao != bound) glBindVertexArray(bound = d.vao);
            glUniformMatrix4fv(d_model, 1, GL_FALSE, glm::value_ptr(d.model));
            draw(d);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        // Scene.
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, target.width, target.height);
        glClearColor(env.sky_horizon_color.r, env.sky_horizon_color.g, env.sky_horizon_color.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glUseProgram(lit);
        glUniform1i(l.texture, 0);
        glUniform1i(l.shadow_map, 1);
        glUniformMatrix4fv(l.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
        glUniformMatrix4fv(l.light_view_projection, 1, GL_FALSE, glm::value_ptr(light_view_projection));
        glUniform1f(l.normal_offset, shadow_texel * 1.5f);
        glUniform1f(l.shadow_texel, 1.0f / ours().shadow_map_size());
        glUniform3fv(l.sun_direction, 1, glm::value_ptr(to_sun));
        glUniform3fv(l.sun_color, 1, glm::value_ptr(sun_color));
        glUniform3f(l.ambient_sky, env.ambient_color.r, env.ambient_color.g, env.ambient_color.b);
        glUniform3f(l.ambient_ground, env.ambient_ground_color.r, env.ambient_ground_color.g, env.ambient_ground_color.b);
        glUniform3fv(l.camera_position, 1, glm::value_ptr(camera_position));
        glUniform1i(l.fog_mode, 3);
        glUniform3f(l.fog, env.fog_density, env.fog_start, env.fog_end);
        glUniform3f(l.fog_color, env.fog_color.r, env.fog_color.g, env.fog_color.b);
        glUniform1f(l.vertex_colors, 1.0f);
        glUniform1f(l.textured, 0.0f);
        glUniform2f(l.texture_scale, 1.0f, 1.0f);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow_texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, white);
        bound = 0;
        for (const BareDraw& d : draws) {
            if (d.vao != bound) glBindVertexArray(bound = d.vao);
            glUniformMatrix4fv(l.model, 1, GL_FALSE, glm::value_ptr(d.model));
            glUniformMatrix3fv(l.normal_matrix, 1, GL_FALSE, glm::value_ptr(d.normal_matrix));
            glUniform4fv(l.color, 1, glm::value_ptr(d.color));
            glUniform1f(l.shadow_strength, 0.75f);
            draw(d);
        }
        // Sky.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky);
        glUniformMatrix4fv(s.inverse_view_projection, 1, GL_FALSE, glm::value_ptr(inverse_view_projection));
        glUniform3f(s.horizon, env.sky_horizon_color.r, env.sky_horizon_color.g, env.sky_horizon_color.b);
        glUniform3f(s.zenith, env.sky_zenith_color.r, env.sky_zenith_color.g, env.sky_zenith_color.b);
        glUniform3fv(s.sun_direction, 1, glm::value_ptr(to_sun));
        glUniform3fv(s.sun_color, 1, glm::value_ptr(sun_color));
        glUniform1f(s.sun_visible, 1.0f);
        glUniform1f(s.sun_cosine, std::cos(glm::radians(env.sun_disc_size)));
        glUniform1f(s.fog_on, 1.0f);
        glUniform3f(s.fog_color, env.fog_color.r, env.fog_color.g, env.fog_color.b);
        glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glBindVertexArray(0);
        glFinish();
    }
};

Bare& bare() {
    static Bare* b = new Bare();
    return *b;
}

void BM_Frame_Ours(benchmark::State& state) {
    our_frame();
    if (const char* png = std::getenv("HO_BENCH_PNG")) {
        std::string error;
        if (!write_png(gl().target->read(), png, &error)) state.SkipWithError(error.c_str());
    }
    for (auto _ : state) our_frame();
    state.SetItemsProcessed(state.iterations());
    state.counters["draws"] = static_cast<double>(ours().stats().draw_calls);
}
BENCHMARK(BM_Frame_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame_Bare(benchmark::State& state) {
    bare().frame();
    for (auto _ : state) bare().frame();
    state.SetItemsProcessed(state.iterations());
    state.counters["draws"] = static_cast<double>(bare().draws.size() * 2 + 1);
}
BENCHMARK(BM_Frame_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame_OursOverBare(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    ours().set_culling(false);
    bare().frame();
    our_frame();
    clock::duration ours_total{}, bare_total{};
    for (auto _ : state) {
        auto t0 = clock::now();
        for (int i = 0; i < 3; ++i) our_frame();
        auto t1 = clock::now();
        for (int i = 0; i < 3; ++i) bare().frame();
        auto t2 = clock::now();
        ours_total += t1 - t0;
        bare_total += t2 - t1;
    }
    ours().set_culling(true);
    state.counters["ratio"] = std::chrono::duration<double>(ours_total).count() / std::chrono::duration<double>(bare_total).count();
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours_total).count() / (3.0 * static_cast<double>(state.iterations()));
    state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bare_total).count() / (3.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Frame_OursOverBare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_WideWood(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const bool culling = state.range(0) != 0;
    Lap lap = wide_wood_lap(culling);
    clock::duration total{};
    for (auto _ : state) {
        const auto start = clock::now();
        lap = wide_wood_lap(culling);
        total += clock::now() - start;
    }
    state.SetItemsProcessed(state.iterations() * WideWood::views);
    const double frames = WideWood::views;
    state.counters["frame_ms"] =
        std::chrono::duration<double, std::milli>(total).count() / (frames * static_cast<double>(state.iterations()));
    state.counters["drawn"] = lap.drawn / frames;
    state.counters["culled"] = lap.culled / frames;
    state.counters["casters"] = lap.shadow_casters / frames;
    state.counters["casters_culled"] = lap.shadow_culled / frames;
}
BENCHMARK(BM_WideWood)->ArgName("culling")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WideWoodCulledOverWhole(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    wide_wood_lap(true);
    wide_wood_lap(false);
    clock::duration culled_total{}, whole_total{};
    for (auto _ : state) {
        auto t0 = clock::now();
        wide_wood_lap(true);
        auto t1 = clock::now();
        wide_wood_lap(false);
        auto t2 = clock::now();
        culled_total += t1 - t0;
        whole_total += t2 - t1;
    }
    const double frames = static_cast<double>(state.iterations()) * WideWood::views;
    state.counters["ratio"] = std::chrono::duration<double>(culled_total).count() / std::chrono::duration<double>(whole_total).count();
    state.counters["culled_ms"] = std::chrono::duration<double, std::milli>(culled_total).count() / frames;
    state.counters["whole_ms"] = std::chrono::duration<double, std::milli>(whole_total).count() / frames;
}
BENCHMARK(BM_WideWoodCulledOverWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The level's woodland as the first frame uploads it: 240 m of land, about 200 trees, 300 bushes,
// 120 rocks and 12,000 clumps of grass, packed and sent to GL by a fresh renderer. Its counters are
// the megabytes sent, the megabytes the same meshes took in the vertex layout before the packed one
// (36 bytes a vertex and 4 an index), those of the meshes' arrays on the CPU side, and the bytes a
// triangle now costs in GL.
void BM_WoodlandUpload(benchmark::State& state) {
    Log::set_echo(false);
    World world;
    world.create_empty_scene("woodland");
    Object* root = world.create_object("Woodland");
    root->set_active(false);
    auto* g = root->add_component<WoodlandGenerator>();
    g->seed = 7;
    g->size = {240.0f, 240.0f};
    g->river_x = 64.0f;
    g->paths = {{96.0f, -12.0f}, {-56.0f, 88.0f}};
    g->trees = 200, g->bushes = 300, g->rocks = 120, g->logs = 20, g->grass = 12000, g->flowers = 3000;
    root->set_active(true);
    // Drawn from the arrays every time, as a first frame draws them.
    double before_mb = 0, arrays_mb = 0, triangles = 0;
    std::set<Mesh*> meshes;
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>())
        if (Mesh* m = r->resolved_mesh(); m && meshes.insert(m).second) {
            m->draw_only = false;
            before_mb += static_cast<double>(m->vertex_count() * 36 + m->indices.size() * 4);
            arrays_mb += static_cast<double>(m->positions.size() * sizeof(vec3) + m->normals.size() * sizeof(vec3) +
                                             m->colors.size() * sizeof(vec4) + m->uvs.size() * sizeof(vec2) +
                                             m->indices.size() * sizeof(std::uint32_t));
            triangles += static_cast<double>(m->triangle_count());
        }
    gl();
    std::size_t sent = 0;
    for (auto _ : state) {
        std::string error;
        auto renderer = FrameRenderer::create(gl().context->profile(), &error);
        if (!renderer) {
            state.SkipWithError(error.c_str());
            return;
        }
        renderer->prepare(world);
        glFinish();
        sent = renderer->uploaded_bytes();
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["sent_MB"] = static_cast<double>(sent) / mb;
    state.counters["before_MB"] = before_mb / mb;
    state.counters["arrays_MB"] = arrays_mb / mb;
    state.counters["bytes_per_triangle"] = static_cast<double>(sent) / triangles;
}
BENCHMARK(BM_WoodlandUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
