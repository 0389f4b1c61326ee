#include "woodland/squirrel_model.h"

#include "platform/content/models/model_kit.h"
#include "platform/content/models/part_rig.h"
#include "platform/content/models/scene_parts.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/render_components.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace woodland {
namespace {

// From the spine down: a dark stripe along the top of the back, the back, the flanks, the belly.
// The follow camera sees mostly back and flanks, over leaf litter and paths of mid browns and
// grass of mid greens: a back well darker than those and flanks well lighter keep every coat
// apart from the ground.
struct Coat {
    const char* name;
    vec4 stripe, back, side, belly;
};

constexpr Coat coats[] = {
    {"fur_grey",
     {0.19f, 0.19f, 0.21f, 1.0f},
     {0.31f, 0.31f, 0.33f, 1.0f},
     {0.68f, 0.66f, 0.63f, 1.0f},
     {0.96f, 0.95f, 0.92f, 1.0f}},
    {"fur_red",
     {0.38f, 0.12f, 0.05f, 1.0f},
     {0.56f, 0.21f, 0.08f, 1.0f},
     {0.90f, 0.52f, 0.24f, 1.0f},
     {0.99f, 0.93f, 0.81f, 1.0f}},
    {"fur_brown",
     {0.17f, 0.11f, 0.07f, 1.0f},
     {0.30f, 0.20f, 0.12f, 1.0f},
     {0.62f, 0.48f, 0.34f, 1.0f},
     {0.94f, 0.87f, 0.73f, 1.0f}},
    {"fur_black",
     {0.05f, 0.045f, 0.045f, 1.0f},
     {0.09f, 0.08f, 0.08f, 1.0f},
     {0.19f, 0.17f, 0.16f, 1.0f},
     {0.46f, 0.42f, 0.38f, 1.0f}},
    {"fur_pale",
     {0.77f, 0.68f, 0.54f, 1.0f},
     {0.86f, 0.78f, 0.64f, 1.0f},
     {0.90f, 0.83f, 0.71f, 1.0f},
     {1.0f, 0.98f, 0.95f, 1.0f}},
};

const Coat* find_coat(std::string_view name) {
    for (const Coat& c : coats)
        if (name == c.name) return &c;
    return nullptr;
}

const vec4 fur_white{1.0f, 1.0f, 1.0f, 1.0f};
const vec4 paw{0.72f, 0.68f, 0.66f, 1.0f};
const vec4 inner_ear{0.86f, 0.70f, 0.70f, 1.0f};
const vec4 eye{0.04f, 0.03f, 0.03f, 1.0f};
const vec4 nose{0.16f, 0.08f, 0.08f, 1.0f};
const vec4 rim_light{1.0f, 0.96f, 0.88f, 1.0f};
constexpr float rim_intensity = 0.8f;
constexpr float rim_power = 4.0f;

// Texture coordinates into the coat, from where each face sits on the whole animal and which way
// it looks: v = 1 is the image's top row, the back's colour.
void coat_uvs(Mesh& mesh) {
    mesh.uvs.resize(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const vec3& p = mesh.positions[i];
        const vec3& n = mesh.normals[i];
        mesh.uvs[i] = vec2((p.x * 0.7f + p.z) * 3.0f + p.y * 1.3f, 0.08f + 0.84f * (0.5f + 0.5f * n.y));
    }
}

void add_blob(PartRig::Draft& part, const vec3& center, const vec3& radii, const vec4& color, std::uint32_t seed,
              float lumpiness = 0.08f, const quat& turn = quat_identity(), int subdivisions = 1) {
    PartRig::blob_on(part, center, radii, color, seed, lumpiness, turn, subdivisions);
}

// Light caught along the outline, as in the guard hairs of a real coat: it lifts a pale coat off
// pale ground and the flanks off the grass, and hardly shows on a dark coat, whose back is what
// parts it from the ground.
void light_outline(Object& model) {
    std::vector<MeshRenderer*> renderers;
    model.get_components_in_children<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers) {
        r->rim_color = rim_light;
        r->rim_intensity = rim_intensity;
        r->rim_power = rim_power;
    }
}

}  // namespace

bool is_fur_name(std::string_view name) { return find_coat(name) != nullptr; }

std::shared_ptr<Texture> make_fur_texture(std::string_view name) {
    const Coat* coat = find_coat(name);
    if (!coat) return nullptr;
    constexpr int size = 64;
    auto texture = std::make_shared<Texture>(size, size);
    const std::uint32_t seed = static_cast<std::uint32_t>(coat - coats) * 977u + 13u;
    Rng rng(seed);
    for (int y = 0; y < size; ++y) {
        const float v = static_cast<float>(y) / static_cast<float>(size - 1);
        vec4 base = mix(coat->stripe, coat->back, smoothstep(0.09f, 0.17f, v));
        base = mix(base, coat->side, smoothstep(0.2f, 0.45f, v));
        base = mix(base, coat->belly, smoothstep(0.55f, 0.78f, v));
        for (int x = 0; x < size; ++x) {
            // Strands run along the texture's u, slightly wavy; a few light guard hairs.
            const float strand = value_noise(vec2(static_cast<float>(x) * 0.55f, static_cast<float>(y) * 0.09f), seed);
            vec4 c = scaled(base, 0.86f + 0.26f * strand);
            if (rng.chance(0.03f)) c = mix(c, vec4(1.0f), 0.35f);
            c.a = 1.0f;
            texture->set_pixel(x, y, c);
        }
    }
    return texture;
}

std::shared_ptr<Texture> fur_texture(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    auto texture = make_fur_texture(name);
    if (texture) made.emplace(std::string(name), texture);
    return texture;
}

void add_fur_textures(World& world) {
    auto& assets = world.service<RenderAssets>();
    for (const char* name : fur_names)
        if (!assets.find_texture(name)) assets.add_texture(name, fur_texture(name));
}

std::vector<SquirrelPart> squirrel_parts() {
    PartRig rig;
    auto draft = [&](std::string name, std::string parent, const mat4& at) -> PartRig::Draft& {
        return rig.part(std::move(name), std::move(parent), at);
    };
    std::uint32_t seed = 100;

    // Body: one long, round body, a little fuller at the haunches.
    {
        // Pivots on the model's origin: the climbing code moves the Body to the capsule's centre.
        PartRig::Draft& body = draft("Body", "", mat4(1.0f));
        add_blob(body, vec3(0.0f, -0.045f, -0.02f), vec3(0.118f, 0.118f, 0.215f), fur_white, seed++, 0.05f, quat_identity(), 2);
        add_blob(body, vec3(0.0f, -0.055f, -0.11f), vec3(0.132f, 0.122f, 0.135f), fur_white, seed++, 0.05f, quat_identity(), 2);
        // The chest, where the head joins.
        add_blob(body, vec3(0.0f, -0.015f, 0.12f), vec3(0.085f, 0.095f, 0.09f), fur_white, seed++, 0.04f, quat_identity(), 1);
    }
    // Head with snout, eyes and nose, pivoting at the neck.
    {
        PartRig::Draft& head = draft("Head", "Body", placed(vec3(0.0f, 0.03f, 0.15f)));
        add_blob(head, vec3(0.0f, 0.075f, 0.215f), vec3(0.09f, 0.085f, 0.098f), fur_white, seed++, 0.04f, quat_identity(), 2);
        add_blob(head, vec3(0.0f, 0.046f, 0.29f), vec3(0.056f, 0.05f, 0.06f), fur_white, seed++, 0.03f, quat_identity(), 1);
        add_blob(head, vec3(0.0f, 0.062f, 0.347f), vec3(0.02f, 0.016f, 0.014f), nose, seed++, 0.0f, quat_identity(), 1);
        for (float side : {-1.0f, 1.0f})
            add_blob(head, vec3(0.064f * side, 0.104f, 0.262f), vec3(0.017f, 0.023f, 0.019f), eye, seed++, 0.0f, quat_identity(), 1);
        for (float side : {-1.0f, 1.0f}) {
            const vec3 base(0.05f * side, 0.145f, 0.2f);
            PartRig::Draft& ear = draft(side < 0.0f ? "Ear L" : "Ear R", "Head", placed(base));
            const quat tilt = angle_axis(-16.0f * side, vec3_forward);
            add_blob(ear, base + tilt * vec3(0.0f, 0.045f, 0.0f), vec3(0.027f, 0.054f, 0.016f), fur_white, seed++, 0.05f, tilt, 0);
            add_blob(ear, base + tilt * vec3(0.0f, 0.04f, 0.008f), vec3(0.016f, 0.036f, 0.01f), inner_ear, seed++, 0.0f, tilt, 0);
            // The tuft at the tip.
            add_blob(ear, base + tilt * vec3(0.0f, 0.1f, -0.004f), vec3(0.012f, 0.024f, 0.01f), fur_white, seed++, 0.1f, tilt, 0);
        }
    }
    // The tail: a bushy S that rises behind and curls forward over the back. Each piece reaches well
    // into the next, so it reads as one brush of fur and not as beads.
    {
        const vec3 joints[] = {{0.0f, -0.06f, -0.22f}, {0.0f, 0.02f, -0.36f}, {0.0f, 0.2f, -0.44f},
                               {0.0f, 0.39f, -0.40f}, {0.0f, 0.5f, -0.27f}};
        const float fluff[] = {0.07f, 0.1f, 0.118f, 0.105f};
        std::string parent = "Body";
        for (int i = 0; i < 4; ++i) {
            const vec3 from = joints[i], to = joints[i + 1];
            const quat along = from_to_rotation(vec3_up, to - from);
            const std::string name = "Tail " + std::to_string(i + 1);
            PartRig::Draft& tail = draft(name, parent, placed(from, along));
            const float length = glm::length(to - from);
            add_blob(tail, (from + to) * 0.5f, vec3(fluff[i], length * 0.5f + fluff[i] * 0.85f, fluff[i] * 0.85f), fur_white, seed++,
                     0.22f, along, 1);
            parent = name;
        }
    }
    // Legs: slim in front, big haunches and long feet behind; each hangs from its joint.
    for (float side : {-1.0f, 1.0f}) {
        const vec3 shoulder(0.07f * side, -0.07f, 0.1f);
        PartRig::Draft& front = draft(side < 0.0f ? "Leg FL" : "Leg FR", "Body", placed(shoulder));
        add_blob(front, vec3(0.072f * side, -0.15f, 0.112f), vec3(0.031f, 0.088f, 0.034f), fur_white, seed++);
        add_blob(front, vec3(0.073f * side, -0.234f, 0.13f), vec3(0.028f, 0.016f, 0.04f), paw, seed++, 0.0f, quat_identity(), 1);
    }
    for (float side : {-1.0f, 1.0f}) {
        const vec3 hip(0.09f * side, -0.05f, -0.12f);
        PartRig::Draft& hind = draft(side < 0.0f ? "Leg BL" : "Leg BR", "Body", placed(hip));
        add_blob(hind, hip + vec3(0.008f * side, -0.045f, 0.02f), vec3(0.055f, 0.085f, 0.085f), fur_white, seed++, 0.05f, quat_identity(), 2);
        add_blob(hind, vec3(0.098f * side, -0.19f, -0.09f), vec3(0.027f, 0.055f, 0.03f), fur_white, seed++);
        add_blob(hind, vec3(0.098f * side, -0.234f, -0.055f), vec3(0.03f, 0.016f, 0.075f), paw, seed++, 0.0f, quat_identity(), 1);
    }

    return rig.finish(coat_uvs);
}

void build_squirrel_into(Object& model, std::string_view fur) {
    std::shared_ptr<Texture> coat = fur_texture(fur);
    if (!coat) {
        log_warning("the squirrel on '{}' has no fur called '{}'; it wears fur_red", model.path(), fur);
        coat = fur_texture("fur_red");
    }
    add_fur_textures(model.world());
    // A "Body" the scene already has (the one its climbing code holds) becomes the model's.
    build_parts_into(model, squirrel_parts(), coat);
    light_outline(model);
}

Object* build_squirrel(World& world, Object* parent, std::string_view fur) {
    Object* model = make_child(world, parent, "Squirrel Model");
    build_squirrel_into(*model, fur);
    return model;
}

}  // namespace woodland
