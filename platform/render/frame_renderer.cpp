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
#include <limits>

namespace ho {
namespace {

struct PackedVertex {
    float position[3];
    float normal[3];
    std::uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(PackedVertex) == 36);

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

const mat4 flip_z = glm::scale(mat4(1.0f), vec3(1.0f, 1.0f, -1.0f));

vec3 rgb(const vec4& c) { return vec3(c); }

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

std::unique_ptr<FrameRenderer> FrameRenderer::create(GlProfile profile, std::string* error) {
    std::unique_ptr<FrameRenderer> renderer(new FrameRenderer());
    if (!renderer->init(profile, error)) return nullptr;
    return renderer;
}

bool FrameRenderer::init(GlProfile profile, std::string* error) {
    std::string why;
    lit_.id = shaders::build_program(shaders::lit_vertex, shaders::lit_fragment, profile, &why);
    if (!lit_.id) {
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
    GLuint p = lit_.id;
    lit_.model = at(p, "u_model");
    lit_.normal_matrix = at(p, "u_normal_matrix");
    lit_.view_projection = at(p, "u_view_projection");
    lit_.light_view_projection = at(p, "u_light_view_projection");
    lit_.normal_offset = at(p, "u_normal_offset");
    lit_.texture_scale = at(p, "u_texture_scale");
    lit_.color = at(p, "u_color");
    lit_.vertex_colors = at(p, "u_vertex_colors");
    lit_.texture = at(p, "u_texture");
    lit_.textured = at(p, "u_textured");
    lit_.sun_direction = at(p, "u_sun_direction");
    lit_.sun_color = at(p, "u_sun_color");
    lit_.ambient_sky = at(p, "u_ambient_sky");
    lit_.ambient_ground = at(p, "u_ambient_ground");
    lit_.shadow_map = at(p, "u_shadow_map");
    lit_.shadow_strength = at(p, "u_shadow_strength");
    lit_.shadow_texel = at(p, "u_shadow_texel");
    lit_.camera_position = at(p, "u_camera_position");
    lit_.fog_mode = at(p, "u_fog_mode");
    lit_.fog = at(p, "u_fog");
    lit_.fog_color = at(p, "u_fog_color");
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
    sky_.fog_on = at(p, "u_fog_on");
    sky_.fog_color = at(p, "u_fog_color");
    ui_.projection = at(ui_.id, "u_projection");
    glUseProgram(ui_.id);
    glUniform1i(at(ui_.id, "u_texture"), 0);
    glUseProgram(0);

    glUseProgram(lit_.id);
    glUniform1i(lit_.texture, 0);
    glUniform1i(lit_.shadow_map, 1);
    glUseProgram(0);

    // The sun's depth, compared in the sampler so filtering gives soft edges for free.
    glGenTextures(1, &shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_map_size, shadow_map_size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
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

FrameRenderer::~FrameRenderer() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    for (GLuint program : {lit_.id, depth_.id, sky_.id, ui_.id})
        if (program) glDeleteProgram(program);
    glDeleteTextures(1, &shadow_texture_);
    glDeleteTextures(1, &white_texture_);
    glDeleteFramebuffers(1, &shadow_framebuffer_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &ui_vao_);
    glDeleteBuffers(1, &ui_vbo_);
}

FrameRenderer::GpuMesh* FrameRenderer::gpu_mesh(const Mesh& mesh) {
    GpuMesh& entry = meshes_[mesh.id()];
    entry.last_used = frame_;
    if (entry.version == mesh.version()) return entry.valid ? &entry : nullptr;
    entry.version = mesh.version();
    entry.valid = false;
    if (std::string problem = mesh.problem(); !problem.empty()) {
        log_error("a mesh cannot be drawn: {}", problem);
        return nullptr;
    }
    if (mesh.indices.empty()) return nullptr;

    std::vector<vec3> worked_normals;
    const std::vector<vec3>* normals = &mesh.normals;
    if (mesh.normals.empty()) {
        Mesh copy;
        copy.positions = mesh.positions;
        copy.indices = mesh.indices;
        copy.recalculate_normals();
        worked_normals = std::move(copy.normals);
        normals = &worked_normals;
    }
    std::vector<PackedVertex> packed(mesh.positions.size());
    for (std::size_t i = 0; i < packed.size(); ++i) {
        PackedVertex& v = packed[i];
        const vec3& p = mesh.positions[i];
        const vec3& n = (*normals)[i];
        v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        const vec4 c = mesh.colors.empty() ? vec4(1.0f) : mesh.colors[i];
        v.color[0] = to_byte(c.r), v.color[1] = to_byte(c.g), v.color[2] = to_byte(c.b), v.color[3] = to_byte(c.a);
        const vec2 uv = mesh.uvs.empty() ? vec2(0.0f) : mesh.uvs[i];
        v.uv[0] = uv.x, v.uv[1] = uv.y;
    }
    if (!entry.vao) {
        glGenVertexArrays(1, &entry.vao);
        glGenBuffers(1, &entry.vbo);
        glGenBuffers(1, &entry.ibo);
    }
    glBindVertexArray(entry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)), packed.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    auto attribute = [](GLuint location, GLint count, GLenum type, GLboolean normalized, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, type, normalized, sizeof(PackedVertex), reinterpret_cast<const void*>(offset));
    };
    attribute(shaders::attribute_position, 3, GL_FLOAT, GL_FALSE, offsetof(PackedVertex, position));
    attribute(shaders::attribute_normal, 3, GL_FLOAT, GL_FALSE, offsetof(PackedVertex, normal));
    attribute(shaders::attribute_color, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(PackedVertex, color));
    attribute(shaders::attribute_uv, 2, GL_FLOAT, GL_FALSE, offsetof(PackedVertex, uv));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    entry.index_count = static_cast<GLsizei>(mesh.indices.size());
    const Bounds b = mesh.bounds();
    entry.bounds_min = b.min;
    entry.bounds_max = b.max;
    entry.valid = true;
    return &entry;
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
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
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
    const float texel = 2.0f * radius / static_cast<float>(shadow_map_size);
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

void FrameRenderer::render(World& world, const RenderTarget& target) {
    ++frame_;
    stats_ = {};
    const RenderEnvironment& env = world.service<RenderSettings>().environment();
    Camera* camera = Camera::active(world);
    Light* sun = Light::sun(world);
    stats_.camera = camera;

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!camera || target.width <= 0 || target.height <= 0) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_ui(world, target);
        if (frame_ % 60 == 0) evict_unused();
        return;
    }

    const float aspect = static_cast<float>(target.width) / static_cast<float>(target.height);
    const mat4 view = camera->view_matrix();
    const mat4 projection = camera->projection_matrix(aspect);
    const mat4 view_projection = projection * view;

    // ---- what is drawn ----
    items_.clear();
    bool any_caster = false;
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>()) {
        if (!r->enabled()) continue;
        const Mesh* mesh = r->resolved_mesh();
        if (!mesh) continue;
        // Looked up even when out of sight, so turning the camera back does not upload it again.
        GpuMesh* gpu = gpu_mesh(*mesh);
        if (!gpu) continue;
        const Texture* texture = r->resolved_texture();
        DrawItem item{};
        item.mesh = gpu;
        item.texture = texture ? gpu_texture(*texture) : 0;
        item.model = r->transform().local_to_world();
        item.drawn = r->drawn();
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
    // Fewer state changes: same texture, then same mesh, together.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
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
        glViewport(0, 0, shadow_map_size, shadow_map_size);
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
            glDrawElements(GL_TRIANGLES, item.mesh->index_count, GL_UNSIGNED_INT, nullptr);
            ++stats_.shadow_casters;
            ++stats_.draw_calls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        stats_.shadow_pass = true;
        stats_.light_view_projection = light_view_projection;
        stats_.shadow_texel = texel_world;
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, target.width, target.height);
    }

    // ---- the scene ----
    const vec4 clear = camera->clear == CameraClear::color ? camera->clear_color : env.sky_horizon_color;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Mirroring Z in the view turns the meshes' outward winding clockwise on screen.
    glFrontFace(GL_CW);

    glUseProgram(lit_.id);
    glUniformMatrix4fv(lit_.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniformMatrix4fv(lit_.light_view_projection, 1, GL_FALSE, glm::value_ptr(light_view_projection));
    glUniform1f(lit_.normal_offset, texel_world * 1.5f);
    glUniform1f(lit_.shadow_texel, 1.0f / static_cast<float>(shadow_map_size));
    glUniform3fv(lit_.sun_direction, 1, glm::value_ptr(to_sun));
    glUniform3fv(lit_.sun_color, 1, glm::value_ptr(sun_color));
    const vec3 ambient_sky = rgb(env.ambient_color), ambient_ground = rgb(env.ambient_ground_color);
    glUniform3fv(lit_.ambient_sky, 1, glm::value_ptr(ambient_sky));
    glUniform3fv(lit_.ambient_ground, 1, glm::value_ptr(ambient_ground));
    glUniform3fv(lit_.camera_position, 1, glm::value_ptr(camera_position));
    int fog_mode = 0;
    if (env.fog) fog_mode = env.fog_mode == FogMode::linear ? 1 : env.fog_mode == FogMode::exponential ? 2 : 3;
    glUniform1i(lit_.fog_mode, fog_mode);
    glUniform3f(lit_.fog, env.fog_density, env.fog_start, env.fog_end);
    const vec3 fog_color = rgb(env.fog_color);
    glUniform3fv(lit_.fog_color, 1, glm::value_ptr(fog_color));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white_texture_);

    const float shadow_strength = shadows ? std::clamp(sun->shadow_strength, 0.0f, 1.0f) : 0.0f;
    const GpuMesh* bound_mesh = nullptr;
    GLuint bound_texture = white_texture_;
    for (const DrawItem& item : items_) {
        if (!item.drawn) continue;
        if (item.mesh != bound_mesh) glBindVertexArray((bound_mesh = item.mesh)->vao);
        const GLuint texture = item.texture ? item.texture : white_texture_;
        if (texture != bound_texture) glBindTexture(GL_TEXTURE_2D, bound_texture = texture);
        glUniformMatrix4fv(lit_.model, 1, GL_FALSE, glm::value_ptr(item.model));
        glUniformMatrix3fv(lit_.normal_matrix, 1, GL_FALSE, glm::value_ptr(item.normal_matrix));
        glUniform4fv(lit_.color, 1, glm::value_ptr(item.color));
        glUniform1f(lit_.vertex_colors, item.vertex_colors);
        glUniform1f(lit_.textured, item.texture ? 1.0f : 0.0f);
        glUniform2fv(lit_.texture_scale, 1, glm::value_ptr(item.texture_scale));
        glUniform1f(lit_.shadow_strength, item.receive_shadows ? shadow_strength : 0.0f);
        glDrawElements(GL_TRIANGLES, item.mesh->index_count, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawn;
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
        glUniform1f(sky_.fog_on, env.fog ? 1.0f : 0.0f);
        glUniform3fv(sky_.fog_color, 1, glm::value_ptr(fog_color));
        glBindVertexArray(empty_vao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.draw_calls;
        stats_.sky = true;
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }
    glBindVertexArray(0);

    draw_ui(world, target);
    if (frame_ % 60 == 0) evict_unused();

#ifndef NDEBUG
    if (GLenum error = glGetError(); error != GL_NO_ERROR && !reported_gl_error_) {
        reported_gl_error_ = true;
        log_error("GL error 0x{:x} while drawing a frame", static_cast<unsigned>(error));
    }
#endif
}

void FrameRenderer::draw_ui(World& world, const RenderTarget& target) {
    const UiLayer* layer = world.find_service<UiLayer>();
    if (!layer || layer->empty()) return;
    UiCanvas canvas(CanvasFit::for_window(static_cast<float>(target.width), static_cast<float>(target.height)));
    layer->run(canvas);
    stats_.ui_vertices = canvas.vertices().size();
    if (canvas.vertices().empty()) return;

    const CanvasFit& fit = canvas.fit();
    // Reference pixels to window pixels (y down), then to clip space.
    const mat4 projection = glm::orthoRH_NO(0.0f, static_cast<float>(target.width), static_cast<float>(target.height), 0.0f,
                                            -1.0f, 1.0f) *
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
