/*
 * Builds a tree in three stages: a seeded shape, flat-shaded meshes cut from that shape, and scene
 * objects with colliders. tree_shape sizes the trunk and crown, then places the limbs. tree_meshes
 * colours and cuts the trunk, branches and crown from the finished shape, and build_tree_into
 * hangs them under one Trunk object. The random draws come in a fixed sequence, so adding,
 * dropping or reordering one changes the trees that existing seeds give. The meshes handed to
 * build_tree_into must come from the same shape, since branches are paired with their meshes by
 * index.
 */
#include "woodland/trees.h"

#include "platform/content/models/model_kit.h"
#include "platform/content/models/scene_parts.h"
#include "platform/core/world.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/primitive_colliders.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace woodland {
namespace {

constexpr float degrees = pi / 180.0f;

// Yaw 0 looks along +Z and grows towards +X, with elevation measured up from the horizontal. The
// result has length 1, so callers multiply it by a length: yaw 0 at 8 degrees gives about (0,
// 0.139, 0.990).
vec3 direction_from(float yaw, float elevation) {
    return {std::sin(yaw) * std::cos(elevation), std::sin(elevation), std::cos(yaw) * std::cos(elevation)};
}

// Walkable branches have eight faces, so that a box lies on four of them.
constexpr int branch_sides = 8;

// The capsule that best stands in for a faceted tube of `radius` (to its corners): between the
// corners and the middle of the faces, so paws neither sink into the bark nor float above it.
float capsule_radius(float radius, int sides) {
    // The middle of a face lies at radius * cos(pi / sides), and this takes the average of that
    // and the corner radius. With 8 sides the factor is (1 + 0.924) / 2 = 0.962. The floor of 3
    // sides keeps the division away from zero.
    return radius * (1.0f + std::cos(pi / static_cast<float>(std::max(sides, 3)))) * 0.5f;
}

struct Palette {
    vec4 bark;
    vec4 leaves;
};

const vec4 moss{0.36f, 0.47f, 0.18f, 1.0f};
const vec4 heartwood{0.74f, 0.58f, 0.38f, 1.0f};
// The chamber lies in the trunk's shadow and has only the ambient light, so its wood is pale enough
// to show the squirrel and its food against it.
const vec4 hollow_wall{0.62f, 0.45f, 0.30f, 1.0f};
const vec4 hollow_floor{0.78f, 0.58f, 0.38f, 1.0f};

// leaf_color picks from this table and the autumn one with a draw from 0 to 3, so the sizes and
// that range must change together.
const std::array<vec4, 4> summer_leaves = {vec4{0.33f, 0.56f, 0.20f, 1.0f}, vec4{0.40f, 0.61f, 0.22f, 1.0f},
                                           vec4{0.28f, 0.50f, 0.19f, 1.0f}, vec4{0.47f, 0.64f, 0.24f, 1.0f}};
const std::array<vec4, 4> autumn_leaves = {vec4{0.88f, 0.56f, 0.18f, 1.0f}, vec4{0.80f, 0.36f, 0.15f, 1.0f},
                                           vec4{0.92f, 0.72f, 0.26f, 1.0f}, vec4{0.70f, 0.45f, 0.16f, 1.0f}};

// Oak falls through to the last return, which also gives a value outside the enum a colour.
vec4 bark_color(TreeKind kind) {
    switch (kind) {
        case TreeKind::birch: return {0.90f, 0.88f, 0.82f, 1.0f};
        case TreeKind::pine: return {0.50f, 0.31f, 0.21f, 1.0f};
        case TreeKind::hollow_oak: return {0.40f, 0.31f, 0.23f, 1.0f};
        case TreeKind::oak: break;
    }
    return {0.44f, 0.33f, 0.24f, 1.0f};
}

// Gives trees of one seed but different kinds streams of their own. It rests on the enumerator's
// number, so renumbering TreeKind changes the trees that existing seeds give.
std::uint64_t kind_salt(TreeKind kind) { return 1000u + static_cast<std::uint64_t>(kind); }

// ---- the trunk ----

struct TrunkFaces {
    // Held by reference, so the shape must outlive the painter.
    const TreeShape& shape;
    // The painter's own stream, moved on by each face it colours: the colours depend on the order
    // in which faces are asked for.
    Rng rng;
    vec4 base;

    // The colour of one bark face, from its column `side` and the height `y` of the ring it
    // belongs to. It starts from the jittered base colour and darkens or mosses it by kind.
    vec4 face(int side, float y) {
        vec4 c = jitter(base, 0.09f, rng);
        const TreeKind kind = shape.options.kind;
        if (kind == TreeKind::birch) {
            // The birch's foot is a duller brown-grey: the rings at -0.3, 0 and 0.15 fall under
            // this limit, the one at 0.4 does not. Above it about a quarter of the faces become
            // dark patches.
            if (y < 0.4f)
                c = jitter(vec4{0.46f, 0.43f, 0.38f, 1.0f}, 0.08f, rng);
            else if (rng.chance(0.24f))
                c = jitter(vec4{0.22f, 0.21f, 0.20f, 1.0f}, 0.1f, rng);
            return c;
        }
        // Fissures run up the bark: every other column a little darker.
        if (side % 2 == 1) c = scaled(c, 0.88f);
        // The chance is tested last, so a draw is spent only on faces low enough and of a mossy
        // kind. Moving it forward would shift the colours of the faces that follow.
        const float moss_line = kind == TreeKind::hollow_oak ? 1.6f : 0.7f;
        if (y < moss_line && kind != TreeKind::pine && rng.chance(0.55f)) c = mix(c, moss, rng.range(0.35f, 0.75f));
        return c;
    }
};

float lobes(float angle, std::uint32_t seed, TreeKind kind) {
    const float phase = static_cast<float>(seed % 628u) * 0.01f;
    const float strength = kind == TreeKind::hollow_oak ? 1.4f : 1.0f;
    return 1.0f + strength * (0.05f * std::sin(3.0f * angle + phase) + 0.03f * std::sin(5.0f * angle + 2.0f * phase));
}

// Heights of the trunk's rings, lowest first. They begin below y = 0 so the foot is buried, stand
// close together where the flare bends the outline, then go on in steps of about 0.95 to a top
// above s.height, inside the crown.
std::vector<float> ring_heights(const TreeShape& s) {
    std::vector<float> h = {-0.3f, 0.0f, 0.15f, 0.4f, 0.8f};
    const float top = s.height + (s.options.kind == TreeKind::pine ? 0.2f : 0.7f);
    std::vector<float> fixed;
    if (s.hollow) fixed = {s.opening_bottom, s.opening_top, s.chamber_top};
    float y = 0.8f;
    // Stopping within 0.2 of the top avoids beginning another full step there.
    while (y < top - 0.2f) {
        // On the default Hollow Oak the step from 3.65 would end at 4.6. The sill at 4.5 lies
        // between 3.70 and 4.90, so the ring moves there, and the next two land on 5.5 and 6.0.
        // add_hollow_trunk finds the doorway by these exact heights, and a ring missing them would
        // leave its bark closed.
        float next = std::min(y + 0.95f, top);
        // Rings land on the opening's edges so the hole has straight sides.
        for (float f : fixed)
            if (f > y + 0.05f && f < next + 0.3f) next = f;
        h.push_back(next);
        y = next;
    }
    // Closes the gap of up to 0.2 that the loop may leave, so the trunk still ends at `top`.
    if (h.back() < top) h.push_back(top);
    return h;
}

void add_roots(FlatBuilder& out, const TreeShape& s, Rng& rng) {
    if (s.options.kind == TreeKind::birch || s.options.kind == TreeKind::pine) return;
    const int count = s.options.kind == TreeKind::hollow_oak ? 7 : rng.range_int(3, 5);
    const float r = s.base_radius;
    const float offset = rng.range(0.0f, 2.0f * pi);
    for (int i = 0; i < count; ++i) {
        // The jitter is at most a fifth of the spacing, so neighbours keep at least three fifths
        // of it. With 7 roots that is 51.4 degrees apart on average and never under 30.9.
        const float yaw =
            offset + 2.0f * pi * (static_cast<float>(i) + rng.range(-0.2f, 0.2f)) / static_cast<float>(count);
        const vec3 out_dir(std::sin(yaw), 0.0f, std::cos(yaw));
        const vec3 from = out_dir * (r * 0.55f) + vec3(0.0f, r * 0.55f, 0.0f);
        // The tip ends 0.12 below y = 0, so the root runs into the ground and its open end needs
        // no cap.
        const vec3 to = out_dir * (r * rng.range(1.9f, 2.5f)) + vec3(0.0f, -0.12f, 0.0f);
        TubeOptions o;
        o.sides = 5;
        o.cap_end = false;
        // The colour callback refers to `colors` and `base`, so both have to live until tube has
        // run.
        Rng colors = rng.fork(static_cast<std::uint64_t>(i));
        const vec4 base = bark_color(s.options.kind);
        o.color = [&](int, int) {
            return colors.chance(0.5f) ? mix(jitter(base, 0.1f, colors), moss, 0.5f) : jitter(base, 0.1f, colors);
        };
        tube(out, straight_rings(from, to, r * 0.42f, r * 0.08f, 3), o);
    }
}

// A plain trunk: rings up the tree, the lobes of old bark around each.
void add_trunk(FlatBuilder& out, const TreeShape& s, Rng& rng) {
    std::vector<TubeRing> rings;
    // The buried ring takes the radius at y = 0, so the trunk goes straight down into the ground.
    for (float y : ring_heights(s))
        rings.push_back({vec3(0.0f, y, 0.0f), vec3_right, vec3_forward, s.trunk_radius_at(std::max(y, 0.0f))});
    TrunkFaces faces{s, rng.fork(3), bark_color(s.options.kind)};
    TubeOptions o;
    o.sides = s.sides;
    o.cap_end = true;
    o.cap_color = heartwood;
    // The same lobes shape the Hollow Oak's outer wall, where they are applied by hand.
    o.radius_scale = [&](int, float angle) { return lobes(angle, s.options.seed, s.options.kind); };
    o.color = [&](int ring, int side) { return faces.face(side, rings[static_cast<std::size_t>(ring)].center.y); };
    tube(out, rings, o);
}

// The Hollow Oak's trunk: the same rings, with a doorway cut through the wall facing +Z and a
// chamber behind it whose floor continues the doorway's sill.
void add_hollow_trunk(FlatBuilder& out, const TreeShape& s, Rng& rng) {
    const int n = s.sides;
    const std::vector<float> heights = ring_heights(s);
    // Corners sit half a face off the axis, which puts the middle of a face, not a corner, on +Z
    // where the doorway opens.
    auto angle = [n](int j) { return 2.0f * pi * (static_cast<float>(j) + 0.5f) / static_cast<float>(n); };
    // A corner of the bark at height y. Taking j modulo n makes corner n repeat corner 0 float for
    // float, which closes the seam and lets set_collision_mesh join the two.
    auto outer = [&](float y, int j) {
        const float a = angle(j % n);
        return vec3(std::sin(a), 0.0f, std::cos(a)) * s.trunk_radius_at(std::max(y, 0.0f)) *
                   lobes(a, s.options.seed, s.options.kind) +
               vec3(0.0f, y, 0.0f);
    };
    // The chamber's wall is a plain prism without lobes. It uses the same angles as the bark, so
    // sill, lintel and doorway sides join matching corners.
    auto inner = [&](float y, int j) {
        const float a = angle(j % n);
        return vec3(std::sin(a) * s.chamber_radius, y, std::cos(a) * s.chamber_radius);
    };
    // Face j runs from corner j to corner j + 1; its middle looks along angle (j + 1) / n.
    auto in_opening = [&](int j) {
        // Angles past half a turn are wrapped to negative ones, so both sides of +Z compare alike.
        // With 16 sides, faces 14, 15 and 0 have middles at -0.393, 0 and 0.393 radians, within
        // the half angle of 0.599. The next ones, at 0.785, stay closed.
        float middle = 2.0f * pi * static_cast<float>(j + 1) / static_cast<float>(n);
        if (middle > pi) middle -= 2.0f * pi;
        return std::abs(middle) < s.opening_half_angle;
    };
    auto radial = [](const vec3& p) { return vec3(p.x, 0.0f, p.z); };

    TrunkFaces faces{s, rng.fork(3), bark_color(s.options.kind)};
    for (std::size_t k = 0; k + 1 < heights.size(); ++k) {
        const float y0 = heights[k], y1 = heights[k + 1];
        // A band is part of the doorway only if it lies wholly between sill and lintel. The small
        // tolerance absorbs rounding in the ring heights.
        const bool doorway = y0 >= s.opening_bottom - 1e-4f && y1 <= s.opening_top + 1e-4f;
        for (int j = 0; j < n; ++j) {
            if (doorway && in_opening(j)) continue;
            const vec3 a = outer(y0, j), b = outer(y0, j + 1), c = outer(y1, j + 1), d = outer(y1, j);
            const vec4 color = faces.face(j, y0);
            // The sum of the four corners, flattened, points away from the trunk's axis. Only its
            // direction matters, so it is not divided by four.
            const vec3 side = radial(a + b + c + d);
            out.triangle_facing(a, b, c, color, side);
            out.triangle_facing(a, c, d, color, side);
        }
    }
    const float top = heights.back();
    for (int j = 0; j < n; ++j)
        out.triangle_facing(vec3(0.0f, top, 0.0f), outer(top, j), outer(top, j + 1), heartwood, vec3_up);

    const float floor = s.opening_bottom, lintel = s.opening_top, ceiling = s.chamber_top;
    // One wedge of the chamber per turn: wall or cut wood up to the lintel, wall from there to the
    // ceiling, then a slice of floor and of ceiling.
    for (int j = 0; j < n; ++j) {
        const vec3 i0 = inner(floor, j), i1 = inner(floor, j + 1);
        const vec3 m0 = inner(lintel, j), m1 = inner(lintel, j + 1);
        const vec3 c0 = inner(ceiling, j), c1 = inner(ceiling, j + 1);
        const vec3 inward = -radial(i0 + i1);
        // Drawn for the doorway's wedges too, because their wall above the lintel uses it.
        const vec4 wall = jitter(hollow_wall, 0.2f, rng);
        if (!in_opening(j)) {
            out.triangle_facing(i0, i1, m1, wall, inward);
            out.triangle_facing(i0, m1, m0, wall, inward);
        } else {
            // The doorway's sill and lintel: cut wood, lighter than the bark around it.
            const vec3 o0 = outer(floor, j), o1 = outer(floor, j + 1);
            const vec3 t0 = outer(lintel, j), t1 = outer(lintel, j + 1);
            const vec4 cut = jitter(heartwood, 0.08f, rng);
            out.triangle_facing(o0, o1, i1, cut, vec3_up);
            out.triangle_facing(o0, i1, i0, cut, vec3_up);
            out.triangle_facing(t0, t1, m1, scaled(cut, 0.8f), vec3_down);
            out.triangle_facing(t0, m1, m0, scaled(cut, 0.8f), vec3_down);
        }
        // Between lintel and ceiling the wall goes all the way round, over the doorway as well.
        out.triangle_facing(m0, m1, c1, wall, inward);
        out.triangle_facing(m0, c1, c0, wall, inward);
        out.triangle_facing(vec3(0.0f, floor, 0.0f), i0, i1, jitter(hollow_floor, 0.15f, rng), vec3_up);
        out.triangle_facing(vec3(0.0f, ceiling, 0.0f), c0, c1, hollow_wall, vec3_down);
    }
    // The doorway's sides, looking into the opening.
    for (int j = 0; j < n; ++j) {
        // A side belongs where an open face meets a closed one. With 16 sides the left edge is at
        // face 14 and the right at face 0. Adding n before taking the remainder keeps the index
        // from going negative at j = 0.
        const bool left_edge = in_opening(j) && !in_opening((j + n - 1) % n);
        const bool right_edge = in_opening(j) && !in_opening((j + 1) % n);
        for (int edge = 0; edge < 2; ++edge) {
            if (edge == 0 && !left_edge) continue;
            if (edge == 1 && !right_edge) continue;
            // The left side stands on the face's first corner and the right on its second, which
            // may be corner n, hence the remainder below.
            const int corner = edge == 0 ? j : j + 1;
            const float a = angle(corner % n);
            // Points along the ring towards growing angles. From the left edge that is into the
            // opening, and from the right edge it is away from it, so the sign is turned there.
            const vec3 tangent(std::cos(a), 0.0f, -std::sin(a));
            const vec3 facing = edge == 0 ? tangent : -tangent;
            const vec3 p0 = outer(floor, corner), p1 = outer(lintel, corner), q1 = inner(lintel, corner),
                       q0 = inner(floor, corner);
            const vec4 cut = jitter(heartwood, 0.08f, rng);
            out.triangle_facing(p0, p1, q1, cut, facing);
            out.triangle_facing(p0, q1, q0, cut, facing);
        }
    }
}

// ---- limbs and leaves ----

void add_limb(FlatBuilder& out, const Limb& limb, const vec4& base, Rng& rng, int sides, bool local) {
    // A local limb starts at the origin and runs along +Z, because its own Object carries the
    // position and rotation. Otherwise it is built in the tree's frame, to be merged into the
    // trunk's mesh.
    const vec3 from = local ? vec3(0.0f) : limb.base;
    const vec3 to = local ? vec3(0.0f, 0.0f, limb.length()) : limb.tip;
    TubeOptions o;
    o.sides = sides;
    // A face on top (and below and on each side), where the branch's box collider lies flat on it.
    if (local) o.angle_offset = pi / static_cast<float>(sides);
    o.cap_end = true;
    o.cap_color = heartwood;
    Rng colors = rng.fork(11);
    o.color = [&](int, int side) {
        return side % 2 ? scaled(jitter(base, 0.08f, colors), 0.9f) : jitter(base, 0.08f, colors);
    };
    // Roughly one ring per 0.9 of length: 3.2 gives 3 + 1 = 4. The minimum of two gives the tube
    // both its ends and keeps the division by rings - 1 below from being by zero.
    const int rings = std::max(2, static_cast<int>(limb.length() / 0.9f) + 1);
    std::vector<TubeRing> r;
    if (local) {
        // Built along +Z with X to the side and Y up, so faces line up with the branch's own frame.
        for (int i = 0; i < rings; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(rings - 1);
            r.push_back({to * t, vec3_right, vec3_up, limb.radius_at(t)});
        }
    } else {
        r = straight_rings(from, to, limb.base_radius, limb.tip_radius, rings);
    }
    tube(out, r, o);
}

// One colour for a whole blob or pine. Birches blend between two fixed colours by `autumn`, pines
// ignore it, and oaks mix a random summer leaf with a random autumn one.
vec4 leaf_color(const TreeShape& s, Rng& rng) {
    const TreeKind kind = s.options.kind;
    if (kind == TreeKind::birch)
        return jitter(mix(vec4{0.52f, 0.70f, 0.28f, 1.0f}, vec4{0.92f, 0.78f, 0.26f, 1.0f}, s.options.autumn), 0.06f,
                      rng);
    if (kind == TreeKind::pine) return jitter(vec4{0.17f, 0.38f, 0.23f, 1.0f}, 0.06f, rng);
    // Both palettes are drawn from even when `autumn` is 0 or 1, so changing the season recolours
    // an oak without moving its leaves.
    const vec4 summer = summer_leaves[static_cast<std::size_t>(rng.range_int(0, 3))];
    const vec4 autumn = autumn_leaves[static_cast<std::size_t>(rng.range_int(0, 3))];
    // The random factor lets blobs of one tree turn unevenly: autumn 0.5 gives mixes from 0.3 to
    // 0.6, while 0 stays pure summer. The clamp is needed because 1.0 may reach 1.2.
    return mix(summer, autumn, std::clamp(s.options.autumn * rng.range(0.6f, 1.2f), 0.0f, 1.0f));
}

// The seed decides the blob's lumps as well as the stream for its face colours, so blobs given the
// same seed and radii would look like copies.
void add_leaf_blob(FlatBuilder& out, const vec3& center, const vec3& radii, const vec4& color, std::uint32_t seed,
                   Rng& rng) {
    Rng faces = rng.fork(seed);
    const Mesh m = blob(radii, 1, 0.14f, seed, [&](const vec3&, const vec3& n) {
        // Sunlit tops a touch yellower, the undersides deep.
        const float light = 0.5f + 0.5f * n.y;
        vec4 c = mix(scaled(color, 0.72f), mix(color, vec4{0.85f, 0.86f, 0.40f, 1.0f}, 0.18f), light);
        return jitter(c, 0.06f, faces);
    });
    // The blob is made round the origin and moved into place here.
    out.append(m, glm::translate(mat4(1.0f), center));
}

// Five stacked cones. Each is 1.75 steps tall and so overlaps the next by 0.75 of a step: at
// height 9 the step is 1.7, the first cone spans 1.9 to 4.875 and the second starts at 3.6. The
// step is positive only for heights above 0.5.
void add_pine_tiers(FlatBuilder& out, const TreeShape& s, Rng& rng) {
    const int tiers = 5;
    const float bottom = 1.9f;
    const float top = s.height + 1.4f;
    const float step = (top - bottom) / static_cast<float>(tiers);
    const vec4 base = leaf_color(s, rng);
    for (int k = 0; k < tiers; ++k) {
        const float y = bottom + step * static_cast<float>(k);
        const float t = static_cast<float>(k) / static_cast<float>(tiers - 1);
        // Narrows from the full crown radius to 0.28 of it, plus 0.25 so the top cone keeps some
        // width. A radius of 2.2 gives 2.45 at the bottom and 0.87 at the top.
        const float radius = s.crown_radii.x * (1.0f - 0.72f * t) + 0.25f;
        const float tall = step * 1.75f;
        const int sides = 8;
        const vec3 apex(0.0f, y + tall, 0.0f);
        // Lifted above the rim, so the underside is a shallow hollow instead of a flat plate.
        const vec3 under(0.0f, y + 0.35f, 0.0f);
        std::vector<vec3> rim;
        const float turn = rng.range(0.0f, 2.0f * pi);
        for (int j = 0; j < sides; ++j) {
            const float a = turn + 2.0f * pi * static_cast<float>(j) / static_cast<float>(sides);
            const float r = radius * rng.range(0.85f, 1.1f);
            rim.push_back(vec3(std::sin(a) * r, y - rng.range(0.1f, 0.35f), std::cos(a) * r));
        }
        // Alternate tiers are scaled by 0.9 and 1.02, which tells the overlapping cones apart.
        const vec4 tier = scaled(base, 0.9f + 0.12f * static_cast<float>(k % 2));
        for (int j = 0; j < sides; ++j) {
            const vec3& a = rim[static_cast<std::size_t>(j)];
            const vec3& b = rim[static_cast<std::size_t>((j + 1) % sides)];
            // Points from the axis through the middle of the rim's edge; the small lift added
            // below tilts it upward like the cone's slope.
            const vec3 side = (a + b) * 0.5f - vec3(0.0f, y, 0.0f);
            out.triangle_facing(apex, a, b, jitter(tier, 0.07f, rng), side + vec3(0.0f, 0.3f, 0.0f));
            out.triangle_facing(under, b, a, scaled(tier, 0.6f), vec3_down);
        }
    }
}

// Fills the crown with blobs: a heart, lobes around it, then tufts at the limbs' ends. Pines take
// their tiers instead.
void add_crown(FlatBuilder& out, const TreeShape& s, Rng& rng) {
    if (s.options.kind == TreeKind::pine) {
        add_pine_tiers(out, s, rng);
        return;
    }
    const bool birch = s.options.kind == TreeKind::birch;
    const int count = s.options.kind == TreeKind::hollow_oak ? 13 : 8;
    // Each blob takes the next number. Neighbouring tree seeds start 31 apart, 38 for seed 1 and
    // 69 for seed 2, so they share no blob seeds while a tree has at most 31 blobs.
    std::uint32_t seed = s.options.seed * 31u + 7u;
    // The crown's heart, then lobes around it.
    add_leaf_blob(out, s.crown_center, s.crown_radii * 0.62f, leaf_color(s, rng), seed++, rng);
    for (int i = 0; i < count; ++i) {
        const float yaw = rng.range(0.0f, 2.0f * pi);
        // From about 20 degrees below the horizontal to 57 above, so the lobes gather in the upper
        // part of the crown.
        const float elevation = rng.range(-0.35f, 1.0f);
        const vec3 d = direction_from(yaw, elevation);
        // The direction is scaled axis by axis, so lobe centres follow the crown's ellipsoid at
        // 0.45 to 0.62 of the way out.
        const vec3 center = s.crown_center + d * s.crown_radii * rng.range(0.45f, 0.62f);
        const float size = rng.range(0.42f, 0.58f);
        // Drawn into named values because C++ does not fix the order in which a constructor's
        // arguments are evaluated, and the same seed must give the same crown.
        const float rz = rng.range(0.9f, 1.1f), ry = rng.range(0.75f, 0.95f), rx = rng.range(0.9f, 1.1f);
        vec3 radii = s.crown_radii * size * vec3(rx, ry, rz);
        if (birch) radii.y *= 1.25f;
        add_leaf_blob(out, center, radii, leaf_color(s, rng), seed++, rng);
    }
    // Leaves at the ends of the branches, so they do not stop in the air; not on the walk-out
    // branch, where they would stand between the player's camera and the squirrel.
    for (const Limb& limb : s.branches) {
        // Compares addresses, so the loop has to go over references: a copied limb would never
        // match.
        if (&limb == s.walk_branch()) continue;
        const float size = std::clamp(limb.length() * 0.33f, 0.7f, 1.4f);
        add_leaf_blob(out, limb.tip + vec3(0.0f, size * 0.55f, 0.0f) + limb.direction() * (size * 0.35f),
                      vec3(size, size * 0.75f, size), leaf_color(s, rng), seed++, rng);
    }
    for (const Limb& limb : s.twigs) {
        const float size = std::clamp(limb.length() * 0.5f, 0.6f, 1.6f);
        add_leaf_blob(out, limb.tip, vec3(size, size * 0.8f, size), leaf_color(s, rng), seed++, rng);
    }
}

// The ranges and counts a kind starts from. defaults_for fills it by position, so the fields'
// order must match its lists.
struct KindDefaults {
    float height_low, height_high;
    float radius_low, radius_high;
    float taper, flare;
    int sides;
    int branches;
    int twigs;
};

KindDefaults defaults_for(TreeKind kind) {
    switch (kind) {
        case TreeKind::birch: return {7.0f, 9.0f, 0.16f, 0.20f, 0.45f, 0.15f, 6, 1, 4};
        case TreeKind::pine: return {8.0f, 10.5f, 0.24f, 0.30f, 0.75f, 0.20f, 7, 0, 0};
        // Equal low and high values pin the height at 9 and the radius at 1.05, which the fixed
        // doorway heights in size_up go with. Its half angle is worked out from the 16 sides.
        case TreeKind::hollow_oak: return {9.0f, 9.0f, 1.05f, 1.05f, 0.25f, 0.45f, 16, 3, 6};
        case TreeKind::oak: break;
    }
    return {5.2f, 6.8f, 0.28f, 0.36f, 0.38f, 0.35f, 8, 2, 5};
}

}  // namespace

// The reverse of to_string. The match is exact, capitals included, and any other name gives
// nullopt.
std::optional<TreeKind> tree_kind(std::string_view name) {
    if (name == "oak") return TreeKind::oak;
    if (name == "birch") return TreeKind::birch;
    if (name == "pine") return TreeKind::pine;
    if (name == "hollow_oak") return TreeKind::hollow_oak;
    return std::nullopt;
}

const char* to_string(TreeKind kind) {
    switch (kind) {
        case TreeKind::birch: return "birch";
        case TreeKind::pine: return "pine";
        case TreeKind::hollow_oak: return "hollow_oak";
        case TreeKind::oak: break;
    }
    return "oak";
}

float TreeShape::trunk_radius_at(float y) const {
    const float t = std::clamp(y / std::max(height, 0.1f), 0.0f, 1.0f);
    return base_radius * (1.0f - taper * t) * (1.0f + flare * std::exp(-std::max(y, 0.0f) / 0.45f));
}

// Relies on tree_shape putting the walk-out branch in first. The pointer leads into `branches` and
// does not survive that vector growing.
const Limb* TreeShape::walk_branch() const {
    return options.walk_branch && !branches.empty() ? &branches.front() : nullptr;
}

namespace {

// The trunk's and the crown's size and place, by kind.
void size_up(TreeShape& s, const KindDefaults& d, Rng& rng) {
    // A height or radius above zero is taken as given, anything else asks for a draw. A given
    // value skips its draw, so it also changes the rest of the tree that the seed makes.
    const TreeOptions& options = s.options;
    s.height = options.height > 0.0f ? options.height : rng.range(d.height_low, d.height_high);
    s.base_radius = options.trunk_radius > 0.0f ? options.trunk_radius : rng.range(d.radius_low, d.radius_high);
    s.taper = d.taper;
    s.flare = d.flare;
    s.sides = d.sides;

    // Each crown's draws named in turn (see Rng): z, then y, then x.
    switch (options.kind) {
        case TreeKind::oak: {
            const float rz = rng.range(2.9f, 3.4f), ry = rng.range(2.2f, 2.6f), rx = rng.range(2.9f, 3.4f);
            s.crown_radii = vec3(rx, ry, rz);
            s.crown_center = vec3(0.0f, s.height + 0.2f, 0.0f);
            break;
        }
        case TreeKind::birch: {
            const float rz = rng.range(1.6f, 1.9f), ry = rng.range(2.3f, 2.8f), rx = rng.range(1.6f, 1.9f);
            s.crown_radii = vec3(rx, ry, rz);
            s.crown_center = vec3(0.0f, s.height - 0.2f, 0.0f);
            break;
        }
        case TreeKind::pine: {
            const float rz = rng.range(2.0f, 2.5f), rx = rng.range(2.0f, 2.5f);
            s.crown_radii = vec3(rx, s.height * 0.5f, rz);
            s.crown_center = vec3(0.0f, s.height * 0.6f + 0.8f, 0.0f);
            break;
        }
        case TreeKind::hollow_oak:
            s.crown_radii = vec3(6.0f, 3.4f, 6.0f);
            s.crown_center = vec3(0.0f, s.height + 1.0f, 0.0f);
            s.hollow = true;
            // These heights are fixed and do not follow options.height.
            s.opening_bottom = 4.5f;
            s.opening_top = 5.5f;
            // One and a half faces to each side of +Z, so three whole faces open, with a little
            // margin for rounding.
            s.opening_half_angle = 2.0f * pi * 1.5f / static_cast<float>(s.sides) + 0.01f;
            // Needs height, base_radius, taper and flare set above. With the defaults the trunk is
            // 0.919 here, so the chamber gets 0.659. At its ceiling the bark is 0.875, and at
            // least 0.777 after the lobes, so the wall stays outside the chamber.
            s.chamber_radius = s.trunk_radius_at(s.opening_bottom) - 0.26f;
            s.chamber_top = 6.0f;
            break;
    }
}

// The branch a squirrel walks out along, straight out towards +Z.
Limb walk_out_branch(const TreeShape& s) {
    // Uses no random draws: the size follows from the options and the trunk alone. Without a given
    // height it leaves at a third of the tree's, but not under 1.6.
    const TreeOptions& options = s.options;
    const float h = options.walk_branch_height > 0.0f ? options.walk_branch_height : std::max(1.6f, s.height / 3.0f);
    const float length = options.walk_branch_length > 0.0f ? options.walk_branch_length : 3.2f;
    // Broad enough for a squirrel's four paws along its top.
    const float base = std::clamp(0.7f * s.trunk_radius_at(h), 0.22f, 0.3f);
    Limb limb;
    limb.base = vec3(0.0f, h, 0.0f);
    // The branch starts on the trunk's axis, so part of its length is hidden in the wood. At the
    // default 3.2 it reaches z = 3.17 and rises 0.45.
    limb.tip = limb.base + direction_from(0.0f, 8.0f * degrees) * length;
    limb.base_radius = base;
    limb.tip_radius = std::max(0.17f, base * 0.65f);
    limb.walkable = true;
    return limb;
}

// Branch directions are kept apart, and clear of the walk-out branch and the opening (+Z): of a
// few tries, the yaw farthest from those `taken` so far, which it joins.
float free_yaw(Rng& r, std::vector<float>& taken, bool keep_front) {
    // Starts below the lowest possible gap, -0.4, so the first try is always accepted and there is
    // always an answer.
    float best = 0.0f, best_gap = -1.0f;
    // Spends twelve draws whatever is taken, so the number of earlier branches does not change how
    // far the stream moves.
    for (int attempt = 0; attempt < 12; ++attempt) {
        const float yaw = r.range(0.0f, 2.0f * pi);
        float gap = 2.0f * pi;
        for (float t : taken) {
            // The remainder measures the short way round: 350 and 10 degrees are 20 apart, not
            // 340.
            float diff = std::abs(std::remainder(yaw - t, 2.0f * pi));
            gap = std::min(gap, diff);
        }
        // Directions near +Z count as 0.4 radians, about 23 degrees, closer than they are, which
        // makes the front the least likely pick.
        if (keep_front) gap = std::min(gap, std::abs(std::remainder(yaw, 2.0f * pi)) - 0.4f);
        if (gap > best_gap) best_gap = gap, best = yaw;
    }
    taken.push_back(best);
    return best;
}

// The strong, walkable branches, spread round the trunk.
void add_branches(TreeShape& s, const KindDefaults& d, Rng& rng, std::vector<float>& taken, bool keep_front) {
    const TreeKind kind = s.options.kind;
    // Zero or more in the options is an exact count, and a negative one leaves it to the kind. The
    // walk-out branch comes on top of this number.
    const int strong =
        s.options.branches >= 0 ? s.options.branches : (kind == TreeKind::oak ? rng.range_int(1, 3) : d.branches);
    for (int i = 0; i < strong; ++i) {
        Limb limb;
        float h, length, elevation;
        if (s.hollow) {
            // Limbs start on the trunk's axis, so the middle lines of these begin above the
            // chamber's ceiling at 6.0 and slope up, away from the squirrel's room.
            h = rng.range(6.3f, 8.0f);
            length = rng.range(3.6f, 4.6f);
            elevation = rng.range(14.0f, 26.0f) * degrees;
        } else if (kind == TreeKind::birch) {
            h = rng.range(0.45f, 0.6f) * s.height;
            length = rng.range(1.5f, 2.0f);
            elevation = rng.range(25.0f, 35.0f) * degrees;
        } else {
            h = rng.range(0.45f, 0.7f) * s.height;
            length = rng.range(2.0f, 2.8f);
            elevation = rng.range(16.0f, 32.0f) * degrees;
        }
        limb.base = vec3(0.0f, h, 0.0f);
        limb.tip = limb.base + direction_from(free_yaw(rng, taken, keep_front), elevation) * length;
        // Follows the trunk's thickness at that height, within limits that keep thin birches
        // walkable and the Hollow Oak's limbs from growing too stout.
        limb.base_radius = std::clamp(0.55f * s.trunk_radius_at(h), 0.12f, 0.34f);
        limb.tip_radius = std::max(0.1f, limb.base_radius * 0.5f);
        limb.walkable = true;
        s.branches.push_back(limb);
    }
}

// Thin limbs up in the crown, anywhere round it; nothing walks on them.
void add_twigs(TreeShape& s, const KindDefaults& d, Rng& rng) {
    // Twigs take any yaw and do not join `taken`, so they may cross over the front or one another.
    for (int i = 0; i < d.twigs; ++i) {
        Limb limb;
        const float h = rng.range(0.7f, 0.95f) * s.height;
        const float length = s.hollow ? rng.range(2.6f, 3.6f) : rng.range(1.1f, 1.9f);
        limb.base = vec3(0.0f, h, 0.0f);
        const float pitch = rng.range(35.0f, 60.0f) * degrees, yaw = rng.range(0.0f, 2.0f * pi);
        limb.tip = limb.base + direction_from(yaw, pitch) * length;
        limb.base_radius = s.hollow ? 0.22f : std::max(0.05f, 0.35f * s.trunk_radius_at(h));
        limb.tip_radius = s.hollow ? 0.08f : 0.03f;
        s.twigs.push_back(limb);
    }
}

}  // namespace

// The same options give the same shape. The options are copied in first because size_up reads them
// from the shape, and the limbs come after it because they need the height and the trunk's radius.
TreeShape tree_shape(const TreeOptions& options) {
    TreeShape s;
    s.options = options;
    const KindDefaults d = defaults_for(options.kind);
    Rng rng(mix_seed(options.seed, kind_salt(options.kind)));
    size_up(s, d, rng);
    std::vector<float> taken;
    if (options.walk_branch) {
        s.branches.push_back(walk_out_branch(s));
        // Yaw 0 is the walk-out branch's own direction, entered so that the others keep away from
        // it.
        taken.push_back(0.0f);
    }
    // The front is kept clear for the doorway as well, even when there is no walk-out branch.
    add_branches(s, d, rng, taken, options.walk_branch || s.hollow);
    add_twigs(s, d, rng);
    return s;
}

// Turns the branch's +Z along the limb with its Y as near up as possible, which keeps the flat
// face on top. The branches made here rise at most 35 degrees, far from the vertical where up
// would no longer settle the roll.
quat limb_rotation(const Limb& limb) { return look_rotation(limb.direction(), vec3_up); }

TreeMeshes tree_meshes(const TreeShape& s) {
    // The extra 50 gives colours and leaves a stream apart from the one that made the shape.
    Rng rng(mix_seed(s.options.seed, kind_salt(s.options.kind) + 50u));
    TreeMeshes meshes;
    FlatBuilder trunk;
    if (s.hollow)
        add_hollow_trunk(trunk, s, rng);
    else
        add_trunk(trunk, s, rng);
    Rng roots = rng.fork(5);
    add_roots(trunk, s, roots);
    const vec4 bark = bark_color(s.options.kind);
    Rng twigs = rng.fork(6);
    // Twigs are merged into the trunk's mesh in the tree's frame, so they need no objects of their
    // own.
    for (const Limb& limb : s.twigs) add_limb(trunk, limb, bark, twigs, 5, false);
    meshes.trunk = trunk.finish();

    Rng branches = rng.fork(7);
    // One mesh per branch, in the order of s.branches: build_tree_into matches them by index.
    for (const Limb& limb : s.branches) {
        FlatBuilder b;
        add_limb(b, limb, bark, branches, branch_sides, true);
        meshes.branches.push_back(b.finish());
    }
    FlatBuilder crown;
    Rng leaves = rng.fork(8);
    add_crown(crown, s, leaves);
    meshes.crown = crown.finish();
    return meshes;
}

namespace {

// The Hollow Oak's collider is its own bark: only a mesh keeps the doorway and the chamber open.
// Corners shared by several faces become one vertex.
void set_collision_mesh(MeshCollider& collider, const Mesh& mesh) {
    std::map<std::tuple<float, float, float>, int> index;
    std::vector<vec3> vertices;
    std::vector<int> indices;
    for (std::uint32_t i : mesh.indices) {
        const vec3& p = mesh.positions[i];
        // The candidate index is the next free place in `vertices`. If the position is already
        // known the map keeps its old index and nothing is pushed. Keys compare exactly, so
        // corners meant to join must be computed identically.
        auto [it, added] = index.try_emplace({p.x, p.y, p.z}, static_cast<int>(vertices.size()));
        if (added) vertices.push_back(p);
        indices.push_back(it->second);
    }
    collider.set_mesh(std::move(vertices), std::move(indices));
}

}  // namespace

// Returns the shape so that the caller can place things by its branches or opening without working
// it out again.
TreeShape build_tree_into(Object& tree, const TreeOptions& options) {
    const TreeShape s = tree_shape(options);
    build_tree_into(tree, options, s, tree_meshes(s));
    return s;
}

// Takes the meshes by value and moves them out piece by piece into the scene.
void build_tree_into(Object& tree, const TreeOptions& options, const TreeShape& s, TreeMeshes meshes) {
    Object* trunk = tree.create_child("Trunk");
    trunk->set_layer(walkable_layer);
    // The lean turns Trunk and leaves the tree object's own transform alone. Branches and crown
    // are its children, so they lean along with their colliders.
    trunk->transform().set_local_rotation(angle_axis(-options.lean, vec3_forward));
    if (s.hollow) {
        // Roots and thin branches are in the mesh too; the squirrel may stand on them all.
        set_collision_mesh(*trunk->add_component<MeshCollider>(), meshes.trunk);
    } else {
        // A short piece over the flared foot, then even pieces up to where the crown hides the trunk.
        std::vector<float> cuts = {0.0f, 0.55f};
        // Pieces are at most 1.6 long so the capsules follow the taper: height 6 leaves 5.45 above
        // the foot, cut into 4 of 1.36. The minimum of one covers very low trees.
        const int pieces = std::max(1, static_cast<int>(std::ceil((s.height - 0.55f) / 1.6f)));
        for (int i = 1; i <= pieces; ++i)
            cuts.push_back(0.55f + (s.height - 0.55f) * static_cast<float>(i) / static_cast<float>(pieces));
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const float y0 = cuts[i], y1 = cuts[i + 1];
            const float r = capsule_radius(s.trunk_radius_at((y0 + y1) * 0.5f), s.sides);
            auto* capsule = trunk->add_component<CapsuleCollider>();
            capsule->set_direction(1);
            capsule->set_radius(r);
            // The height counts the two round caps, so 2r is added to let the straight part cover
            // the whole piece. The caps then overlap the neighbouring capsules and leave no notch.
            capsule->set_height(y1 - y0 + 2.0f * r);
            capsule->set_center(vec3(0.0f, (y0 + y1) * 0.5f, 0.0f));
        }
    }
    // Has to come after the collision mesh is made, because it moves the trunk's mesh away.
    add_mesh(*trunk, std::move(meshes.trunk));

    for (std::size_t i = 0; i < s.branches.size(); ++i) {
        const Limb& limb = s.branches[i];
        Object* branch = trunk->create_child("Branch " + std::to_string(i + 1));
        branch->set_layer(walkable_layer);
        branch->transform().set_local_position(limb.base);
        branch->transform().set_local_rotation(limb_rotation(limb));
        // Boxes, not capsules: their tops are the branch's top face, flat underfoot, so a squirrel
        // walking out stays on top instead of rolling round the wood.
        const float length = limb.length();
        // Several short boxes step down with the taper where one long box could not: 3.2 gives 3
        // pieces of 1.07.
        const int pieces = std::max(1, static_cast<int>(std::ceil(length / 1.2f)));
        for (int p = 0; p < pieces; ++p) {
            const float t0 = static_cast<float>(p) / static_cast<float>(pieces);
            const float t1 = static_cast<float>(p + 1) / static_cast<float>(pieces);
            // The cosine turns the radius to the corners into the distance to a face, so the box's
            // top lies level with the wood at the middle of the piece: 0.22 becomes 0.203.
            const float half = limb.radius_at((t0 + t1) * 0.5f) * std::cos(pi / static_cast<float>(branch_sides));
            auto* box = branch->add_component<BoxCollider>();
            box->set_size(vec3(2.0f * half, 2.0f * half, (t1 - t0) * length));
            box->set_center(vec3(0.0f, 0.0f, (t0 + t1) * 0.5f * length));
        }
        add_mesh(*branch, std::move(meshes.branches[i]));
    }

    Object* crown = trunk->create_child("Crown");
    crown->set_layer(scenery_layer);
    // A camera under a low crown, a pine's say, would see nothing but needles.
    add_mesh(*crown, std::move(meshes.crown))->hidden_from_inside = true;
    if (options.crown_collider) {
        auto* sphere = crown->add_component<SphereCollider>();
        sphere->set_center(s.crown_center);
        // A sphere has one radius, so the crown's smallest is used, cut to 0.8, and it stays
        // inside the ellipsoid: radii of 3.1, 2.4 and 3.1 give 1.92.
        sphere->set_radius(std::min({s.crown_radii.x, s.crown_radii.y, s.crown_radii.z}) * 0.8f);
    }
}

Object* build_tree(World& world, Object* parent, const TreeOptions& options) {
    // Indexed by the enumerator's number, so the names must stay in TreeKind's order and a new
    // kind needs a name here.
    static constexpr std::array<const char*, 4> names = {"Oak", "Birch", "Pine", "Hollow Oak"};
    Object* tree = make_child(world, parent, names[static_cast<std::size_t>(options.kind)]);
    tree->set_layer(walkable_layer);
    build_tree_into(*tree, options);
    return tree;
}

}  // namespace woodland
