#pragma once
// The components that put things on screen: the camera that looks, the meshes that are seen, the
// sun that lights them, and a scene's lighting. They hold authored values only (GL objects live in
// the renderer, keyed by mesh and texture), so templates copy them like any other component.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/texture.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ho {

enum class CameraClear { sky, color };
enum class ShadowMode { on, off, shadows_only };

class Camera : public ComponentOf<Camera> {
public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 500.0f;
    // Of the enabled cameras, the one with the highest depth renders (the first of equals).
    float depth = 0.0f;
    CameraClear clear = CameraClear::sky;
    vec4 clear_color{0.19f, 0.30f, 0.47f, 1.0f};

    // GL view and clip space (right-handed, depth -1..1) from the game's left-handed world.
    mat4 view_matrix() const;
    mat4 projection_matrix(float aspect) const;
    // Where a world point lands: x and y from 0 (left, bottom) to 1 (right, top), z the distance in
    // front of the camera (negative behind it).
    vec3 world_to_viewport(const vec3& world_point, float aspect) const;

    // The camera that renders the world, or null.
    static Camera* active(const World& world);
};

class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
    // What is drawn: `mesh` when code set one, else the mesh named `mesh_name`: one added to the
    // world's RenderAssets, or a basic shape (see mesh_builder::named_shape) of `size` and `segments`.
    std::shared_ptr<Mesh> mesh;
    std::string mesh_name;
    vec3 size{1.0f};
    int segments = 0;

    // The material: colour times vertex colour (when used) times main texture (when set).
    vec4 color{1.0f};
    bool vertex_colors = true;
    std::shared_ptr<Texture> texture;
    std::string texture_name;
    vec2 texture_scale{1.0f};
    // A rim light: `rim_color` times `rim_intensity` added where the surface turns away from the
    // eye, so a figure's outline stands out from the ground behind it; 0 for none. A higher
    // `rim_power` draws it in closer to the outline.
    vec4 rim_color{1.0f};
    float rim_intensity = 0.0f;
    float rim_power = 3.0f;

    ShadowMode shadow_mode = ShadowMode::on;
    bool receive_shadows = true;
    // Foliage and the like: not drawn while the camera is within its mesh's bounds or nearer to
    // them than `inside_margin`, where it would fill the view with leaves. Its shadow stays.
    bool hidden_from_inside = false;
    static constexpr float inside_margin = 1.0f;  // metres

    bool casts_shadow() const { return shadow_mode != ShadowMode::off; }
    bool drawn() const { return shadow_mode != ShadowMode::shadows_only; }

    // The mesh and texture to draw this frame, null when there are none. A name is looked up once
    // and again only when it (or the size or segments) changes; an unknown name is reported once.
    Mesh* resolved_mesh();
    const Texture* resolved_texture();

private:
    struct MeshKey {
        std::string name;
        vec3 size{0.0f};
        int segments = -1;
        bool operator==(const MeshKey&) const = default;
    };
    std::shared_ptr<Mesh> named_mesh_;
    std::optional<MeshKey> named_mesh_key_;
    std::shared_ptr<Texture> named_texture_;
    std::optional<std::string> named_texture_key_;
};

// The sun: one directional light shining along its object's forward axis.
class Light : public ComponentOf<Light> {
public:
    vec4 color{1.0f, 0.95f, 0.84f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    // How much of the sunlight a shadow takes away.
    float shadow_strength = 0.75f;

    vec3 direction() const { return transform().forward(); }

    // The light of the world (the first active, enabled one), or null.
    static Light* sun(const World& world);
};

// A scene's fog, ambient light and sky, put into the world's RenderSettings while it is enabled.
class SceneLighting : public ComponentOf<SceneLighting>, public RenderEnvironment {
public:
    void on_enable() override;
};

// Meshes and textures the game adds by name, for MeshRenderers that name them.
class RenderAssets : public Subsystem {
public:
    explicit RenderAssets(World&) {}
    void add_mesh(std::string name, std::shared_ptr<Mesh> mesh);
    void add_texture(std::string name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Mesh> find_mesh(std::string_view name) const;
    std::shared_ptr<Texture> find_texture(std::string_view name) const;

private:
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

// Packs the draw-only meshes the world's mesh renderers draw (Mesh::pack), ahead of a renderer,
// and gives the pages their arrays took back to the system, where the C library allows.
void pack_draw_only_meshes(World& world);
// Gives the pages of memory let go of back to the system, where the C library allows: what is
// freed is otherwise kept for the process's next allocations and counts against it until then.
void give_back_free_pages();

// Camera, MeshRenderer, Light and SceneLighting, with the fields scene files set.
void register_render_components(Registry& registry);

const char* to_string(ShadowMode mode);
const char* to_string(CameraClear clear);
const char* to_string(FogMode mode);

// Enumerations are written by name in scene files ("shadows_only", "exponential_squared").
namespace field_detail {
template <typename E>
struct EnumNames;
template <>
struct EnumNames<ShadowMode> {
    static constexpr std::pair<ShadowMode, const char*> values[] = {
        {ShadowMode::on, "on"}, {ShadowMode::off, "off"}, {ShadowMode::shadows_only, "shadows_only"}};
};
template <>
struct EnumNames<CameraClear> {
    static constexpr std::pair<CameraClear, const char*> values[] = {{CameraClear::sky, "sky"}, {CameraClear::color, "color"}};
};
template <>
struct EnumNames<FogMode> {
    static constexpr std::pair<FogMode, const char*> values[] = {{FogMode::linear, "linear"},
                                                                 {FogMode::exponential, "exponential"},
                                                                 {FogMode::exponential_squared, "exponential_squared"}};
};
}  // namespace field_detail

template <typename E>
struct FieldTraits<E, std::void_t<decltype(field_detail::EnumNames<E>::values)>> {
    static constexpr const char* name = "text";
    static std::string read(E& out, const nlohmann::json& v, FieldContext&) {
        std::string choices;
        for (const auto& [value, text] : field_detail::EnumNames<E>::values) {
            if (v.is_string() && v.get_ref<const std::string&>() == text) {
                out = value;
                return {};
            }
            choices += choices.empty() ? text : std::string(", ") + text;
        }
        return "expected one of " + choices + ", found " + v.dump();
    }
    static nlohmann::json write(const E& e) {
        for (const auto& [value, text] : field_detail::EnumNames<E>::values)
            if (value == e) return text;
        return nullptr;
    }
};

}  // namespace ho
