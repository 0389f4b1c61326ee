// One frame: what is drawn, the sun's shadow map, the lit scene a band at a time, the sky behind
// it and the UI on top.
#include "platform/render/frame_renderer.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"
#include "platform/render/texture.h"
#include "platform/render/ui_layer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace ho {
namespace {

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

// Every band is drawn with the whole picture's viewport, moved down by the rows below the band,
// so each pixel is worked out as it would be in one go. The last band overlaps the one before
// rather than running past the picture. `paint` is told the rows below the band.
template <class Paint>
void for_each_band(const RenderTarget& band, int height, const std::function<void(int top_row)>& band_drawn,
                   Paint&& paint) {
    const int rows = band.height;
    for (int top = 0;; top += rows) {
        top = std::min(top, height - rows);
        const int below = height - top - rows;
        glBindFramebuffer(GL_FRAMEBUFFER, band.framebuffer);
        glViewport(0, -below, band.width, height);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        paint(below);
        if (band_drawn) band_drawn(top);
        if (rows <= 0 || top + rows >= height) break;
    }
}

// The band's clip space: the picture's with the band's rows stretched to fill it.
mat4 band_clip(const mat4& view_projection, int below, int rows, int height) {
    const float low = 2.0f * static_cast<float>(below) / static_cast<float>(height) - 1.0f;
    const float high = 2.0f * static_cast<float>(below + rows) / static_cast<float>(height) - 1.0f;
    mat4 stretch(1.0f);
    stretch[1][1] = 2.0f / (high - low);
    stretch[3][1] = -(high + low) / (high - low);
    return stretch * view_projection;
}

int fog_mode_of(const RenderEnvironment& env) {
    if (!env.fog) return 0;
    return env.fog_mode == FogMode::linear ? 1 : env.fog_mode == FogMode::exponential ? 2 : 3;
}

}  // namespace

void FrameRenderer::render(World& world, const RenderTarget& target) {
    render_in_bands(world, target, target.height, {});
}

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
    std::optional<UiCanvas> ui = build_ui(world, width, height);
    if (!camera || width <= 0 || rows <= 0) {
        for_each_band(band, height, band_drawn, [&](int) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (ui) draw_ui(*ui, width, height);
        });
        if (frame_ % 60 == 0) evict_unused();
        return;
    }

    FrameView view;
    view.camera = camera;
    view.sun = sun;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    view.view_projection = camera->projection_matrix(aspect) * camera->view_matrix();
    view.to_sun = sun ? -safe_normalize(sun->direction()) : vec3_up;
    view.sun_color = sun ? rgb(sun->color) * std::max(sun->intensity, 0.0f) : vec3(0.0f);
    const bool any_caster = collect_items(world, view);
    if (sun && sun->shadows && sun->shadow_strength > 0.0f && any_caster) {
        draw_shadow_map(view, env, aspect);
        view.shadow_strength = std::clamp(sun->shadow_strength, 0.0f, 1.0f);
    }
    set_lit_uniforms(view, env);

    const vec4 clear = camera->clear == CameraClear::color ? camera->clear_color : env.sky_horizon_color;
    for_each_band(band, height, band_drawn, [&](int below) {
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // What lies wholly above or below the band is left out of it too.
        draw_lit(view,
                 rows < height ? std::optional(band_clip(view.view_projection, below, rows, height)) : std::nullopt);
        if (camera->clear == CameraClear::sky) draw_sky(view, env);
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

bool FrameRenderer::collect_items(World& world, const FrameView& view) {
    const vec3 eye = view.camera->transform().position();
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
        item.drawn = r->drawn() && !(r->hidden_from_inside && encloses(item.model, gpu->bounds_min, gpu->bounds_max,
                                                                       eye, MeshRenderer::inside_margin));
        item.casts = r->casts_shadow();
        if (item.drawn && culling_ &&
            beyond_sides(view.view_projection * item.model, gpu->bounds_min, gpu->bounds_max)) {
            item.drawn = false;
            ++stats_.culled;
        }
        any_caster = any_caster || item.casts;
        if (!item.drawn && !item.casts) continue;
        if (item.drawn) item.normal_matrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
        item.color = r->color;
        item.texture_scale = r->texture_scale;
        item.rim_color = glm::max(rgb(r->rim_color) * r->rim_intensity, vec3(0.0f));
        item.rim_power = std::clamp(r->rim_power, 0.5f, 64.0f);
        item.vertex_colors = r->vertex_colors ? 1.0f : 0.0f;
        item.receive_shadows = r->receive_shadows;
        stats_.drawn += item.drawn ? 1 : 0;
        items_.push_back(item);
    }
    // Fewer state changes: same program, then same texture, then same mesh, together.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh->face_normals != b.mesh->face_normals) return a.mesh->face_normals < b.mesh->face_normals;
        return a.texture != b.texture ? a.texture < b.texture : a.mesh < b.mesh;
    });
    return any_caster;
}

void FrameRenderer::draw_shadow_map(FrameView& view, const RenderEnvironment& env, float aspect) {
    view.light_view_projection =
        fit_shadow(*view.camera, aspect, view.sun->transform().rotation(), env.shadow_distance, &view.texel_world);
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
    glUniformMatrix4fv(depth_.light_view_projection, 1, GL_FALSE, glm::value_ptr(view.light_view_projection));
    const GpuMesh* bound = nullptr;
    // A caster on the sun's side of the covered sphere still throws its shadow into it, so only
    // the map's sides and its far end leave one out.
    constexpr unsigned outside_the_map = beyond_left | beyond_right | beyond_bottom | beyond_top | beyond_far;
    // The map is square round a sphere about the view, which covers far more ground than the view
    // does; a caster whose shadow falls only on that extra ground is left out too. The lit shader
    // reads the map up to about four texels from where a pixel lands (its filter taps and the
    // normal offset), so a shadow that near the view's edge still counts.
    const std::array<vec4, 6> planes = view_planes(view.view_projection);
    const vec3 travel = safe_normalize(view.sun->direction());
    const float margin = 8.0f * view.texel_world;
    for (const DrawItem& item : items_) {
        if (!item.casts) continue;
        if (culling_ &&
            ((beyond_sides(view.light_view_projection * item.model, item.mesh->bounds_min, item.mesh->bounds_max) &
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
    stats_.light_view_projection = view.light_view_projection;
    stats_.shadow_texel = view.texel_world;
}

void FrameRenderer::set_lit_uniforms(const FrameView& view, const RenderEnvironment& env) {
    const vec3 camera_position = view.camera->transform().position();
    const vec3 ambient_sky = rgb(env.ambient_color), ambient_ground = rgb(env.ambient_ground_color);
    const int fog_mode = fog_mode_of(env);
    const FogTint fog = fog_tint(env.fog_color);
    const vec3 haze_color = rgb(env.haze_color);
    for (const LitProgram* lit : {&lit_, &lit_faces_}) {
        glUseProgram(lit->id);
        glUniformMatrix4fv(lit->view_projection, 1, GL_FALSE, glm::value_ptr(view.view_projection));
        glUniformMatrix4fv(lit->light_view_projection, 1, GL_FALSE, glm::value_ptr(view.light_view_projection));
        glUniform1f(lit->normal_offset, view.texel_world * 1.5f);
        glUniform1f(lit->shadow_texel, 1.0f / static_cast<float>(shadow_map_size_));
        glUniform3fv(lit->sun_direction, 1, glm::value_ptr(view.to_sun));
        glUniform3fv(lit->sun_color, 1, glm::value_ptr(view.sun_color));
        glUniform3fv(lit->ambient_sky, 1, glm::value_ptr(ambient_sky));
        glUniform3fv(lit->ambient_ground, 1, glm::value_ptr(ambient_ground));
        glUniform3fv(lit->camera_position, 1, glm::value_ptr(camera_position));
        glUniform1i(lit->fog_mode, fog_mode);
        glUniform3f(lit->fog, env.fog_density, env.fog_start, env.fog_end);
        glUniform3fv(lit->fog_color, 1, glm::value_ptr(fog.color));
        glUniform1f(lit->fog_strength, fog.strength);
        glUniform1f(lit->haze, env.haze ? env.haze_density : 0.0f);
        glUniform3fv(lit->haze_color, 1, glm::value_ptr(haze_color));
    }
}

void FrameRenderer::draw_lit(const FrameView& view, const std::optional<mat4>& band_clip) {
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
        if (band_clip && culling_ &&
            beyond_sides(*band_clip * item.model, item.mesh->bounds_min, item.mesh->bounds_max))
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
        glUniform3fv(lit->rim_color, 1, glm::value_ptr(item.rim_color));
        glUniform1f(lit->rim_power, item.rim_power);
        glUniform1f(lit->shadow_strength, item.receive_shadows ? view.shadow_strength : 0.0f);
        draw(*item.mesh);
        ++stats_.draw_calls;
    }
}

// Only where nothing was drawn.
void FrameRenderer::draw_sky(const FrameView& view, const RenderEnvironment& env) {
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_.id);
    const mat4 inverse_view_projection = glm::inverse(view.view_projection);
    glUniformMatrix4fv(sky_.inverse_view_projection, 1, GL_FALSE, glm::value_ptr(inverse_view_projection));
    const vec3 horizon = rgb(env.sky_horizon_color), zenith = rgb(env.sky_zenith_color);
    glUniform3fv(sky_.horizon, 1, glm::value_ptr(horizon));
    glUniform3fv(sky_.zenith, 1, glm::value_ptr(zenith));
    glUniform3fv(sky_.sun_direction, 1, glm::value_ptr(view.to_sun));
    glUniform3fv(sky_.sun_color, 1, glm::value_ptr(view.sun_color));
    glUniform1f(sky_.sun_visible, view.sun && env.sun_disc ? 1.0f : 0.0f);
    glUniform1f(sky_.sun_cosine, std::cos(glm::radians(std::clamp(env.sun_disc_size, 0.05f, 45.0f))));
    glUniform1f(sky_.haze_on, env.haze ? 1.0f : 0.0f);
    const vec3 haze_color = rgb(env.haze_color);
    glUniform3fv(sky_.haze_color, 1, glm::value_ptr(haze_color));
    const FogTint fog = fog_tint(env.fog_color);
    glUniform1f(sky_.fog_cover, env.fog ? fog.strength : 0.0f);
    glUniform3fv(sky_.fog_color, 1, glm::value_ptr(fog.color));
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.draw_calls;
    stats_.sky = true;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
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

mat4 FrameRenderer::fit_shadow(const Camera& camera, float aspect, const quat& light_rotation, float shadow_distance,
                               float* texel_world) const {
    // The part of the camera's view the shadow covers, bounded by a sphere: its size does not change
    // as the camera turns, so shadow edges do not crawl.
    const Transform& t = camera.transform();
    const float near_plane = std::max(camera.near_clip, 1e-3f);
    const float far_plane =
        std::clamp(shadow_distance, near_plane + 0.1f, std::max(camera.far_clip, near_plane + 0.1f));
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
    const mat4 projection =
        glm::orthoRH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, nearest, farthest + 1.0f);
    return projection * light_view;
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
    const mat4 projection =
        glm::orthoRH_NO(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f) *
        glm::translate(mat4(1.0f), vec3(fit.offset, 0.0f)) * glm::scale(mat4(1.0f), vec3(fit.scale, fit.scale, 1.0f));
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
