/*
 * Makes bushes, rocks, fallen logs and leaf piles from a seed and a size, and gives each its layer
 * and, except for leaf piles, a collider. The mesh comes from prop_mesh or is handed in
 * ready-made; build_prop_into adds it to an object, and build_prop creates that object first. Mesh
 * and collider are worked out separately from the same options, so the size limit and the log's
 * measures must stay the same on both sides.
 */
#include "woodland/props.h"

#include "platform/content/models/model_kit.h"
#include "platform/content/models/scene_parts.h"
#include "platform/core/world.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/primitive_colliders.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace woodland {
namespace {

const vec4 leaf_dark{0.22f, 0.42f, 0.17f, 1.0f};
const vec4 leaf_light{0.42f, 0.60f, 0.22f, 1.0f};
const vec4 stone{0.56f, 0.55f, 0.51f, 1.0f};
const vec4 stone_warm{0.62f, 0.57f, 0.49f, 1.0f};
const vec4 moss{0.38f, 0.50f, 0.19f, 1.0f};
const vec4 wood{0.45f, 0.33f, 0.23f, 1.0f};
const vec4 heartwood{0.78f, 0.62f, 0.42f, 1.0f};

// Used by the log's mesh and again for the radius of its capsule, which depends on how flat the
// sides are.
constexpr int log_sides = 9;

// Mesh and capsule both take their measures from these two functions: at size 1 a log is 0.25 in
// radius and 4 long.
float log_radius(float size) { return 0.25f * size; }
float log_length(float size) { return 4.0f * size; }

}  // namespace

// Matches exact names only; anything else, an empty name included, gives nullopt, and the caller
// picks the fallback.
std::optional<PropKind> prop_kind(std::string_view name) {
    if (name == "bush") return PropKind::bush;
    if (name == "rock") return PropKind::rock;
    if (name == "log") return PropKind::log;
    if (name == "leaf_pile") return PropKind::leaf_pile;
    return std::nullopt;
}

const char* to_string(PropKind kind) {
    switch (kind) {
    case PropKind::bush: return "bush";
    case PropKind::log: return "log";
    case PropKind::leaf_pile: return "leaf_pile";
    case PropKind::rock: break;
    }
    return "rock";
}

Mesh bush_mesh(std::uint32_t seed, float size, bool berries) {
    // Each mesh function mixes in a number of its own (301, 401, 501, 601), so a bush and a rock
    // with the same seed do not share a stream.
    Rng rng(mix_seed(seed, 301));
    FlatBuilder out;
    const int lobes = rng.range_int(3, 5);
    const vec4 tint = mix(leaf_dark, leaf_light, rng.range(0.2f, 0.8f));
    for (int i = 0; i < lobes; ++i) {
        // The first lobe is the large one in the middle. The others are smaller and stay close
        // enough to overlap it, so none stands apart.
        const vec2 at = i == 0 ? vec2(0.0f) : rng.in_disc() * (0.38f * size);
        const float r = size * (i == 0 ? 0.55f : rng.range(0.32f, 0.45f));
        // A lobe is centred at 0.72 r but extends 0.82 r up and down, so it dips into the ground
        // and leaves no gap: for r = 0.55 its lowest point is 0.396 - 0.451 = -0.055, lumps aside.
        const vec3 center(at.x, r * 0.72f, at.y);
        Rng faces = rng.fork(static_cast<std::uint64_t>(i));
        const vec4 lobe = jitter(tint, 0.08f, rng);
        out.append(blob(vec3(r, r * 0.82f, r), 1, 0.16f, seed * 7u + static_cast<std::uint32_t>(i),
                        [&](const vec3&, const vec3& n) {
                            // Faces pointing straight down get 0.7 of the lobe's colour and those
                            // pointing up get all of it, which paints a shade under the leaves.
                            return jitter(mix(scaled(lobe, 0.7f), lobe, 0.5f + 0.5f * n.y), 0.07f, faces);
                        }),
                   glm::translate(mat4(1.0f), center));
        // Berries draw from rng too, so for one seed a bush with berries shares its first lobe
        // with the plain bush, but not the later ones.
        if (!berries) continue;
        for (int b = 0; b < 4; ++b) {
            // Declarators run in order, whereas draws written as arguments of vec3() could run in
            // any order and give another bush with another compiler. dy starts at 0.1 to keep the
            // berries on the upper half.
            const float dz = rng.range(-1.0f, 1.0f), dy = rng.range(0.1f, 1.0f), dx = rng.range(-1.0f, 1.0f);
            const vec3 d = safe_normalize(vec3(dx, dy, dz));
            // At 0.95 of the lobe's radii a berry is set into the leaves instead of floating off
            // them.
            const vec3 p = center + d * vec3(r, r * 0.82f, r) * 0.95f;
            const vec4 red = jitter(vec4{0.80f, 0.12f, 0.14f, 1.0f}, 0.1f, rng);
            out.append(blob(vec3(0.045f * size), 0, 0.0f, 1u, [&](const vec3&, const vec3&) { return red; }),
                       glm::translate(mat4(1.0f), p));
        }
    }
    return out.finish();
}

Mesh rock_mesh(std::uint32_t seed, float size) {
    Rng rng(mix_seed(seed, 401));
    const float rz = rng.range(0.38f, 0.5f), ry = rng.range(0.32f, 0.45f), rx = rng.range(0.45f, 0.55f);
    const vec3 radii = vec3(rx, ry, rz) * size;
    const vec4 base = mix(stone, stone_warm, rng.uniform());
    Rng faces = rng.fork(1);
    // The moss is chosen before the rock is turned, which works because a turn about the vertical
    // leaves n.y unchanged. With radii.y = 0.4 the centre is later raised to 0.22, so the stone
    // reaches about 0.18 into the ground.
    const Mesh body = blob(radii, 1, 0.22f, seed * 13u + 5u, [&](const vec3&, const vec3& n) {
        vec4 c = jitter(base, 0.1f, faces);
        // Moss likes the tops of stones.
        if (n.y > 0.55f && faces.chance(0.6f)) c = mix(c, moss, faces.range(0.5f, 0.9f));
        return c;
    });
    FlatBuilder out;
    // Sunk a little, as if it had always been there.
    out.append(body, glm::translate(mat4(1.0f), vec3(0.0f, radii.y * 0.55f, 0.0f)) *
                         glm::rotate(mat4(1.0f), rng.range(0.0f, 2.0f * pi), vec3_up));
    return out.finish();
}

Mesh log_mesh(std::uint32_t seed, float length, float radius) {
    Rng rng(mix_seed(seed, 501));
    FlatBuilder out;
    // Roughly one ring for each 0.8 of length: length 3 gives int(3.75) + 1 = 4. The minimum of 3
    // gives short logs a middle ring and keeps the division by rings - 1 below from dividing by
    // zero.
    const int rings = std::max(3, static_cast<int>(length / 0.8f) + 1);
    std::vector<TubeRing> r;
    for (int i = 0; i < rings; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rings - 1);
        r.push_back({vec3(0.0f, 0.0f, -length * 0.5f + length * t), vec3_right, vec3_up, radius * rng.range(0.94f, 1.04f)});
    }
    TubeOptions o;
    o.sides = log_sides;
    o.cap_start = true;
    o.cap_end = true;
    o.cap_color = heartwood;
    Rng faces = rng.fork(2);
    o.color = [&](int, int side) {
        vec4 c = jitter(wood, 0.1f, faces);
        if (side % 2) c = scaled(c, 0.88f);
        // Sides 1..3 are the top (angles around +Y).
        const bool top = side >= 1 && side <= 3;
        if (top && faces.chance(0.5f)) c = mix(c, moss, faces.range(0.4f, 0.85f));
        return c;
    };
    tube(out, r, o);
    // A broken-off branch stub.
    const float z = rng.range(-0.25f, 0.25f) * length;
    // These angles point the stub up and towards +X. It starts on the log's axis, so nearly half
    // of its 2.2 radii is buried, which hides the joint.
    const float a = rng.range(0.3f, 1.2f);
    const vec3 from(0.0f, 0.0f, z);
    const vec3 dir = safe_normalize(vec3(std::cos(a), std::sin(a), 0.3f));
    TubeOptions stub;
    stub.sides = 5;
    stub.cap_color = heartwood;
    stub.color = [&](int, int) { return jitter(wood, 0.1f, faces); };
    tube(out, straight_rings(from, from + dir * (radius * 2.2f), radius * 0.35f, radius * 0.22f, 2), stub);
    return out.finish();
}

Mesh leaf_pile_mesh(std::uint32_t seed, float radius) {
    Rng rng(mix_seed(seed, 601));
    FlatBuilder out;
    const std::array<vec4, 5> colors = {vec4{0.86f, 0.48f, 0.16f, 1.0f}, vec4{0.78f, 0.30f, 0.14f, 1.0f},
                                        vec4{0.93f, 0.70f, 0.25f, 1.0f}, vec4{0.60f, 0.38f, 0.18f, 1.0f},
                                        vec4{0.70f, 0.52f, 0.20f, 1.0f}};
    const float height = radius * 0.42f;
    Rng faces = rng.fork(1);
    out.append(blob(vec3(radius * 0.85f, height, radius * 0.85f), 1, 0.15f, seed, [&](const vec3&, const vec3&) {
        return jitter(colors[static_cast<std::size_t>(faces.range_int(0, 4))], 0.1f, faces);
    }));
    // Loose leaves over the mound and a few strays around it, each tipped a little off the level.
    const int leaves = static_cast<int>(160.0f * radius * radius) + 40;
    // The count grows with the pile's area, on top of 40 for the smallest: radius 0.5 gives 80
    // leaves, radius 1 gives 200.
    for (int i = 0; i < leaves; ++i) {
        const vec2 at = rng.in_disc() * radius * 1.15f;
        // d is the leaf's distance as a share of the mound's radius, and y follows the mound's
        // dome: at radius 1, a leaf 0.51 out has d = 0.6 and y = 0.42 * 0.8 + 0.015 = 0.351.
        // Strays beyond the mound are held at d = 1 and lie 0.015 up.
        const float d = std::min(glm::length(at) / (radius * 0.85f), 1.0f);
        const float y = height * std::sqrt(std::max(0.0f, 1.0f - d * d)) + 0.015f;
        const float a = rng.range(0.0f, 2.0f * pi);
        const float s = rng.range(0.06f, 0.11f);
        const vec3 c(at.x, y, at.y);
        // u is half the leaf's length and v half its width, at right angles seen from above; their
        // small random heights give the tilt.
        const vec3 u(std::cos(a) * s, rng.range(-0.04f, 0.04f), std::sin(a) * s);
        const vec3 v(-std::sin(a) * s * 0.5f, rng.range(-0.04f, 0.04f), std::cos(a) * s * 0.5f);
        const vec4 col = jitter(colors[static_cast<std::size_t>(rng.range_int(0, 4))], 0.1f, rng);
        out.triangle_facing(c - u, c + v, c + u, col, vec3_up);
        out.triangle_facing(c - u, c + u, c - v, scaled(col, 0.9f), vec3_up);
    }
    return out.finish();
}

Mesh prop_mesh(const PropOptions& o) {
    // Must match the limit in build_prop_into, or the colliders of very small props would not fit.
    // A size of 0 or less is built as 0.05.
    const float size = std::max(o.size, 0.05f);
    switch (o.kind) {
    case PropKind::bush: return bush_mesh(o.seed, size, o.berries);
    case PropKind::rock: return rock_mesh(o.seed, size);
    case PropKind::log: {
        const float radius = log_radius(size), length = log_length(size);
        FlatBuilder placed;
        // Half sunk into the leaf litter.
        placed.append(log_mesh(o.seed, length, radius), glm::translate(mat4(1.0f), vec3(0.0f, radius * 0.8f, 0.0f)));
        return placed.finish();
    }
    case PropKind::leaf_pile: return leaf_pile_mesh(o.seed, size);
    }
    return Mesh();
}

void build_prop_into(Object& prop, const PropOptions& o) { build_prop_into(prop, o, prop_mesh(o)); }

// `mesh` has to come from the same options, because the bush and log colliders are computed from
// `o` and not measured from the mesh.
void build_prop_into(Object& prop, const PropOptions& o, Mesh mesh) {
    const float size = std::max(o.size, 0.05f);
    switch (o.kind) {
    case PropKind::bush: {
        prop.set_layer(scenery_layer);
        add_mesh(prop, std::move(mesh));
        auto* core = prop.add_component<SphereCollider>();
        // At size 1 this sphere spans -0.02 to 0.82 in height with a radius of 0.42, less than the
        // middle lobe's 0.55, so the outer leaves give way and only the core is solid.
        core->set_center(vec3(0.0f, 0.4f * size, 0.0f));
        core->set_radius(0.42f * size);
        break;
    }
    case PropKind::rock: {
        prop.set_layer(walkable_layer);
        // The collider's copies have to be taken before the mesh is moved into add_mesh below,
        // which may leave it empty.
        std::vector<vec3> vertices(mesh.positions.begin(), mesh.positions.end());
        std::vector<int> indices(mesh.indices.begin(), mesh.indices.end());
        prop.add_component<MeshCollider>()->set_mesh(std::move(vertices), std::move(indices));
        add_mesh(prop, std::move(mesh));
        break;
    }
    case PropKind::log: {
        prop.set_layer(walkable_layer);
        const float radius = log_radius(size), length = log_length(size);
        add_mesh(prop, std::move(mesh));
        auto* capsule = prop.add_component<CapsuleCollider>();
        // Halfway between the corners of the nine-sided log and the middles of its flat sides:
        // cos(pi / 9) = 0.94, so a radius of 0.25 gives about 0.242.
        const float r = radius * (1.0f + std::cos(pi / static_cast<float>(log_sides))) * 0.5f;
        capsule->set_direction(2);
        capsule->set_radius(r);
        capsule->set_height(length);
        // The same lift of 0.8 radius that prop_mesh gives the log; change both together or the
        // collider leaves the bark.
        capsule->set_center(vec3(0.0f, radius * 0.8f, 0.0f));
        break;
    }
    case PropKind::leaf_pile: {
        prop.set_layer(scenery_layer);
        add_mesh(prop, std::move(mesh), ShadowMode::off);
        break;
    }
    }
}

Object* build_prop(World& world, Object* parent, const PropOptions& options) {
    return build_prop(world, parent, options, prop_mesh(options));
}

Object* build_prop(World& world, Object* parent, const PropOptions& options, Mesh mesh) {
    // Indexed by the kind's value, so the order must stay that of PropKind.
    static constexpr std::array<const char*, 4> names = {"Bush", "Rock", "Log", "Leaf Pile"};
    Object* prop = make_child(world, parent, names[static_cast<std::size_t>(options.kind)]);
    build_prop_into(*prop, options, std::move(mesh));
    return prop;
}

}  // namespace woodland
