#pragma once
// Draws one frame of a world into a framebuffer of the current GL context: the sun's shadow map,
// the opaque scene from the active camera, the sky behind it and the UI layer on top. The game
// window's Renderer and the headless screenshot both draw through this, so a screenshot shows what
// the window would.
//
// GL objects for meshes and textures are made the first time one is drawn, kept by the data's id,
// made again when its version moves on, and let go once it has not been drawn for a while.

#include "platform/core/math.h"
#include "platform/render/gl_context.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ho {

class Camera;
class Mesh;
class Texture;
class World;

struct RenderTarget {
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
};

// What the last frame drew, for tests and the frame-time overlay.
struct FrameStats {
    const Camera* camera = nullptr;
    int drawn = 0;           // renderers in the main pass
    int shadow_casters = 0;  // renderers in the shadow map
    int culled = 0;          // renderers left out of the main pass, wholly outside the camera's view
    int shadow_culled = 0;   // casters left out of the shadow map: outside it, or shading nothing in view
    int draw_calls = 0;
    bool shadow_pass = false;
    bool sky = false;
    std::size_t ui_vertices = 0;
    // The sun's view and projection the shadow map was drawn with, and its texel size in metres.
    mat4 light_view_projection{1.0f};
    float shadow_texel = 0.0f;
};

class FrameRenderer {
public:
    static constexpr int shadow_map_size = 2048;
    // Frames a mesh or texture may go undrawn before its GL objects are let go.
    static constexpr int cache_keep_frames = 120;

    // Null, and the reason in `error`, when the shaders or the shadow map cannot be made.
    static std::unique_ptr<FrameRenderer> create(GlProfile profile, std::string* error);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    void render(World& world, const RenderTarget& target);
    const FrameStats& stats() const { return stats_; }
    // Leaving out what lies wholly outside the view and the shadow map's reach; on unless switched
    // off to measure what it saves.
    void set_culling(bool on) { culling_ = on; }
    bool culling() const { return culling_; }
    std::size_t cached_meshes() const { return meshes_.size(); }
    std::size_t cached_textures() const { return textures_.size(); }

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        GLsizei index_count = 0;
        std::uint64_t version = 0;
        long last_used = 0;
        bool valid = false;
        vec3 bounds_min{0.0f};
        vec3 bounds_max{0.0f};
    };
    struct GpuTexture {
        GLuint id = 0;
        std::uint64_t version = 0;
        long last_used = 0;
    };
    struct LitProgram {
        GLuint id = 0;
        GLint model, normal_matrix, view_projection, light_view_projection, normal_offset, texture_scale;
        GLint color, vertex_colors, texture, textured;
        GLint sun_direction, sun_color, ambient_sky, ambient_ground;
        GLint shadow_map, shadow_strength, shadow_texel;
        GLint camera_position, fog_mode, fog, fog_color;
    };
    struct DepthProgram {
        GLuint id = 0;
        GLint model, light_view_projection;
    };
    struct SkyProgram {
        GLuint id = 0;
        GLint inverse_view_projection, horizon, zenith, sun_direction, sun_color, sun_visible, sun_cosine, fog_on,
            fog_color;
    };
    struct UiProgram {
        GLuint id = 0;
        GLint projection;
    };
    struct DrawItem {
        GpuMesh* mesh;
        GLuint texture;
        mat4 model;
        glm::mat3 normal_matrix;
        vec4 color;
        vec2 texture_scale;
        float vertex_colors;
        bool receive_shadows;
        bool drawn;
        bool casts;
    };

    FrameRenderer() = default;
    bool init(GlProfile profile, std::string* error);
    GpuMesh* gpu_mesh(const Mesh& mesh);
    GLuint gpu_texture(const Texture& texture);
    void evict_unused();
    mat4 fit_shadow(const Camera& camera, float aspect, const quat& light_rotation, float shadow_distance,
                    float* texel_world) const;
    void draw_ui(World& world, const RenderTarget& target);

    LitProgram lit_{};
    DepthProgram depth_{};
    SkyProgram sky_{};
    UiProgram ui_{};
    GLuint shadow_texture_ = 0;
    GLuint shadow_framebuffer_ = 0;
    GLuint white_texture_ = 0;
    GLuint empty_vao_ = 0;
    GLuint ui_vao_ = 0;
    GLuint ui_vbo_ = 0;

    std::unordered_map<std::uint64_t, GpuMesh> meshes_;
    std::unordered_map<std::uint64_t, GpuTexture> textures_;
    std::vector<DrawItem> items_;
    long frame_ = 0;
    FrameStats stats_;
    bool culling_ = true;
    bool reported_gl_error_ = false;
};

}  // namespace ho
