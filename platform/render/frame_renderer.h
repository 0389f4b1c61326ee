#pragma once
// Draws one frame of a world into a framebuffer of the current GL context: the sun's shadow map,
// the opaque scene from the active camera, the sky behind it and the UI layer on top. The game
// window's Renderer and the headless screenshot both draw through this, so a screenshot shows what
// the window would.
//
// GL objects for meshes and textures are made the first time one is drawn, kept by the data's id,
// made again when its version moves on, and let go once it has not been drawn for a while. A
// draw-only mesh's data is held in its GL buffers alone, and read back into the mesh, packed, when
// they are let go (at the latest when the renderer goes), so the renderer's context must be current
// then.

#include "platform/core/math.h"
#include "platform/render/gl_context.h"
#include "platform/render/packed_mesh.h"
#include "platform/render/render_settings.h"

#include "platform/render/gl_api.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ho {

class Camera;
class Light;
class Texture;
class UiCanvas;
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
    // Sent to GL for the meshes and textures the frame drew, where they were not up already.
    std::size_t uploaded_bytes = 0;
    // The sun's view and projection the shadow map was drawn with, and its texel size in metres.
    mat4 light_view_projection{1.0f};
    float shadow_texel = 0.0f;
};

class FrameRenderer {
public:
    // Frames a mesh or texture may go undrawn before its GL objects are let go.
    static constexpr int cache_keep_frames = 120;
    // Triangle corners drawn between flushes, under a software rasteriser.
    static constexpr long software_flush_corners = 3 * 8192;
    // Mesh data prepare_in_steps uploads between giving back pages.
    static constexpr std::size_t prepare_step = 4u << 20;
    // How long a flush waits at most for the batch before it; past that, drawing goes on regardless.
    static constexpr GLuint64 batch_wait_ns = 1'000'000'000;

    // Null, and the reason in `error`, when the shaders or the shadow map cannot be made.
    static std::unique_ptr<FrameRenderer> create(GlProfile profile, std::string* error,
                                                 const RenderQuality& quality = {});
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    void render(World& world, const RenderTarget& target);
    // The same frame as a picture `picture_height` rows tall, drawn into `band`, which is as wide
    // as the picture and holds some of its rows, a band of rows at a time; after each band is drawn
    // `band_drawn` is told which row of the picture, from the top, the band's top row is. What is
    // the same for every band, the shadow map and the UI, is made once. A multisampled picture
    // takes a fraction of the memory so.
    void render_in_bands(World& world, const RenderTarget& band, int picture_height,
                         const std::function<void(int top_row)>& band_drawn);
    // Uploads what a frame of `world` would draw now, ahead of the frame: about `budget` bytes of it
    // a call (a whole mesh at least), so the work can be spread out. True once all of it is up.
    bool prepare(World& world, std::size_t budget = std::numeric_limits<std::size_t>::max());
    // All of it, `step` bytes at a time, giving back the pages of the packed data let go of after
    // each, so the process never holds all of that data and all of its GL buffers at once.
    void prepare_in_steps(World& world, std::size_t step = prepare_step);
    const FrameStats& stats() const { return stats_; }
    // Leaving out what lies wholly outside the view and the shadow map's reach; on unless switched
    // off to measure what it saves.
    void set_culling(bool on) { culling_ = on; }
    bool culling() const { return culling_; }
    std::size_t cached_meshes() const { return meshes_.size(); }
    // All sent to GL for meshes and textures so far.
    std::size_t uploaded_bytes() const { return uploaded_bytes_; }
    // Triangle corners drawn between flushes; 0 where the GL is a GPU's and is never flushed mid-frame.
    long flush_corners() const { return flush_corners_; }
    bool software_rasteriser() const { return flush_corners_ > 0; }
    int shadow_map_size() const { return shadow_map_size_; }
    std::size_t cached_textures() const { return textures_.size(); }

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        std::size_t bytes = 0;  // in the buffers
        GLsizei element_count = 0;
        GLenum index_type = GL_NONE;  // none: the vertices in order
        bool face_normals = false;    // packed without normals: drawn with lit_faces_
        std::uint64_t version = 0;
        long last_used = 0;
        bool valid = false;
        vec3 bounds_min{0.0f};
        vec3 bounds_max{0.0f};
        // While this renderer holds a draw-only mesh's data: the claim, and the layout of the bytes
        // in the buffers (without the bytes), to read them back by.
        std::shared_ptr<Mesh::Hold> hold;
        PackedMesh layout;
    };
    struct GpuTexture {
        GLuint id = 0;
        std::uint64_t version = 0;
        long last_used = 0;
    };
    struct LitProgram {
        GLuint id = 0;
        GLint model, normal_matrix, view_projection, light_view_projection, normal_offset, texture_scale;
        GLint color, vertex_colors, texture, textured, rim_color, rim_power;
        GLint sun_direction, sun_color, ambient_sky, ambient_ground;
        GLint shadow_map, shadow_strength, shadow_texel;
        GLint camera_position, fog_mode, fog, fog_color, fog_strength, haze, haze_color;
    };
    struct DepthProgram {
        GLuint id = 0;
        GLint model, light_view_projection;
    };
    struct SkyProgram {
        GLuint id = 0;
        GLint inverse_view_projection, horizon, zenith, sun_direction, sun_color, sun_visible, sun_cosine, haze_on,
            haze_color, fog_cover, fog_color;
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
        vec3 rim_color;  // times its intensity
        float rim_power;
        float vertex_colors;
        bool receive_shadows;
        bool drawn;
        bool casts;
    };
    // The camera's and the sun's part in a frame, worked out once for all its passes. The shadow
    // map's view and texel stay identity and nothing when no shadow is drawn.
    struct FrameView {
        const Camera* camera = nullptr;
        const Light* sun = nullptr;
        mat4 view_projection{1.0f};
        vec3 to_sun{0.0f};
        vec3 sun_color{0.0f};
        mat4 light_view_projection{1.0f};
        float texel_world = 0.0f;
        float shadow_strength = 0.0f;
    };

    FrameRenderer() = default;
    bool init(GlProfile profile, const RenderQuality& quality, std::string* error);
    bool build_programs(GlProfile profile, std::string* error);
    void locate_uniforms();
    static void locate_lit_uniforms(LitProgram& lit);
    bool make_shadow_map(const RenderQuality& quality, std::string* error);
    void make_white_texture();
    void make_ui_buffers();
    GpuMesh* gpu_mesh(Mesh& mesh);
    void upload(GpuMesh& entry, const PackedMesh& data);
    // Reads a held mesh's data back into it and lets its GL objects go.
    void release(GpuMesh& entry);
    // Fills items_ with what the frame draws or casts a shadow with; whether anything casts.
    bool collect_items(World& world, const FrameView& view);
    // Fits the shadow map to the view, into `view`, and draws the casters into it.
    void draw_shadow_map(FrameView& view, const RenderEnvironment& env, float aspect);
    void set_lit_uniforms(const FrameView& view, const RenderEnvironment& env);
    // The lit scene; with `band_clip`, only what reaches into the band it is the clip space of.
    void draw_lit(const FrameView& view, const std::optional<mat4>& band_clip);
    void draw_sky(const FrameView& view, const RenderEnvironment& env);
    void draw(const GpuMesh& mesh);
    // Under a software rasteriser: hands the batch drawn so far on, once the one before it is done.
    void send_work_on();
    GLuint gpu_texture(const Texture& texture);
    void evict_unused();
    mat4 fit_shadow(const Camera& camera, float aspect, const quat& light_rotation, float shadow_distance,
                    float* texel_world) const;
    std::optional<UiCanvas> build_ui(World& world, int width, int height);
    void draw_ui(const UiCanvas& canvas, int width, int height);

    LitProgram lit_{};
    LitProgram lit_faces_{};  // for meshes packed without normals (PackedMesh::normals)
    DepthProgram depth_{};
    SkyProgram sky_{};
    UiProgram ui_{};
    int shadow_map_size_ = 0;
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
    long flush_corners_ = 0;
    long unflushed_corners_ = 0;
    GLsync flushed_ = nullptr;  // the last batch handed on
    std::size_t uploaded_bytes_ = 0;
    FrameStats stats_;
    bool culling_ = true;
    bool reported_gl_error_ = false;
    bool reported_held_elsewhere_ = false;
};

}  // namespace ho
