#include "platform/render/frame_renderer.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"
#include "platform/render/shaders.h"
#include "platform/render/texture.h"
#include "platform/render/ui_layer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace ho {
namespace {

GLenum gl_index_type(PackedMesh::Indices type) {
    switch (type) {
        case PackedMesh::Indices::u16: return GL_UNSIGNED_SHORT;
        case PackedMesh::Indices::u32: return GL_UNSIGNED_INT;
        case PackedMesh::Indices::none: break;
    }
    return GL_NONE;
}

// The bytes of a buffer of this context, or nothing when it cannot be read.
std::vector<std::uint8_t> read_buffer(GLuint buffer, std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    if (bytes == 0) return out;
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
#ifdef __EMSCRIPTEN__
    // WebGL maps no buffers; it copies a buffer's bytes out instead.
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes), out.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) out.clear();
#else
    const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (mapped) std::memcpy(out.data(), mapped, bytes);
    // Unmapping fails when the buffer's contents were lost meanwhile; the copy is worthless then.
    const bool read = mapped && glUnmapBuffer(GL_COPY_READ_BUFFER) == GL_TRUE;
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    if (!read) out.clear();
#endif
    return out;
}

const mat4 flip_z = glm::scale(mat4(1.0f), vec3(1.0f, 1.0f, -1.0f));

vec3 rgb(const vec4& c) { return vec3(c); }

// Whether a world point lies within `margin` of a mesh's bounds (`low` to `high`) as placed by
// `model`.
bool encloses(const mat4& model, const vec3& low, const vec3& high, const vec3& point, float margin) {
    const vec3 local = vec3(glm::inverse(model) * vec4(point, 1.0f));
    return glm::all(glm::greaterThanEqual(local, low - margin)) && glm::all(glm::lessThanEqual(local, high + margin));
}

// The sides of a clip volume a box lies wholly beyond, one bit each; none when some of it may be inside.
enum ClipSide : unsigned {
    beyond_left = 1u << 0,
    beyond_right = 1u << 1,
    beyond_bottom = 1u << 2,
    beyond_top = 1u << 3,
    beyond_near = 1u << 4,
    beyond_far = 1u << 5,
};

// `to_clip` takes the box's own space to clip space. Testing its eight corners there, rather than a
// box or sphere around it in the world, keeps a long turned trunk or a wide flat ground from being
// drawn far more often than it shows, and the half-space tests stay right for corners behind the eye,
// where w is negative. The small allowance is for the GPU rounding the same corner differently.
unsigned beyond_sides(const mat4& to_clip, const vec3& lo, const vec3& hi) {
    const vec4 origin = to_clip * vec4(lo, 1.0f);
    const vec4 along_x = to_clip[0] * (hi.x - lo.x);
    const vec4 along_y = to_clip[1] * (hi.y - lo.y);
    const vec4 along_z = to_clip[2] * (hi.z - lo.z);
    unsigned every = ~0u;
    for (int i = 0; i < 8 && every; ++i) {
        vec4 p = origin;
        if (i & 1) p += along_x;
        if (i & 2) p += along_y;
        if (i & 4) p += along_z;
        const float w = p.w + 1e-4f * std::abs(p.w);
        unsigned sides = 0;
        if (p.x < -w) sides |= beyond_left;
        if (p.x > w) sides |= beyond_right;
        if (p.y < -w) sides |= beyond_bottom;
        if (p.y > w) sides |= beyond_top;
        if (p.z < -w) sides |= beyond_near;
        if (p.z > w) sides |= beyond_far;
        every &= sides;
    }
    return every;
}

// The camera's view as six planes facing inwards, scaled so a point's sum against one is its
// distance from it.
std::array<vec4, 6> view_planes(const mat4& view_projection) {
    const mat4 rows = glm::transpose(view_projection);
    std::array<vec4, 6> planes = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                                  rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (vec4& plane : planes) plane /= std::max(glm::length(vec3(plane)), 1e-12f);
    return planes;
}

// Whether a box's shadow, the box swept on along the sun's rays (`travel`), stays more than `margin`
// outside one side of the view, so that no pixel in sight can take any of it. Only a side the rays
// do not cross inwards can tell: a caster behind the camera on the sun's side still shades the view.
bool shadow_misses_view(const std::array<vec4, 6>& planes, const vec3& travel, float margin, const mat4& model,
                        const vec3& lo, const vec3& hi) {
    const vec3 half = (hi - lo) * 0.5f;
    const vec3 centre = vec3(model * vec4((lo + hi) * 0.5f, 1.0f));
    const vec3 axis_x = vec3(model[0]) * half.x, axis_y = vec3(model[1]) * half.y, axis_z = vec3(model[2]) * half.z;
    for (const vec4& plane : planes) {
        const vec3 inwards(plane);
        if (glm::dot(inwards, travel) > 0.0f) continue;
        const float reach = std::abs(glm::dot(inwards, axis_x)) + std::abs(glm::dot(inwards, axis_y)) +
                            std::abs(glm::dot(inwards, axis_z));
        if (glm::dot(inwards, centre) + plane.w + reach < -margin) return true;
    }
    return false;
}

// The UI's colour times its texture: the font atlas for glyphs, a white texel for plain shapes.
const char* const ui_textured_vertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_projection;
out vec4 v_color;
out vec2 v_uv;
void main() {
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

const char* const ui_textured_fragment = R"(
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    o_color = v_color * texture(u_texture, v_uv);
}
)";

}  // namespace

std::unique_ptr<FrameRenderer> FrameRenderer::create(GlProfile profile, std::string* error, const RenderQuality& quality) {
    std::unique_ptr<FrameRenderer> renderer(new FrameRenderer());
    if (!renderer->init(profile, quality, error)) return nullptr;
    return renderer;
}

bool FrameRenderer::init(GlProfile profile, const RenderQuality& quality, std::string* error) {
    // A software rasteriser keeps the triangles of a pass in memory, several hundred bytes each,
    // until it is made to draw them: sending the work on every so many bounds that. A GPU has no
    // such cost, and a phone's tiling one may pay for a flush mid-frame with a whole pass over the
    // framebuffer, so only software is flushed.
    const auto* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view name = gl_renderer ? gl_renderer : "";
    for (std::string_view software : {"llvmpipe", "softpipe", "SwiftShader"})
        if (name.find(software) != std::string_view::npos) flush_corners_ = software_flush_corners;

    std::string why;
    lit_.id = shaders::build_program(shaders::lit_vertex, shaders::lit_fragment, profile, &why);
    if (lit_.id)
        lit_faces_.id = shaders::build_program(shaders::lit_vertex, shaders::lit_fragment, profile, &why,
                                               "#define FACE_NORMALS\n");
    if (!lit_.id || !lit_faces_.id) {
        if (error) *error = "lit shader, " + why;
        return false;
    }
    depth_.id = shaders::build_program(shaders::depth_vertex, shaders::depth_fragment, profile, &why);
    sky_.id = shaders::build_program(shaders::sky_vertex, shaders::sky_fragment, profile, &why);
    ui_.id = shaders::build_program(ui_textured_vertex, ui_textured_fragment, profile, &why);
    if (!depth_.id || !sky_.id || !ui_.id) {
        if (error) *error = "shader, " + why;
        return false;
    }

    auto at = [](GLuint program, const char* name) { return glGetUniformLocation(program, name); };
    for (LitProgram* lit : {&lit_, &lit_faces_}) {
        const GLuint p = lit->id;
        lit->model = at(p, "u_model");
        lit->normal_matrix = at(p, "u_normal_matrix");
        lit->view_projection = at(p, "u_view_projection");
        lit->light_view_projection = at(p, "u_light_view_projection");
        lit->normal_offset = at(p, "u_normal_offset");
        lit->texture_scale = at(p, "u_texture_scale");
        lit->color = at(p, "u_color");
        lit->vertex_colors = at(p, "u_vertex_colors");
        lit->texture = at(p, "u_texture");
        lit->textured = at(p, "u_textured");
        lit->sun_direction = at(p, "u_sun_direction");
        lit->sun_color = at(p, "u_sun_color");
        lit->ambient_sky = at(p, "u_ambient_sky");
        lit->ambient_ground = at(p, "u_ambient_ground");
        lit->shadow_map = at(p, "u_shadow_map");
        lit->shadow_strength = at(p, "u_shadow_strength");
        lit->shadow_texel = at(p, "u_shadow_texel");
        lit->camera_position = at(p, "u_camera_position");
        lit->fog_mode = at(p, "u_fog_mode");
        lit->fog = at(p, "u_fog");
        lit->fog_color = at(p, "u_fog_color");
        lit->fog_strength = at(p, "u_fog_strength");
        lit->haze = at(p, "u_haze");
        lit->haze_color = at(p, "u_haze_color");
        glUseProgram(p);
        glUniform1i(lit->texture, 0);
        glUniform1i(lit->shadow_map, 1);
    }
    glUseProgram(0);
    GLuint p = 0;
    depth_.model = at(depth_.id, "u_model");
    depth_.light_view_projection = at(depth_.id, "u_light_view_projection");
    p = sky_.id;
    sky_.inverse_view_projection = at(p, "u_inverse_view_projection");
    sky_.horizon = at(p, "u_horizon");
    sky_.zenith = at(p, "u_zenith");
    sky_.sun_direction = at(p, "u_sun_direction");
    sky_.sun_color = at(p, "u_sun_color");
    sky_.sun_visible = at(p, "u_sun_visible");
    sky_.sun_cosine = at(p, "u_sun_cosine");
    sky_.haze_on = at(p, "u_haze_on");
    sky_.haze_color = at(p, "u_haze_color");
    sky_.fog_cover = at(p, "u_fog_cover");
    sky_.fog_color = at(p, "u_fog_color");
    ui_.projection = at(ui_.id, "u_projection");
    glUseProgram(ui_.id);
    glUniform1i(at(ui_.id, "u_texture"), 0);
    glUseProgram(0);

    if (!make_shadow_map(quality, error)) return false;

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenVertexArrays(1, &empty_vao_);
    glGenVertexArrays(1, &ui_vao_);
    glGenBuffers(1, &ui_vbo_);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    glEnableVertexAttribArray(shaders::attribute_position);
    glVertexAttribPointer(shaders::attribute_position, 2, GL_FLOAT, GL_FALSE, sizeof(UiCanvas::Vertex),
                          reinterpret_cast<const void*>(offsetof(UiCanvas::Vertex, position)));
    glEnableVertexAttribArray(shaders::attribute_color);
    glVertexAttribPointer(shaders::attribute_color, 4, GL_FLOAT, GL_FALSE, sizeof(UiCanvas::Vertex),
                          reinterpret_cast<const void*>(offsetof(UiCanvas::Vertex, color)));
    glEnableVertexAttribArray(shaders::attribute_uv);
    glVertexAttribPointer(shaders::attribute_uv, 2, GL_FLOAT, GL_FALSE, sizeof(UiCanvas::Vertex),
                          reinterpret_cast<const void*>(offsetof(UiCanvas::Vertex, uv)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool FrameRenderer::make_shadow_map(const RenderQuality& quality, std::string* error) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    shadow_map_size_ = std::clamp(quality.shadow_map_size, 16, std::max(static_cast<int>(most), 16));
    const bool deep = quality.shadow_depth_bits > 16;
    // The sun's depth, compared in the sampler so filtering gives soft edges for free.
    glGenTextures(1, &shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, deep ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, shadow_map_size_, shadow_map_size_,
                 0, GL_DEPTH_COMPONENT, deep ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the shadow map's framebuffer is incomplete";
        return false;
    }
    return true;
}

FrameRenderer::~FrameRenderer() {
    if (flushed_) glDeleteSync(flushed_);
    // The rest goes first, so that the meshes' data read back out of GL can take its place; and the
    // biggest meshes first, so that each can take the place of the one let go just before it.
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    for (GLuint program : {lit_.id, lit_faces_.id, depth_.id, sky_.id, ui_.id})
        if (program) glDeleteProgram(program);
    glDeleteTextures(1, &shadow_texture_);
    glDeleteTextures(1, &white_texture_);
    glDeleteFramebuffers(1, &shadow_framebuffer_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &ui_vao_);
    glDeleteBuffers(1, &ui_vbo_);
    std::vector<GpuMesh*> by_size;
    by_size.reserve(meshes_.size());
    for (auto& [id, m] : meshes_) by_size.push_back(&m);
    std::sort(by_size.begin(), by_size.end(), [](const GpuMesh* a, const GpuMesh* b) { return a->bytes > b->bytes; });
    for (GpuMesh* m : by_size) release(*m);
}

FrameRenderer::GpuMesh* FrameRenderer::gpu_mesh(Mesh& mesh) {
    GpuMesh& entry = meshes_[mesh.id()];
    entry.last_used = frame_;
    if (entry.version == mesh.version()) return entry.valid ? &entry : nullptr;
    // A hold on an older version was dropped by the mesh when it changed.
    entry.hold.reset();
    entry.valid = false;

    PackedMesh packed_here;
    std::shared_ptr<const PackedMesh> packed_before;
    const PackedMesh* data = nullptr;
    if (mesh.has_arrays()) {
        if (std::string problem = mesh.problem(); !problem.empty()) {
            entry.version = mesh.version();
            log_error("a mesh cannot be drawn: {}", problem);
            return nullptr;
        }
        packed_here = PackedMesh::pack(mesh);
        data = &packed_here;
    } else if (mesh.packed_) {
        packed_before = mesh.packed_;
        data = packed_before.get();
    } else {
        // The version is left as it was, so the mesh is drawn once the other renderer hands it back.
        if (!reported_held_elsewhere_)
            log_error("a draw-only mesh is held by another renderer; it is drawn once that renderer lets it go");
        reported_held_elsewhere_ = true;
        return nullptr;
    }
    entry.version = mesh.version();
    if (data->empty()) return nullptr;

    upload(entry, *data);
    if (mesh.draw_only) {
        entry.hold = std::make_shared<Mesh::Hold>();
        entry.layout = data->layout();
        mesh.hand_to(entry.hold, *data);
    }
    entry.valid = true;
    return &entry;
}

void FrameRenderer::upload(GpuMesh& entry, const PackedMesh& data) {
    if (!entry.vao) {
        glGenVertexArrays(1, &entry.vao);
        glGenBuffers(1, &entry.vbo);
    }
    glBindVertexArray(entry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size()), data.vertices.data(), GL_STATIC_DRAW);
    if (data.index_type != PackedMesh::Indices::none) {
        if (!entry.ibo) glGenBuffers(1, &entry.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size()), data.indices.data(),
                     GL_STATIC_DRAW);
    } else if (entry.ibo) {
        // Deleting it also unbinds it from the vertex array bound now.
        glDeleteBuffers(1, &entry.ibo);
        entry.ibo = 0;
    }
    const auto stride = static_cast<GLsizei>(data.vertex_size());
    auto attribute = [stride](GLuint location, bool there, GLint count, GLenum type, GLboolean normalized,
                              std::size_t offset) {
        if (!there) {
            // The shader then reads the attribute's current value, which nothing here moves from its
            // starting (0, 0, 0, 1): texture coordinates (0, 0); the normal goes unused.
            glDisableVertexAttribArray(location);
            return;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, type, normalized, stride, reinterpret_cast<const void*>(offset));
    };
    attribute(shaders::attribute_position, true, 3, GL_FLOAT, GL_FALSE, PackedMesh::position_offset);
    attribute(shaders::attribute_normal, data.normals, 4, GL_INT_2_10_10_10_REV, GL_TRUE, PackedMesh::normal_offset);
    attribute(shaders::attribute_color, true, 4, GL_UNSIGNED_BYTE, GL_TRUE, data.color_offset());
    attribute(shaders::attribute_uv, data.textured, 2, GL_FLOAT, GL_FALSE, data.uv_offset());
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    entry.bytes = data.bytes();
    uploaded_bytes_ += data.bytes();
    stats_.uploaded_bytes += data.bytes();
    entry.element_count = static_cast<GLsizei>(data.element_count);
    entry.index_type = gl_index_type(data.index_type);
    entry.face_normals = !data.normals;
    entry.bounds_min = data.bounds.min;
    entry.bounds_max = data.bounds.max;
}

void FrameRenderer::release(GpuMesh& entry) {
    if (Mesh* mesh = entry.hold ? entry.hold->mesh : nullptr) {
        auto data = std::make_shared<PackedMesh>(entry.layout);
        data->vertices = read_buffer(entry.vbo, data->vertex_count * data->vertex_size());
        data->indices = read_buffer(entry.ibo, data->element_count * data->index_size());
        const bool read = data->vertices.size() == data->vertex_count * data->vertex_size() &&
                          data->indices.size() == data->element_count * data->index_size();
        if (!read) log_error("a draw-only mesh's data could not be read back from GL; it is lost");
        mesh->hand_back(read ? std::move(data) : nullptr);
    }
    entry.hold.reset();
    glDeleteVertexArrays(1, &entry.vao);
    glDeleteBuffers(1, &entry.vbo);
    if (entry.ibo) glDeleteBuffers(1, &entry.ibo);
    entry.vao = entry.vbo = entry.ibo = 0;
}

void FrameRenderer::draw(const GpuMesh& mesh) {
    if (mesh.index_type == GL_NONE)
        glDrawArrays(GL_TRIANGLES, 0, mesh.element_count);
    else
        glDrawElements(GL_TRIANGLES, mesh.element_count, mesh.index_type, nullptr);
    if (flush_corners_ && (unflushed_corners_ += mesh.element_count) >= flush_corners_) send_work_on();
}

void FrameRenderer::send_work_on() {
    glFlush();
    unflushed_corners_ = 0;
    // Each flushed batch waits in the rasteriser's queue with all its triangles until its threads
    // get to it, and the queue grows for as long as they are behind: by tens of megabytes in a
    // frame of the level. Waiting for the batch before last keeps one drawn while the next is made.
    if (flushed_) {
        glClientWaitSync(flushed_, 0, batch_wait_ns);
        glDeleteSync(flushed_);
    }
    flushed_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

GLuint FrameRenderer::gpu_texture(const Texture& texture) {
    GpuTexture& entry = textures_[texture.id()];
    entry.last_used = frame_;
    if (entry.version == texture.version()) return entry.id;
    entry.version = texture.version();
    if (!entry.id) glGenTextures(1, &entry.id);
    // Texture rows run from the top; GL's from the bottom, where texture coordinate v = 0 is.
    const auto w = static_cast<std::size_t>(texture.width());
    const auto h = static_cast<std::size_t>(texture.height());
    std::vector<std::uint8_t> rows(texture.pixels().size());
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(&texture.pixels()[(h - 1 - y) * w * 4], w * 4, &rows[y * w * 4]);
    glBindTexture(GL_TEXTURE_2D, entry.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    uploaded_bytes_ += rows.size();
    stats_.uploaded_bytes += rows.size();
    const GLint wrap = texture.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (texture.pixelated) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return entry.id;
}

void FrameRenderer::evict_unused() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.last_used > cache_keep_frames) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.last_used > cache_keep_frames) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

mat4 FrameRenderer::fit_shadow(const Camera& camera, float aspect, const quat& light_rotation, float shadow_distance,
                               float* texel_world) const {
    // The part of the camera's view the shadow covers, bounded by a sphere: its size does not change
    // as the camera turns, so shadow edges do not crawl.
    const Transform& t = camera.transform();
    const float near_plane = std::max(camera.near_clip, 1e-3f);
    const float far_plane = std::clamp(shadow_distance, near_plane + 0.1f, std::max(camera.far_clip, near_plane + 0.1f));
    const float tan_half = std::tan(glm::radians(std::clamp(camera.field_of_view, 1.0f, 179.0f)) * 0.5f);
    std::array<vec3, 8> corners;
    int k = 0;
    for (float d : {near_plane, far_plane})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                corners[static_cast<std::size_t>(k++)] =
                    t.position() + t.rotation() * vec3(sx * d * tan_half * aspect, sy * d * tan_half, d);
    vec3 center(0.0f);
    for (const vec3& c : corners) center += c / 8.0f;
    float radius = 0.0f;
    for (const vec3& c : corners) radius = std::max(radius, glm::length(c - center));
    radius = std::ceil(radius);

    const mat4 light_view = flip_z * glm::inverse(glm::mat4_cast(light_rotation));
    vec3 c = vec3(light_view * vec4(center, 1.0f));
    // Moving the box a whole texel at a time keeps edges still as the camera walks.
    const float texel = 2.0f * radius / static_cast<float>(shadow_map_size_);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    *texel_world = texel;

    // Depth runs along the light; casters between the sun and the covered sphere must be in it too.
    float nearest = -c.z - radius;
    const float farthest = -c.z + radius;
    for (const DrawItem& item : items_) {
        if (!item.casts) continue;
        for (int i = 0; i < 8; ++i) {
            vec3 corner((i & 1) ? item.mesh->bounds_max.x : item.mesh->bounds_min.x,
                        (i & 2) ? item.mesh->bounds_max.y : item.mesh->bounds_min.y,
                        (i & 4) ? item.mesh->bounds_max.z : item.mesh->bounds_min.z);
            vec3 in_light = vec3(light_view * (item.model * vec4(corner, 1.0f)));
            if (std::abs(in_light.x - c.x) > radius + 1.0f || std::abs(in_light.y - c.y) > radius + 1.0f) continue;
            nearest = std::min(nearest, -in_light.z);
        }
    }
    nearest = std::max(nearest, farthest - 4.0f * radius - 200.0f) - 1.0f;
    const mat4 projection = glm::orthoRH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, nearest, farthest + 1.0f);
    return projection * light_view;
}

bool FrameRenderer::prepare(World& world, std::size_t budget) {
    const std::size_t before = uploaded_bytes_;
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>()) {
        if (uploaded_bytes_ - before >= budget) return false;
        if (!r->enabled()) continue;
        if (Mesh* mesh = r->resolved_mesh()) gpu_mesh(*mesh);
        if (const Texture* texture = r->resolved_texture()) gpu_texture(*texture);
    }
    return true;
}

void FrameRenderer::prepare_in_steps(World& world, std::size_t step) {
    for (bool done = false; !done;) {
        const std::size_t before = uploaded_bytes_;
        done = prepare(world, step);
        // Not for a creature's few kilobytes: going through the heap would cost more than it gives.
        if (uploaded_bytes_ - before >= step / 4) give_back_free_pages();
    }
}

void FrameRenderer::render(World& world, const RenderTarget& target) { render_in_bands(world, target, target.height, {}); }

void FrameRenderer::render_in_bands(World& world, const RenderTarget& band, int picture_height,
                                    const std::function<void(int top_row)>& band_drawn) {
    ++frame_;
    stats_ = {};
    const RenderEnvironment& env = world.service<RenderSettings>().environment();
    Camera* camera = Camera::active(world);
    Light* sun = Light::sun(world);
    stats_.camera = camera;

    const int width = band.width;
    const int rows = band.height;
    const int height = std::max(picture_height, rows);
    // Every band is drawn with the whole picture's viewport, moved down by the rows below the band,
    // so each pixel is worked out as it would be in one go. The last band overlaps the one before
    // rather than running past the picture.
    auto for_each_band = [&](auto&& paint) {
        for (int top = 0;; top += rows) {
            top = std::min(top, height - rows);
            const int below = height - top - rows;
            glBindFramebuffer(GL_FRAMEBUFFER, band.framebuffer);
            glViewport(0, -below, width, height);
            glDisable(GL_SCISSOR_TEST);
            glDepthMask(GL_TRUE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            paint(below);
            if (band_drawn) band_drawn(top);
            if (rows <= 0 || top + rows >= height) break;
        }
    };

    std::optional<UiCanvas> ui = build_ui(world, width, height);
    if (!camera || width <= 0 || rows <= 0) {
        for_each_band([&](int) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (ui) draw_ui(*ui, width, height);
        });
        if (frame_ % 60 == 0) evict_unused();
        return;
    }

    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const mat4 view = camera->view_matrix();
    const mat4 projection = camera->projection_matrix(aspect);
    const mat4 view_projection = projection * view;

    // ---- what is drawn ----
    const vec3 eye = camera->transform().position();
    items_.clear();
    bool any_caster = false;
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>()) {
        if (!r->enabled()) continue;
        Mesh* mesh = r->resolved_mesh();
        if (!mesh) continue;
        // Looked up even when out of sight, so turning the camera back does not upload it again.
        GpuMesh* gpu = gpu_mesh(*mesh);
        if (!gpu) continue;
        const Texture* texture = r->resolved_texture();
        DrawItem item{};
        item.mesh = gpu;
        item.texture = texture ? gpu_texture(*texture) : 0;
        item.model = r->transform().local_to_world();
        item.drawn = r->drawn() && !(r->hidden_from_inside && encloses(item.model, gpu->bounds_min, gpu->bounds_max, eye, MeshRenderer::inside_margin));
        item.casts = r->casts_shadow();
        if (item.drawn && culling_ && beyond_sides(view_projection * item.model, gpu->bounds_min, gpu->bounds_max)) {
            item.drawn = false;
            ++stats_.culled;
        }
        any_caster = any_caster || item.casts;
        if (!item.drawn && !item.casts) continue;
        if (item.drawn) item.normal_matrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
        item.color = r->color;
        item.texture_scale = r->texture_scale;
        item.vertex_colors = r->vertex_colors ? 1.0f : 0.0f;
        item.receive_shadows = r->receive_shadows;
        items_.push_back(item);
    }
    // Fewer state changes: same program, then same texture, then same mesh, together.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh->face_normals != b.mesh->face_normals) return a.mesh->face_normals < b.mesh->face_normals;
        return a.texture != b.texture ? a.texture < b.texture : a.mesh < b.mesh;
    });

    const vec3 camera_position = camera->transform().position();
    const vec3 to_sun = sun ? -safe_normalize(sun->direction()) : vec3_up;
    const vec3 sun_color = sun ? rgb(sun->color) * std::max(sun->intensity, 0.0f) : vec3(0.0f);

    // ---- the sun's shadow map ----
    mat4 light_view_projection(1.0f);
    float texel_world = 0.0f;
    const bool shadows = sun && sun->shadows && sun->shadow_strength > 0.0f && any_caster;
    if (shadows) {
        light_view_projection = fit_shadow(*camera, aspect, sun->transform().rotation(), env.shadow_distance, &texel_world);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
        glViewport(0, 0, shadow_map_size_, shadow_map_size_);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both sides: open meshes such as planes and leaves must cast too.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depth_.id);
        glUniformMatrix4fv(depth_.light_view_projection, 1, GL_FALSE, glm::value_ptr(light_view_projection));
        const GpuMesh* bound = nullptr;
        // A caster on the sun's side of the covered sphere still throws its shadow into it, so only
        // the map's sides and its far end leave one out.
        constexpr unsigned outside_the_map = beyond_left | beyond_right | beyond_bottom | beyond_top | beyond_far;
        // The map is square round a sphere about the view, which covers far more ground than the view
        // does; a caster whose shadow falls only on that extra ground is left out too. The lit shader
        // reads the map up to about four texels from where a pixel lands (its filter taps and the
        // normal offset), so a shadow that near the view's edge still counts.
        const std::array<vec4, 6> planes = view_planes(view_projection);
        const vec3 travel = safe_normalize(sun->direction());
        const float margin = 8.0f * texel_world;
        for (const DrawItem& item : items_) {
            if (!item.casts) continue;
            if (culling_ &&
                ((beyond_sides(light_view_projection * item.model, item.mesh->bounds_min, item.mesh->bounds_max) &
                  outside_the_map) ||
                 shadow_misses_view(planes, travel, margin, item.model, item.mesh->bounds_min, item.mesh->bounds_max))) {
                ++stats_.shadow_culled;
                continue;
            }
            if (item.mesh != bound) glBindVertexArray((bound = item.mesh)->vao);
            glUniformMatrix4fv(depth_.model, 1, GL_FALSE, glm::value_ptr(item.model));
            draw(*item.mesh);
            ++stats_.shadow_casters;
            ++stats_.draw_calls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        stats_.shadow_pass = true;
        stats_.light_view_projection = light_view_projection;
        stats_.shadow_texel = texel_world;
    }

    // ---- the scene, a band at a time ----
    const vec3 ambient_sky = rgb(env.ambient_color), ambient_ground = rgb(env.ambient_ground_color);
    int fog_mode = 0;
    if (env.fog) fog_mode = env.fog_mode == FogMode::linear ? 1 : env.fog_mode == FogMode::exponential ? 2 : 3;
    const FogTint fog = fog_tint(env.fog_color);
    const vec3 fog_color = fog.color;
    const vec3 haze_color = rgb(env.haze_color);
    for (const LitProgram* lit : {&lit_, &lit_faces_}) {
        glUseProgram(lit->id);
        glUniformMatrix4fv(lit->view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
        glUniformMatrix4fv(lit->light_view_projection, 1, GL_FALSE, glm::value_ptr(light_view_projection));
        glUniform1f(lit->normal_offset, texel_world * 1.5f);
        glUniform1f(lit->shadow_texel, 1.0f / static_cast<float>(shadow_map_size_));
        glUniform3fv(lit->sun_direction, 1, glm::value_ptr(to_sun));
        glUniform3fv(lit->sun_color, 1, glm::value_ptr(sun_color));
        glUniform3fv(lit->ambient_sky, 1, glm::value_ptr(ambient_sky));
        glUniform3fv(lit->ambient_ground, 1, glm::value_ptr(ambient_ground));
        glUniform3fv(lit->camera_position, 1, glm::value_ptr(camera_position));
        glUniform1i(lit->fog_mode, fog_mode);
        glUniform3f(lit->fog, env.fog_density, env.fog_start, env.fog_end);
        glUniform3fv(lit->fog_color, 1, glm::value_ptr(fog_color));
        glUniform1f(lit->fog_strength, fog.strength);
        glUniform1f(lit->haze, env.haze ? env.haze_density : 0.0f);
        glUniform3fv(lit->haze_color, 1, glm::value_ptr(haze_color));
    }

    const float shadow_strength = shadows ? std::clamp(sun->shadow_strength, 0.0f, 1.0f) : 0.0f;
    for (const DrawItem& item : items_) stats_.drawn += item.drawn ? 1 : 0;
    const vec4 clear = camera->clear == CameraClear::color ? camera->clear_color : env.sky_horizon_color;
    const bool in_bands = rows < height;
    for_each_band([&](int below) {
        // What lies wholly above or below the band is left out of it too; the band's clip space is
        // the picture's with its rows stretched to fill it.
        mat4 band_clip = view_projection;
        if (in_bands) {
            const float low = 2.0f * static_cast<float>(below) / static_cast<float>(height) - 1.0f;
            const float high = 2.0f * static_cast<float>(below + rows) / static_cast<float>(height) - 1.0f;
            mat4 stretch(1.0f);
            stretch[1][1] = 2.0f / (high - low);
            stretch[3][1] = -(high + low) / (high - low);
            band_clip = stretch * view_projection;
        }
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Mirroring Z in the view turns the meshes' outward winding clockwise on screen.
        glFrontFace(GL_CW);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow_texture_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, white_texture_);

        const LitProgram* lit = nullptr;
        const GpuMesh* bound_mesh = nullptr;
        GLuint bound_texture = white_texture_;
        for (const DrawItem& item : items_) {
            if (!item.drawn) continue;
            if (in_bands && culling_ && beyond_sides(band_clip * item.model, item.mesh->bounds_min, item.mesh->bounds_max))
                continue;
            if (const LitProgram* wanted = item.mesh->face_normals ? &lit_faces_ : &lit_; wanted != lit)
                glUseProgram((lit = wanted)->id);
            if (item.mesh != bound_mesh) glBindVertexArray((bound_mesh = item.mesh)->vao);
            const GLuint texture = item.texture ? item.texture : white_texture_;
            if (texture != bound_texture) glBindTexture(GL_TEXTURE_2D, bound_texture = texture);
            glUniformMatrix4fv(lit->model, 1, GL_FALSE, glm::value_ptr(item.model));
            glUniformMatrix3fv(lit->normal_matrix, 1, GL_FALSE, glm::value_ptr(item.normal_matrix));
            glUniform4fv(lit->color, 1, glm::value_ptr(item.color));
            glUniform1f(lit->vertex_colors, item.vertex_colors);
            glUniform1f(lit->textured, item.texture ? 1.0f : 0.0f);
            glUniform2fv(lit->texture_scale, 1, glm::value_ptr(item.texture_scale));
            glUniform1f(lit->shadow_strength, item.receive_shadows ? shadow_strength : 0.0f);
            draw(*item.mesh);
            ++stats_.draw_calls;
        }

        // ---- the sky, only where nothing was drawn ----
        if (camera->clear == CameraClear::sky) {
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glUseProgram(sky_.id);
            const mat4 inverse_view_projection = glm::inverse(view_projection);
            glUniformMatrix4fv(sky_.inverse_view_projection, 1, GL_FALSE, glm::value_ptr(inverse_view_projection));
            const vec3 horizon = rgb(env.sky_horizon_color), zenith = rgb(env.sky_zenith_color);
            glUniform3fv(sky_.horizon, 1, glm::value_ptr(horizon));
            glUniform3fv(sky_.zenith, 1, glm::value_ptr(zenith));
            glUniform3fv(sky_.sun_direction, 1, glm::value_ptr(to_sun));
            glUniform3fv(sky_.sun_color, 1, glm::value_ptr(sun_color));
            glUniform1f(sky_.sun_visible, sun && env.sun_disc ? 1.0f : 0.0f);
            glUniform1f(sky_.sun_cosine, std::cos(glm::radians(std::clamp(env.sun_disc_size, 0.05f, 45.0f))));
            glUniform1f(sky_.haze_on, env.haze ? 1.0f : 0.0f);
            glUniform3fv(sky_.haze_color, 1, glm::value_ptr(haze_color));
            glUniform1f(sky_.fog_cover, env.fog ? fog.strength : 0.0f);
            glUniform3fv(sky_.fog_color, 1, glm::value_ptr(fog_color));
            glBindVertexArray(empty_vao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.draw_calls;
            stats_.sky = true;
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
        }
        glBindVertexArray(0);
        if (ui) draw_ui(*ui, width, height);
    });

    if (frame_ % 60 == 0) evict_unused();

#ifndef NDEBUG
    if (GLenum error = glGetError(); error != GL_NO_ERROR && !reported_gl_error_) {
        reported_gl_error_ = true;
        log_error("GL error 0x{:x} while drawing a frame", static_cast<unsigned>(error));
    }
#endif
}

std::optional<UiCanvas> FrameRenderer::build_ui(World& world, int width, int height) {
    const UiLayer* layer = world.find_service<UiLayer>();
    if (!layer || layer->empty()) return std::nullopt;
    UiCanvas canvas(CanvasFit::for_window(static_cast<float>(width), static_cast<float>(height)));
    layer->run(canvas);
    stats_.ui_vertices = canvas.vertices().size();
    if (canvas.vertices().empty()) return std::nullopt;
    return canvas;
}

void FrameRenderer::draw_ui(const UiCanvas& canvas, int width, int height) {
    const CanvasFit& fit = canvas.fit();
    // Reference pixels to window pixels (y down), then to clip space.
    const mat4 projection = glm::orthoRH_NO(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f) *
                            glm::translate(mat4(1.0f), vec3(fit.offset, 0.0f)) *
                            glm::scale(mat4(1.0f), vec3(fit.scale, fit.scale, 1.0f));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_.id);
    glUniformMatrix4fv(ui_.projection, 1, GL_FALSE, glm::value_ptr(projection));
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(canvas.vertices().size() * sizeof(UiCanvas::Vertex)),
                 canvas.vertices().data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const UiCanvas::Batch& batch : canvas.batches()) {
        glBindTexture(GL_TEXTURE_2D, batch.texture ? gpu_texture(*batch.texture) : white_texture_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
        ++stats_.draw_calls;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace ho
