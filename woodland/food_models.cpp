/*
 * Builds five small foods from lumpy blobs, tapered tubes and flat leaves, gathered in one
 * FlatBuilder per food. food_mesh turns a kind and a seed into a random stream and hands it to
 * that kind's function, which draws from it in a fixed order: the same pair gives the same mesh,
 * and an added or moved draw changes the look of what follows. build_food_into puts only the mesh
 * on an object, while build_food makes a whole pickable one with the two spheres that
 * food_colliders lists.
 */
#include "woodland/food_models.h"

#include "platform/content/models/model_kit.h"
#include "platform/content/models/scene_parts.h"
#include "platform/core/world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace woodland {
namespace {

mat4 at(const vec3& p) { return glm::translate(mat4(1.0f), p); }

void add_blob(FlatBuilder& out, const vec3& center, const vec3& radii, const vec4& color, Rng& rng, float lumpiness = 0.05f,
              int subdivisions = 1, float variation = 0.06f) {
    // One number from the food's stream seeds both the lumps and a forked stream for the face
    // colours. Each blob thus gets its own shape, and the number of faces it colours does not
    // change what rng gives next.
    const std::uint32_t seed = static_cast<std::uint32_t>(rng.next());
    Rng faces = rng.fork(seed);
    out.append(blob(radii, subdivisions, lumpiness, seed, [&](const vec3&, const vec3&) { return jitter(color, variation, faces); }),
               at(center));
}

void add_stem(FlatBuilder& out, const vec3& from, const vec3& to, float radius, const vec4& color) {
    TubeOptions o;
    o.sides = 5;
    o.cap_color = color;
    o.color = [&](int, int side) { return side % 2 ? scaled(color, 0.85f) : color; };
    tube(out, straight_rings(from, to, radius, radius * 0.8f, 2), o);
}

// Two triangles share the midrib from base to base + along. `across` is half the leaf's width,
// laid off from the middle of the midrib, and the second half is darker so the two read apart.
void add_leaf(FlatBuilder& out, const vec3& base, const vec3& along, const vec3& across, const vec4& color) {
    const vec3 mid = base + along * 0.5f;
    out.sheet(base, mid + across, base + along, color);
    out.sheet(base, base + along, mid - across, scaled(color, 0.85f));
}

Mesh nut(Rng& rng) {
    FlatBuilder out;
    add_blob(out, vec3(0.0f, -0.005f, 0.0f), vec3(0.075f, 0.07f, 0.08f), vec4{0.62f, 0.40f, 0.20f, 1.0f}, rng);
    add_blob(out, vec3(0.0f, 0.062f, 0.0f), vec3(0.024f, 0.026f, 0.024f), vec4{0.42f, 0.27f, 0.14f, 1.0f}, rng, 0.0f, 0);
    add_blob(out, vec3(0.0f, -0.062f, 0.0f), vec3(0.055f, 0.016f, 0.06f), vec4{0.82f, 0.70f, 0.50f, 1.0f}, rng, 0.0f);
    return out.finish();
}

Mesh acorn(Rng& rng) {
    FlatBuilder out;
    add_blob(out, vec3(0.0f, -0.005f, 0.0f), vec3(0.062f, 0.08f, 0.062f), vec4{0.72f, 0.50f, 0.22f, 1.0f}, rng);
    add_blob(out, vec3(0.0f, -0.085f, 0.0f), vec3(0.016f, 0.018f, 0.016f), vec4{0.45f, 0.32f, 0.16f, 1.0f}, rng, 0.0f, 0);
    // The cap's scales: rough and uneven.
    add_blob(out, vec3(0.0f, 0.048f, 0.0f), vec3(0.076f, 0.042f, 0.076f), vec4{0.45f, 0.33f, 0.19f, 1.0f}, rng, 0.12f, 1, 0.16f);
    add_stem(out, vec3(0.0f, 0.08f, 0.0f), vec3(0.012f, 0.118f, 0.004f), 0.011f, vec4{0.40f, 0.29f, 0.16f, 1.0f});
    return out.finish();
}

Mesh berries(Rng& rng) {
    FlatBuilder out;
    const vec4 reds[] = {{0.84f, 0.12f, 0.15f, 1.0f}, {0.70f, 0.08f, 0.14f, 1.0f}, {0.92f, 0.22f, 0.18f, 1.0f}};
    struct Berry {
        float angle, radius, y;
    };
    // Three berries lie low, 2.1 radians apart, three more sit over the gaps, half a step (1.05)
    // round, and one closes the top. The second berry, for example, is at x = cos(2.1) * 0.042 =
    // -0.021 and z = 0.036.
    const Berry cluster[] = {{0.0f, 0.042f, -0.04f}, {2.1f, 0.042f, -0.04f}, {4.2f, 0.042f, -0.04f}, {1.05f, 0.046f, 0.0f},
                             {3.15f, 0.046f, 0.0f},  {5.25f, 0.046f, 0.0f},  {0.5f, 0.01f, 0.04f}};
    for (const Berry& b : cluster) {
        const vec3 c(std::cos(b.angle) * b.radius, b.y, std::sin(b.angle) * b.radius);
        add_blob(out, c, vec3(0.034f), reds[rng.range_int(0, 2)], rng, 0.04f);
        // Each stalk starts inside its berry, 0.02 above the centre, and they all end at one point
        // 0.075 up, where the two leaves are attached as well.
        add_stem(out, c + vec3(0.0f, 0.02f, 0.0f), vec3(0.0f, 0.075f, 0.0f), 0.004f, vec4{0.38f, 0.45f, 0.18f, 1.0f});
    }
    const vec4 green{0.30f, 0.56f, 0.20f, 1.0f};
    add_leaf(out, vec3(0.0f, 0.075f, 0.0f), vec3(0.07f, 0.02f, 0.03f), vec3(0.0f, 0.004f, 0.028f), green);
    add_leaf(out, vec3(0.0f, 0.075f, 0.0f), vec3(-0.06f, 0.025f, -0.04f), vec3(0.02f, 0.004f, -0.024f), scaled(green, 0.9f));
    return out.finish();
}

Mesh mushroom(Rng& rng) {
    FlatBuilder out;
    const vec4 cream{0.94f, 0.91f, 0.83f, 1.0f};
    TubeOptions stem;
    stem.sides = 7;
    stem.cap_start = true;
    // The top end can stay open because it is hidden: the stem stops at 0.04, just above the cap's
    // flat underside at 0.035.
    stem.cap_end = false;
    stem.cap_color = scaled(cream, 0.8f);
    stem.color = [&](int, int) { return jitter(cream, 0.04f, rng); };
    tube(out, straight_rings(vec3(0.0f, -0.085f, 0.0f), vec3(0.0f, 0.04f, 0.0f), 0.032f, 0.025f, 3), stem);

    // The cap, turned on a lathe: (radius, height) from the gills' middle to the crown.
    const vec2 profile[] = {{0.02f, 0.035f}, {0.1f, 0.035f}, {0.108f, 0.05f}, {0.096f, 0.075f}, {0.07f, 0.095f}, {0.035f, 0.107f}, {0.004f, 0.11f}};
    std::vector<TubeRing> rings;
    for (const vec2& p : profile) rings.push_back({vec3(0.0f, p.y, 0.0f), vec3_right, vec3_forward, p.x});
    TubeOptions cap;
    cap.sides = 9;
    cap.cap_start = true;
    cap.cap_end = true;
    cap.cap_color = vec4{0.86f, 0.78f, 0.66f, 1.0f};
    const vec4 red{0.86f, 0.17f, 0.12f, 1.0f};
    // Ring 0 is the band between the first two profile points, radius 0.02 to 0.1 at one height,
    // so it is the flat underside. In the bands above, each face has a chance of 0.24 to turn
    // pale, which makes the spots.
    cap.color = [&](int ring, int) {
        if (ring == 0) return jitter(vec4{0.88f, 0.80f, 0.68f, 1.0f}, 0.05f, rng);  // the gills
        return rng.chance(0.24f) ? jitter(vec4{0.98f, 0.96f, 0.90f, 1.0f}, 0.02f, rng) : jitter(red, 0.06f, rng);
    };
    tube(out, rings, cap);
    return out.finish();
}

Mesh apple(Rng& rng) {
    FlatBuilder out;
    const vec4 red{0.80f, 0.17f, 0.13f, 1.0f};
    const vec4 blush{0.80f, 0.66f, 0.24f, 1.0f};
    const std::uint32_t seed = static_cast<std::uint32_t>(rng.next());
    Rng faces = rng.fork(seed);
    // The blush depends on the place, mostly on c.x: at c = (0.055, 0, 0) the sum is halfway from
    // 0.02 to 0.09, so red and blush mix equally, and below 0.02 the skin stays red. add_blob
    // gives its colour no position, so the blob is built here directly.
    out.append(blob(vec3(0.105f, 0.094f, 0.105f), 1, 0.04f, seed, [&](const vec3& c, const vec3&) {
        // A sunny cheek on one side, red round the rest.
        return jitter(mix(red, blush, smoothstep(0.02f, 0.09f, c.x + 0.3f * c.y)), 0.05f, faces);
    }));
    // The dimple the stem grows from.
    add_blob(out, vec3(0.0f, 0.084f, 0.0f), vec3(0.03f, 0.012f, 0.03f), vec4{0.55f, 0.42f, 0.14f, 1.0f}, rng, 0.0f, 0);
    add_stem(out, vec3(0.0f, 0.08f, 0.0f), vec3(0.012f, 0.13f, 0.0f), 0.008f, vec4{0.40f, 0.27f, 0.14f, 1.0f});
    add_leaf(out, vec3(0.01f, 0.118f, 0.0f), vec3(0.06f, 0.012f, 0.03f), vec3(-0.008f, 0.006f, 0.022f), vec4{0.34f, 0.58f, 0.20f, 1.0f});
    return out.finish();
}

}  // namespace

// A name's position in food_names is the enumerator's value, so both lists must keep one order.
// The match is exact, case included; an unknown or empty name gives nullopt and leaves the
// fallback to the caller.
std::optional<FoodKind> food_kind(std::string_view name) {
    for (std::size_t i = 0; i < food_names.size(); ++i)
        if (name == food_names[i]) return static_cast<FoodKind>(i);
    return std::nullopt;
}

const char* to_string(FoodKind kind) { return food_names[static_cast<std::size_t>(kind)]; }

Mesh food_mesh(FoodKind kind, std::uint32_t seed) {
    // Mixing in the kind gives each food its own stream for the same seed: seed 1 becomes
    // mix_seed(1, 700) for a nut and mix_seed(1, 704) for an apple.
    Rng rng(mix_seed(seed, 700u + static_cast<std::uint64_t>(kind)));
    switch (kind) {
    case FoodKind::acorn: return acorn(rng);
    case FoodKind::berries: return berries(rng);
    case FoodKind::mushroom: return mushroom(rng);
    case FoodKind::apple: return apple(rng);
    case FoodKind::nut: break;
    }
    return nut(rng);
}

// The part's sphere has to stand out beyond the body's to be met on its own: the acorn's body
// reaches up to 0.08, its cap to 0.06 + 0.06 = 0.12. The centres follow the meshes above, so
// moving a cap or stem there means changing it here.
FoodColliders food_colliders(FoodKind kind) {
    switch (kind) {
    case FoodKind::acorn: return {0.08f, "Cap", vec3(0.0f, 0.06f, 0.0f), 0.06f};
    case FoodKind::berries: return {0.075f, "Stem", vec3(0.0f, 0.07f, 0.0f), 0.035f};
    case FoodKind::mushroom: return {0.085f, "Cap", vec3(0.0f, 0.06f, 0.0f), 0.075f};
    case FoodKind::apple: return {0.1f, "Stem", vec3(0.0f, 0.095f, 0.0f), 0.035f};
    case FoodKind::nut: break;
    }
    return {0.075f, "Tip", vec3(0.0f, 0.06f, 0.0f), 0.03f};
}

void build_food_into(Object& food, FoodKind kind, std::uint32_t seed) { add_mesh(food, food_mesh(kind, seed)); }

Object* build_food(World& world, Object* parent, FoodKind kind, std::uint32_t seed) {
    // Indexed by the enum's value, so the order must stay that of FoodKind.
    static constexpr std::array<const char*, 5> names = {"Nut", "Acorn", "Berries", "Mushroom", "Apple"};
    const FoodColliders c = food_colliders(kind);
    Object* food = make_child(world, parent, names[static_cast<std::size_t>(kind)]);
    food->set_tag("pick");
    food->add_component<RigidBody>()->set_mass(0.05f);
    food->add_component<SphereCollider>()->set_radius(c.body_radius);
    build_food_into(*food, kind, seed);
    // The child carries only a tag and a sphere, since the mesh on the food already shows the
    // part.
    Object* part = food->create_child(c.part_name);
    part->set_tag("pick");
    part->transform().set_local_position(c.part_center);
    part->add_component<SphereCollider>()->set_radius(c.part_radius);
    return food;
}

}  // namespace woodland
