/*
 * Builds the animals' models from ellipsoid blobs, grouped into named parts that each turn about a
 * joint. creature_kind turns a name into a kind, creature_parts picks the builder for it, and
 * build_creature_into puts the parts on an object. The snake and the scorpion have builders of
 * their own; the cat, the mouse and the rabbit share quad_parts and differ by a QuadShape and a
 * starting seed. Blobs are placed in the model's own coordinates, and a parent part is added
 * before its children. The clips in creature_animation.cpp find the parts by these names.
 */
#include "woodland/creature_models.h"

#include "platform/core/object.h"

#include <cmath>

namespace woodland {
namespace {

// The model's origin sits creature_origin_height above the ground, so heights are measured up from
// this y.
constexpr float ground = -creature_origin_height;

using Draft = PartRig::Draft;

const vec4 black{0.05f, 0.04f, 0.04f, 1.0f};

// A coat: faces looking down take the belly's colour, the others the back's (in dark bands across
// the body for a tabby), each a little jittered.
struct Paint {
    vec4 back;
    vec4 belly;
    bool stripes = false;
};

FaceColor colour_of(const Paint& paint, std::uint32_t seed) {
    // The closure keeps its own Rng and draws from it for each face, so a seed repeats the same
    // coat only while the faces arrive in the same order.
    return [paint, rng = Rng(seed)](const vec3& center, const vec3& normal) mutable {
        // For a unit normal this means facing more than about 20 degrees below level, so the
        // flanks keep the back's colour.
        if (normal.y < -0.35f) return jitter(paint.belly, 0.05f, rng);
        // The sine repeats every 2 * pi / 55, about 0.114 along the body, and is over 0.55 for
        // just under a third of that, so the cat's 0.6 body carries about five bands. The x term
        // slants them.
        const bool band = paint.stripes && std::sin(center.z * 55.0f + center.x * 8.0f) > 0.55f;
        return jitter(band ? scaled(paint.back, 0.62f) : paint.back, 0.05f, rng);
    };
}

void fur(Draft& part, const vec3& center, const vec3& radii, const Paint& paint, std::uint32_t seed, float lumpiness = 0.05f,
         const quat& turn = quat_identity(), int subdivisions = 1) {
    PartRig::shaded_blob_on(part, center, radii, colour_of(paint, seed), seed, lumpiness, turn, subdivisions);
}

// An ellipsoid stretched between two joints, `radius` across.
void limb(Draft& part, const vec3& from, const vec3& to, float radius, const Paint& paint, std::uint32_t seed,
          float depth = 0.9f, float lumpiness = 0.05f) {
    const vec3 along = to - from;
    // The ellipsoid runs 0.45 of its radius past both joints, so neighbouring limbs overlap and
    // cover the joint as it bends. A 0.26 limb of radius 0.09 gets a half-length of 0.13 + 0.0405
    // = 0.1705.
    const float half = 0.5f * glm::length(along);
    fur(part, (from + to) * 0.5f, vec3(radius, radius * depth, half + radius * 0.45f), paint, seed, lumpiness,
        from_to_rotation(vec3_forward, along));
}

void dot(Draft& part, const vec3& at, float radius, const vec4& color, std::uint32_t seed) {
    PartRig::blob_on(part, at, vec3(radius), color, seed, 0.0f, quat_identity(), 0);
}

// ---- snake ----

std::vector<ModelPart> snake_parts() {
    PartRig rig;
    // Each blob takes the next seed, so adding one in the middle changes the look of those after
    // it.
    std::uint32_t seed = 300;
    const vec4 back{0.36f, 0.43f, 0.16f, 1.0f};
    const vec4 band{0.15f, 0.19f, 0.07f, 1.0f};
    const vec4 belly{0.82f, 0.76f, 0.46f, 1.0f};
    // Joints from the head back to the tip of the tail, and how thick the body is at each.
    const float z[] = {0.42f, 0.16f, -0.12f, -0.40f, -0.66f, -0.90f, -1.12f, -1.30f};
    const float r[] = {0.08f, 0.09f, 0.095f, 0.09f, 0.08f, 0.066f, 0.05f, 0.028f};
    // Joints sit 0.9 of their radius up, while the limbs are 0.85 of it deep, so the belly lies
    // just off the ground at thick and thin places alike.
    auto joint = [&](int i) { return vec3(0.0f, ground + r[i] * 0.9f, z[i]); };

    // Body is the stretch from joint 1 forward to the neck, and Seg 1 turns about the same joint.
    // The attack clip relies on this: it rears Body up and cancels the turn in Seg 1.
    Draft& body = rig.part("Body", "", placed(joint(1)));
    limb(body, joint(1), joint(0), r[1], Paint{back, belly}, seed++, 0.85f);
    std::string parent = "Body";
    // Six pieces use joints 1 to 7, the last of the eight. A longer body needs more entries in z
    // and r, and more Seg tracks in the clips.
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "Seg " + std::to_string(i);
        Draft& seg = rig.part(name, parent, placed(joint(i)));
        limb(seg, joint(i), joint(i + 1), r[i], Paint{back, belly}, seed++, 0.85f);
        // A dark band at every joint.
        fur(seg, joint(i), vec3(r[i] * 1.06f, r[i] * 0.92f, r[i] * 0.45f), Paint{band, belly}, seed++, 0.0f);
        parent = name;
    }

    const vec3 neck = joint(0);
    Draft& head = rig.part("Head", "Body", placed(neck));
    const vec3 skull = neck + vec3(0.0f, 0.012f, 0.1f);
    fur(head, skull, vec3(0.098f, 0.056f, 0.125f), Paint{back, belly}, seed++, 0.04f);
    fur(head, skull + vec3(0.0f, -0.005f, 0.09f), vec3(0.064f, 0.042f, 0.075f), Paint{back, belly}, seed++, 0.03f);
    for (float side : {-1.0f, 1.0f}) {
        dot(head, skull + vec3(0.065f * side, 0.032f, 0.056f), 0.02f, vec4{0.95f, 0.78f, 0.12f, 1.0f}, seed++);
        dot(head, skull + vec3(0.078f * side, 0.037f, 0.062f), 0.01f, black, seed++);
    }
    Draft& jaw = rig.part("Jaw", "Head", placed(neck + vec3(0.0f, -0.025f, 0.02f)));
    fur(jaw, neck + vec3(0.0f, -0.042f, 0.125f), vec3(0.072f, 0.02f, 0.11f), Paint{belly, belly}, seed++, 0.0f);
    return rig.finish();
}

// ---- scorpion ----

std::vector<ModelPart> scorpion_parts() {
    PartRig rig;
    std::uint32_t seed = 400;
    const vec4 shell{0.36f, 0.18f, 0.09f, 1.0f};
    const vec4 under{0.22f, 0.12f, 0.07f, 1.0f};
    const vec4 claw{0.44f, 0.22f, 0.1f, 1.0f};
    const vec4 amber{0.78f, 0.5f, 0.16f, 1.0f};
    const float y = ground + 0.11f;

    Draft& body = rig.part("Body", "", placed(vec3(0.0f, y, 0.0f)));
    fur(body, vec3(0.0f, y + 0.01f, 0.12f), vec3(0.11f, 0.055f, 0.13f), Paint{shell, under}, seed++, 0.06f);
    const float plates[][2] = {{-0.02f, 0.12f}, {-0.13f, 0.115f}, {-0.23f, 0.1f}};
    for (const auto& plate : plates)
        fur(body, vec3(0.0f, y, plate[0]), vec3(plate[1], 0.058f, 0.07f), Paint{shell, under}, seed++, 0.05f);
    for (float side : {-1.0f, 1.0f}) dot(body, vec3(0.03f * side, y + 0.06f, 0.22f), 0.012f, black, seed++);

    // The tail rises behind and arches over the back, the sting pointing ahead.
    const vec3 joints[] = {{0.0f, y + 0.01f, -0.3f}, {0.0f, y + 0.08f, -0.42f}, {0.0f, y + 0.2f, -0.48f},
                           {0.0f, y + 0.33f, -0.44f}, {0.0f, y + 0.42f, -0.33f}};
    const float thickness[] = {0.05f, 0.046f, 0.042f, 0.038f};
    std::string parent = "Body";
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Tail " + std::to_string(i + 1);
        Draft& tail = rig.part(name, parent, placed(joints[i]));
        limb(tail, joints[i], joints[i + 1], thickness[i], Paint{shell, under}, seed++, 0.85f, 0.07f);
        parent = name;
    }
    Draft& sting = rig.part("Sting", "Tail 4", placed(joints[4]));
    fur(sting, joints[4] + vec3(0.0f, -0.01f, 0.04f), vec3(0.042f, 0.038f, 0.05f), Paint{amber, amber}, seed++, 0.05f);
    limb(sting, joints[4] + vec3(0.0f, -0.02f, 0.07f), joints[4] + vec3(0.0f, -0.08f, 0.12f), 0.011f, Paint{black, black}, seed++);

    for (float side : {-1.0f, 1.0f}) {
        const char* claw_name = side < 0.0f ? "Claw L" : "Claw R";
        const char* pincer_name = side < 0.0f ? "Pincer L" : "Pincer R";
        const vec3 shoulder(0.08f * side, y, 0.2f), elbow(0.2f * side, y + 0.02f, 0.3f), hand(0.2f * side, y + 0.02f, 0.44f);
        // Upper arm, forearm, hand and outer finger are one part, so the elbow does not bend; only
        // the pincer moves on its own.
        Draft& arm = rig.part(claw_name, "Body", placed(shoulder));
        limb(arm, shoulder, elbow, 0.028f, Paint{claw, under}, seed++);
        limb(arm, elbow, hand, 0.032f, Paint{claw, under}, seed++);
        fur(arm, hand, vec3(0.052f, 0.038f, 0.068f), Paint{claw, under}, seed++, 0.05f);
        limb(arm, hand + vec3(0.02f * side, 0.0f, 0.03f), hand + vec3(0.03f * side, 0.0f, 0.13f), 0.017f, Paint{claw, under}, seed++);
        // The hinge is on the inner side of the hand, which is why the clips open the left pincer
        // with positive yaw and the right one with negative.
        const vec3 hinge = hand + vec3(-0.02f * side, 0.0f, 0.04f);
        Draft& pincer = rig.part(pincer_name, claw_name, placed(hinge));
        limb(pincer, hinge, hinge + vec3(-0.012f * side, 0.0f, 0.1f), 0.015f, Paint{claw, under}, seed++);
    }
    for (int i = 0; i < 4; ++i) {
        const float z = 0.1f - 0.08f * static_cast<float>(i);
        for (float side : {-1.0f, 1.0f}) {
            const std::string name = std::string(side < 0.0f ? "Leg L" : "Leg R") + std::to_string(i + 1);
            const vec3 hip(0.08f * side, y, z);
            // 1.5 - i runs 1.5, 0.5, -0.5, -1.5, so the legs fan out: the first foot is 0.09 ahead
            // of its hip and the last 0.09 behind.
            const vec3 knee(0.2f * side, y + 0.07f, z + 0.02f * (1.5f - static_cast<float>(i)));
            const vec3 foot(0.3f * side, ground + 0.01f, z + 0.06f * (1.5f - static_cast<float>(i)));
            Draft& leg = rig.part(name, "Body", placed(hip));
            limb(leg, hip, knee, 0.017f, Paint{shell, under}, seed++);
            limb(leg, knee, foot, 0.013f, Paint{shell, under}, seed++);
        }
    }
    return rig.finish();
}

// ---- four-legged animals ----

struct QuadShape {
    // The shape tables below fill these fields by position, so one added or moved here shifts the
    // values after it.
    float length;       // of the body
    float girth;        // its radius across
    float height;       // of its middle above the ground
    float head;         // the head's radius
    float snout;        // how far the snout reaches
    float ear_length;
    float ear_width;
    float tail_length;
    float tail_radius;
    int tail_segments;  // 1: a round scut
    float tail_rise;    // degrees above the horizontal
    float haunch;       // the hind quarters against the body's girth
    vec4 back, belly, inner_ear, eye, nose;
    bool stripes;
};

void quad_body(PartRig& rig, const QuadShape& s, std::uint32_t& seed) {
    const float yc = ground + s.height;
    // Only the trunk gets the stripes flag. Head, legs and tail make their Paint without it and
    // stay plain on a tabby.
    const Paint coat{s.back, s.belly, s.stripes};
    Draft& body = rig.part("Body", "", placed(vec3(0.0f, yc, 0.0f)));
    fur(body, vec3(0.0f, yc, 0.0f), vec3(s.girth, s.girth * 0.95f, s.length * 0.5f), coat, seed++, 0.05f,
                            quat_identity(), 2);
    fur(body, vec3(0.0f, yc + 0.01f, s.length * 0.28f), vec3(s.girth * 0.9f, s.girth * 0.95f, s.length * 0.24f), coat,
                            seed++, 0.04f);
    fur(body, vec3(0.0f, yc, -s.length * 0.3f), vec3(s.girth * s.haunch, s.girth * s.haunch * 0.95f, s.length * 0.24f),
                            coat, seed++, 0.05f);
}

void quad_head(PartRig& rig, const QuadShape& s, std::uint32_t& seed) {
    const float yc = ground + s.height;
    const vec3 neck(0.0f, yc + s.girth * 0.45f, s.length * 0.42f);
    Draft& head = rig.part("Head", "Body", placed(neck));
    const vec3 skull = neck + vec3(0.0f, s.head * 0.55f, s.head * 0.85f);
    fur(head, skull, vec3(s.head, s.head * 0.9f, s.head * 1.02f), Paint{s.back, s.belly}, seed++, 0.04f,
                            quat_identity(), 2);
    const vec3 muzzle = skull + vec3(0.0f, -s.head * 0.28f, s.head * 0.75f);
    fur(head, muzzle, vec3(s.head * 0.52f, s.head * 0.45f, s.snout), Paint{s.belly, s.belly}, seed++, 0.03f);
    dot(head, muzzle + vec3(0.0f, s.head * 0.2f, s.snout * 0.95f), s.head * 0.16f, s.nose, seed++);
    for (float side : {-1.0f, 1.0f}) {
        dot(head, skull + vec3(s.head * 0.56f * side, s.head * 0.22f, s.head * 0.68f), s.head * 0.17f, s.eye, seed++);
        dot(head, skull + vec3(s.head * 0.64f * side, s.head * 0.24f, s.head * 0.74f), s.head * 0.08f, black, seed++);
        const vec3 base = skull + vec3(s.head * 0.5f * side, s.head * 0.72f, -s.head * 0.1f);
        // head is drawn on again in the second pass, after an ear has been added, so rig.part must
        // leave earlier drafts where they are.
        Draft& ear = rig.part(side < 0.0f ? "Ear L" : "Ear R", "Head", placed(base));
        const quat tilt = angle_axis(-14.0f * side, vec3_forward);
        PartRig::blob_on(ear, base + tilt * vec3(0.0f, s.ear_length * 0.5f, 0.0f), vec3(s.ear_width, s.ear_length * 0.5f, s.ear_width * 0.35f),
                         s.back, seed++, 0.04f, tilt, 0);
        // The lining reaches 0.2 + 0.2 = 0.4 of ear_width forward, just beyond the outer ear's
        // 0.35, so it shows at the front.
        PartRig::blob_on(ear, base + tilt * vec3(0.0f, s.ear_length * 0.45f, s.ear_width * 0.2f),
                         vec3(s.ear_width * 0.6f, s.ear_length * 0.38f, s.ear_width * 0.2f), s.inner_ear, seed++, 0.0f, tilt, 0);
    }
}

void quad_tail(PartRig& rig, const QuadShape& s, std::uint32_t& seed) {
    const float yc = ground + s.height;
    const vec3 root(0.0f, yc + s.girth * 0.3f, -s.length * 0.5f);
    if (s.tail_segments <= 1) {
        Draft& tail = rig.part("Tail 1", "Body", placed(root));
        PartRig::blob_on(tail, root + vec3(0.0f, 0.01f, -s.tail_radius * 0.6f), vec3(s.tail_radius), s.belly, seed++, 0.15f);
        return;
    }
    const float step = s.tail_length / static_cast<float>(s.tail_segments);
    vec3 from = root;
    std::string parent = "Body";
    for (int i = 0; i < s.tail_segments; ++i) {
        // Each piece rises a little more than the last, so the tail curves.
        const float rise = glm::radians(s.tail_rise * (0.4f + 0.5f * static_cast<float>(i)));
        // The cat's 38 degrees gives 15.2, 34.2 and 53.2 for its three pieces. The mouse's -6
        // gives -2.4, -5.4 and -8.4, a gentle droop.
        const vec3 to = from + vec3(0.0f, std::sin(rise), -std::cos(rise)) * step;
        const std::string name = "Tail " + std::to_string(i + 1);
        Draft& tail = rig.part(name, parent, placed(from));
        // Radii go 1, 0.8, 0.6 of the base and would reach 0 at a sixth piece, so tail_segments
        // has to stay at 5 or less.
        const float radius = s.tail_radius * (1.0f - 0.2f * static_cast<float>(i));
        limb(tail, from, to, radius, Paint{s.back, s.back}, seed++, 1.0f);
        parent = name;
        from = to;
    }
}

void quad_legs(PartRig& rig, const QuadShape& s, std::uint32_t& seed) {
    const float yc = ground + s.height;
    const char* names[] = {"Leg FL", "Leg FR", "Leg BL", "Leg BR"};
    for (int i = 0; i < 4; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const bool front = i < 2;
        const float thick = s.girth * (front ? 0.3f : 0.36f * s.haunch);
        const vec3 joint(s.girth * 0.55f * side, yc - s.girth * 0.25f, s.length * (front ? 0.3f : -0.3f));
        const vec3 foot(joint.x, ground + thick * 0.5f, joint.z + (front ? 0.01f : -0.01f));
        Draft& leg = rig.part(names[i], "Body", placed(joint));
        // The test is strict, so the mouse at exactly 1.1 gets plain hind legs; of the three
        // shapes only the rabbit, at 1.3, gets a thigh and long feet.
        if (!front && s.haunch > 1.1f)
            fur(leg, joint + vec3(0.0f, -s.girth * 0.25f, 0.0f), vec3(thick * 1.5f, s.girth * 0.6f, s.girth * 0.8f),
                                    Paint{s.back, s.belly}, seed++, 0.05f);
        limb(leg, joint, foot, thick, Paint{s.back, s.belly}, seed++, 1.0f);
        // This is the half-length of a blob centred half as far ahead, so the paw runs from 0.5 of
        // it behind the ankle to 1.5 in front. The rabbit's hind foot has thick 0.049 and
        // paw_length 0.147, reaching 0.22 forward.
        const float paw_length = front ? thick * 1.4f : thick * (s.haunch > 1.1f ? 3.0f : 1.6f);
        fur(leg, foot + vec3(0.0f, 0.0f, paw_length * 0.5f), vec3(thick * 1.1f, thick * 0.55f, paw_length),
                                Paint{s.belly, s.belly}, seed++, 0.0f);
    }
}

std::vector<ModelPart> quad_parts(const QuadShape& shape, std::uint32_t seed) {
    PartRig rig;
    // The helpers advance seed by reference, so their order fixes each blob's seed. Body comes
    // first because the other parts name it as their parent.
    quad_body(rig, shape, seed);
    quad_head(rig, shape, seed);
    quad_tail(rig, shape, seed);
    quad_legs(rig, shape, seed);
    return rig.finish();
}

const QuadShape cat_shape{0.6f, 0.11f, 0.3f, 0.095f, 0.045f, 0.075f, 0.038f, 0.55f, 0.028f, 3, 38.0f, 1.05f,
                          {0.86f, 0.52f, 0.22f, 1.0f}, {0.97f, 0.9f, 0.78f, 1.0f}, {0.9f, 0.62f, 0.6f, 1.0f},
                          {0.45f, 0.75f, 0.2f, 1.0f}, {0.75f, 0.4f, 0.4f, 1.0f}, true};
// A mouse big enough to stand up to a squirrel.
const QuadShape mouse_shape{0.46f, 0.105f, 0.13f, 0.082f, 0.085f, 0.075f, 0.066f, 0.55f, 0.015f, 3, -6.0f, 1.1f,
                            {0.5f, 0.46f, 0.42f, 1.0f}, {0.86f, 0.82f, 0.76f, 1.0f}, {0.92f, 0.66f, 0.68f, 1.0f},
                            {0.05f, 0.04f, 0.04f, 1.0f}, {0.9f, 0.55f, 0.6f, 1.0f}, false};
// One tail piece takes the scut branch, which does not read tail_length, so 0 does no harm here.
const QuadShape rabbit_shape{0.34f, 0.105f, 0.16f, 0.078f, 0.035f, 0.17f, 0.034f, 0.0f, 0.045f, 1, 0.0f, 1.3f,
                             {0.6f, 0.47f, 0.34f, 1.0f}, {0.95f, 0.93f, 0.9f, 1.0f}, {0.9f, 0.72f, 0.7f, 1.0f},
                             {0.1f, 0.07f, 0.05f, 1.0f}, {0.8f, 0.55f, 0.55f, 1.0f}, false};

}  // namespace

std::optional<CreatureKind> creature_kind(std::string_view name) {
    // The index in creature_names is cast straight to the enum, so both must keep the same order.
    // A name has to match exactly, or the result is nullopt.
    for (std::size_t i = 0; i < creature_names.size(); ++i)
        if (name == creature_names[i]) return static_cast<CreatureKind>(i);
    return std::nullopt;
}

std::vector<ModelPart> creature_parts(CreatureKind kind) {
    switch (kind) {
        case CreatureKind::snake: return snake_parts();
        case CreatureKind::scorpion: return scorpion_parts();
        // Starting seeds are 100 apart, and each animal uses fewer than 100 blobs, so no two kinds
        // share a seed.
        case CreatureKind::cat: return quad_parts(cat_shape, 500);
        case CreatureKind::mouse: return quad_parts(mouse_shape, 600);
        case CreatureKind::rabbit: return quad_parts(rabbit_shape, 700);
    }
    return {};
}

void build_creature_into(Object& model, CreatureKind kind) { build_parts_into(model, creature_parts(kind)); }

}  // namespace woodland
