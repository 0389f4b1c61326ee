/*
 * Turns components and settings into what a renderer needs: camera matrices, meshes and textures
 * found by name, the active camera and sun, fog amounts and quality values. A named mesh or
 * texture is looked up first in the world's RenderAssets, then in a cache of shared built-in ones,
 * and the component keeps the result until its key changes. Those caches are function statics
 * without a lock, so resolving has to stay on one thread at a time. Registration at the end ties
 * text field names to the members these functions read.
 */
#include "platform/render/render_components.h"

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/render/mesh_builder.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <map>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ho {
namespace {

// Basic shapes are shared by every renderer that names the same one, for as long as any uses it.
std::shared_ptr<Mesh> shared_shape(const std::string& name, const vec3& size, int segments) {
    using Key = std::tuple<std::string, float, float, float, int>;
    // Weak pointers let a shape die with its last user. The expired entry stays in the map and is
    // overwritten when the same name, size and segment count are asked for again.
    static std::map<Key, std::weak_ptr<Mesh>> shapes;
    Key key{name, size.x, size.y, size.z, segments};
    if (auto it = shapes.find(key); it != shapes.end())
        if (auto alive = it->second.lock()) return alive;
    auto made = mesh_builder::named_shape(name, size, segments);
    // A null result is not stored, so an unknown name is tried afresh on every call;
    // resolved_mesh() avoids the repeats by remembering its key.
    if (made) shapes[key] = made;
    return made;
}

std::shared_ptr<Texture> shared_named_texture(const std::string& name) {
    static std::map<std::string, std::weak_ptr<Texture>, std::less<>> textures;
    if (auto it = textures.find(name); it != textures.end())
        if (auto alive = it->second.lock()) return alive;
    auto made = texture_builder::named(name);
    if (made) textures[name] = made;
    return made;
}

// The game's world is left-handed (+Z forward); GL's eye space looks down -Z. Mirroring Z turns one
// into the other without swapping left and right.
const mat4 flip_z = glm::scale(mat4(1.0f), vec3(1.0f, 1.0f, -1.0f));

}  // namespace

// Built from position and rotation alone, so scale on the camera's object does not distort the
// view. With the camera at the origin and unrotated, a point at z = 5 ends at z = -5, in front of
// it in GL's eye space.
mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    mat4 camera_to_world = glm::translate(mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return flip_z * glm::inverse(camera_to_world);
}

// The limits keep the matrix finite: a zero aspect or near plane would divide by zero, and far
// must lie beyond near. Near 0.3 with far 0.1, for example, gives a far plane of 0.3003.
mat4 Camera::projection_matrix(float aspect) const {
    float fov = std::clamp(field_of_view, 1.0f, 179.0f);
    float near_plane = std::max(near_clip, 1e-4f);
    float far_plane = std::max(far_clip, near_plane * 1.001f);
    return glm::perspectiveRH_NO(glm::radians(fov), std::max(aspect, 1e-4f), near_plane, far_plane);
}

// x and y run 0..1 from the bottom left of the view, and z is the distance ahead along the view
// axis. Behind the camera z is negative and x and y come out mirrored, so check z before using
// them.
vec3 Camera::world_to_viewport(const vec3& world_point, float aspect) const {
    vec4 eye = view_matrix() * vec4(world_point, 1.0f);
    vec4 clip = projection_matrix(aspect) * eye;
    float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z};
}

// The highest depth wins; on a tie the strict comparison keeps the camera found first. Null when
// none is enabled.
Camera* Camera::active(const World& world) {
    Camera* best = nullptr;
    for (Camera* c : world.find_objects_of_type<Camera>())
        if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

Mesh* MeshRenderer::resolved_mesh() {
    if (mesh) return mesh.get();
    if (mesh_name.empty()) return nullptr;
    MeshKey key{mesh_name, size, segments};
    if (named_mesh_key_ != key) {
        // Stored before the lookup so that a failure is remembered too: the error is logged once,
        // not at every call. A mesh registered later under this name is therefore not seen until
        // the name, size or segments change.
        named_mesh_key_ = key;
        named_mesh_.reset();
        // Registered assets come before the basic shapes, so one added as "box" replaces the
        // built-in box here. Size and segments are not applied to it.
        if (const auto* assets = object().world().find_service<RenderAssets>()) named_mesh_ = assets->find_mesh(mesh_name);
        if (!named_mesh_) named_mesh_ = shared_shape(mesh_name, size, segments);
        if (!named_mesh_)
            log_error("MeshRenderer on '{}': no mesh named '{}' (the basic shapes are box, sphere, cylinder, cone, capsule "
                      "and plane)",
                      object().path(), mesh_name);
    }
    return named_mesh_.get();
}

const Texture* MeshRenderer::resolved_texture() {
    if (texture) return texture.get();
    if (texture_name.empty()) return nullptr;
    // Only the name is the key here; as with meshes, a failed lookup is not repeated until it
    // changes.
    if (named_texture_key_ != texture_name) {
        named_texture_key_ = texture_name;
        named_texture_.reset();
        if (const auto* assets = object().world().find_service<RenderAssets>())
            named_texture_ = assets->find_texture(texture_name);
        if (!named_texture_) named_texture_ = shared_named_texture(texture_name);
        if (!named_texture_)
            log_error("MeshRenderer on '{}': no texture named '{}'", object().path(), texture_name);
    }
    return named_texture_.get();
}

// Resolving also builds named meshes that have not been needed yet. Meshes must have draw_only set
// before this runs, or they keep their arrays.
void pack_draw_only_meshes(World& world) {
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>())
        if (Mesh* mesh = r->resolved_mesh(); mesh && mesh->draw_only) mesh->pack();
    // The arrays let go of leave holes all through the heap, which count against the process until
    // something happens to fill them.
    give_back_free_pages();
}

void give_back_free_pages() {
#if defined(__GLIBC__)
    // Zero asks glibc to keep no spare room at the top of the heap. The call walks the heap, so it
    // belongs after a large release rather than in every frame.
    malloc_trim(0);
#endif
}

Light* Light::sun(const World& world) {
    for (Light* l : world.find_objects_of_type<Light>())
        if (l->enabled()) return l;
    return nullptr;
}

void SceneLighting::on_enable() { world().service<RenderSettings>().assign(*this); }

// Adding under a name already taken replaces the entry, but a MeshRenderer that has resolved the
// old mesh goes on holding it.
void RenderAssets::add_mesh(std::string name, std::shared_ptr<Mesh> mesh) { meshes_[std::move(name)] = std::move(mesh); }
void RenderAssets::add_texture(std::string name, std::shared_ptr<Texture> texture) {
    textures_[std::move(name)] = std::move(texture);
}
std::shared_ptr<Mesh> RenderAssets::find_mesh(std::string_view name) const {
    auto it = meshes_.find(name);
    return it == meshes_.end() ? nullptr : it->second;
}
std::shared_ptr<Texture> RenderAssets::find_texture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

// 1 is a clear view, 0 is full fog. Linear fog from 10 to 50 gives (50 - 20) / 40 = 0.75 at
// distance 20.
float fog_visibility(const RenderEnvironment& env, float distance) {
    if (!env.fog) return 1.0f;
    distance = std::max(distance, 0.0f);
    switch (env.fog_mode) {
    case FogMode::linear: {
        float span = env.fog_end - env.fog_start;
        // An empty or reversed range becomes a hard step at fog_start instead of a division by
        // zero.
        if (span <= 1e-6f) return distance < env.fog_start ? 1.0f : 0.0f;
        return std::clamp((env.fog_end - distance) / span, 0.0f, 1.0f);
    }
    case FogMode::exponential: return std::exp(-env.fog_density * distance);
    // Squaring keeps the near view clearer and closes the far one faster: at density 0.02 this
    // gives 0.78 at distance 25 and 0.02 at 100, where the plain exponential gives 0.61 and 0.14.
    case FogMode::exponential_squared: {
        float d = env.fog_density * distance;
        return std::exp(-d * d);
    }
    }
    return 1.0f;
}

// The same curve as exponential_squared fog, but with its own switch and density, whatever
// fog_mode says.
float haze_visibility(const RenderEnvironment& env, float distance) {
    if (!env.haze) return 1.0f;
    const float d = env.haze_density * std::max(distance, 0.0f);
    return std::exp(-d * d);
}

namespace {

double setting_within(const Settings& settings, const char* name, double fallback, double low, double high) {
    return settings.number_within(fmt::format("render.{}", name), fallback, low, high);
}

}  // namespace

RenderQuality render_quality_from(const Settings& settings, const RenderQuality& defaults) {
    RenderQuality q = defaults;
    q.msaa_samples = static_cast<int>(setting_within(settings, "msaa_samples", q.msaa_samples, 0, 16));
    q.software_band_bytes = static_cast<std::size_t>(
        setting_within(settings, "software_band_bytes", static_cast<double>(q.software_band_bytes), 64 << 10, 1 << 30));
    q.shadow_map_size = static_cast<int>(setting_within(settings, "shadow_map_size", q.shadow_map_size, 64, 8192));
    // Only two depths come out: 16 stays 16 and anything above it, such as 17, becomes 24.
    q.shadow_depth_bits = setting_within(settings, "shadow_depth_bits", q.shadow_depth_bits, 16, 24) > 16 ? 24 : 16;
    return q;
}

FogTint fog_tint(const vec4& color) {
    // One channel above 1 marks the whole colour as 0..255, so (255, 128, 0, 128) becomes about
    // (1, 0.5, 0, 0.5). A byte colour with no channel above 1 is read as 0..1.
    const bool bytes = color.r > 1.0f || color.g > 1.0f || color.b > 1.0f || color.a > 1.0f;
    const vec4 c = bytes ? color / 255.0f : color;
    return {glm::clamp(vec3(c), vec3(0.0f), vec3(1.0f)), std::clamp(c.a, 0.0f, 1.0f)};
}

template <typename E>
static const char* enum_text(E e) {
    for (const auto& [value, text] : field_detail::EnumNames<E>::values)
        if (value == e) return text;
    return "?";
}
const char* to_string(ShadowMode mode) { return enum_text(mode); }
const char* to_string(CameraClear clear) { return enum_text(clear); }
const char* to_string(FogMode mode) { return enum_text(mode); }

void register_render_components(Registry& registry) {
    registry.add<Camera>("Camera")
        .field("fov", &Camera::field_of_view)
        .field("near", &Camera::near_clip)
        .field("far", &Camera::far_clip)
        .field("depth", &Camera::depth)
        .field("clear", &Camera::clear)
        .field("clear_color", &Camera::clear_color);

    // "mesh" and "texture" set the names, not the shared pointers; a pointer set from code
    // overrides its name when resolved.
    registry.add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh_name)
        .field("size", &MeshRenderer::size)
        .field("segments", &MeshRenderer::segments)
        .field("color", &MeshRenderer::color)
        .field("vertex_colors", &MeshRenderer::vertex_colors)
        .field("texture", &MeshRenderer::texture_name)
        .field("texture_scale", &MeshRenderer::texture_scale)
        .field("rim_color", &MeshRenderer::rim_color)
        .field("rim_intensity", &MeshRenderer::rim_intensity)
        .field("rim_power", &MeshRenderer::rim_power)
        .field("shadow_mode", &MeshRenderer::shadow_mode)
        .field("receive_shadows", &MeshRenderer::receive_shadows)
        .field("hidden_from_inside", &MeshRenderer::hidden_from_inside);

    registry.add<Light>("Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadow_strength", &Light::shadow_strength);

    using S = SceneLighting;
    registry.add<SceneLighting>("SceneLighting")
        .field<bool>("fog", &S::fog)
        .field<FogMode>("fog_mode", &S::fog_mode)
        .field<vec4>("fog_color", &S::fog_color)
        .field<float>("fog_density", &S::fog_density)
        .field<float>("fog_start", &S::fog_start)
        .field<float>("fog_end", &S::fog_end)
        .field<bool>("haze", &S::haze)
        .field<vec4>("haze_color", &S::haze_color)
        .field<float>("haze_density", &S::haze_density)
        .field<vec4>("ambient_color", &S::ambient_color)
        .field<vec4>("ambient_ground_color", &S::ambient_ground_color)
        .field<vec4>("sky_horizon_color", &S::sky_horizon_color)
        .field<vec4>("sky_zenith_color", &S::sky_zenith_color)
        .field<bool>("sun_disc", &S::sun_disc)
        .field<float>("sun_disc_size", &S::sun_disc_size)
        .field<float>("shadow_distance", &S::shadow_distance);
}

}  // namespace ho
