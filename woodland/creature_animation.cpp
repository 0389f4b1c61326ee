/*
 * Builds each animal's clips from waves and key lists, then wraps them in graphs that hold the
 * clips without transitions. The looping idles and moves are waves over the clip's length, while
 * attacks and deaths are keyed poses. creature_graphs hands out factories, and a factory builds
 * its clips through creature_clips or creature_death_clip only when it is called. Tracks find
 * their parts by name, so the strings here have to match the ones in creature_models.cpp. A child
 * part inherits its parent's turn, which is why several tracks counter the Body's.
 */
#include "woodland/creature_animation.h"

#include "platform/anim/clip_shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace woodland {
namespace {

using namespace clip_shapes;

// Every attack track ends at this time, back at rest, so the loop joins without a jump. The keys
// before it are fixed seconds, the latest at 1.0, so a shorter attack needs those moved too.
constexpr float attack_len = creature_attack_length;
const char* const quad_legs[] = {"Leg FL", "Leg FR", "Leg BL", "Leg BR"};

// ---- snake ----

Clip snake_idle() {
    const float len = 2.4f;
    Clip c = make("idle", len, WrapMode::loop);
    rotate(c, "Body", len, 1.0f, [](float u) { return vec3{0.0f, 4.0f * wave(u, 1.0f, 0.5f), 0.0f}; });
    for (int i = 1; i <= 6; ++i) {
        const float lag = 0.8f * static_cast<float>(i);
        rotate(c, "Seg " + std::to_string(i), len, 1.0f, [=](float u) { return vec3{0.0f, 6.0f * wave(u, 1.0f, -lag), 0.0f}; });
    }
    rotate(c, "Head", len, 2.0f, [](float u) { return vec3{3.0f * wave(u, 2.0f), 8.0f * wave(u, 1.0f), 0.0f}; });
    rotate(c, "Jaw", len, 2.0f, [](float u) { return vec3{3.0f + 3.0f * wave(u, 2.0f), 0.0f, 0.0f}; });
    return c;
}

// Side to side in a wave that runs down the body, the head held steady against it.
Clip snake_move() {
    const float len = 1.0f;
    Clip c = make("move", len, WrapMode::loop);
    rotate(c, "Body", len, 1.0f, [](float u) { return vec3{0.0f, 16.0f * wave(u, 1.0f), 0.0f}; });
    for (int i = 1; i <= 6; ++i) {
        // The lag reaches 6.6 at Seg 6, just over one tau (about 6.28), so the body shows about a
        // whole wave. Each Seg hangs from the one before, so their turns build on each other.
        const float lag = 1.1f * static_cast<float>(i);
        rotate(c, "Seg " + std::to_string(i), len, 1.0f, [=](float u) { return vec3{0.0f, 26.0f * wave(u, 1.0f, -lag), 0.0f}; });
    }
    // The head hangs from Body and shares its phase, so -14 against Body's 16 leaves it swinging
    // by only 2 degrees.
    rotate(c, "Head", len, 1.0f, [](float u) { return vec3{0.0f, -14.0f * wave(u, 1.0f), 0.0f}; });
    return c;
}

// Rears up, draws back, strikes with the jaw open, and settles again.
Clip snake_attack() {
    Clip c = make("attack", attack_len, WrapMode::loop);
    // Negative pitch lifts the front. Seg 1 turns about the same joint as Body, so its keys must
    // stay the exact negative of these at the same times: at 0.55 s, -44 and 44 cancel. Change one
    // track and the other has to follow.
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.35f, {-38, 0, 0}}, {0.55f, {-44, 0, 0}}, {0.7f, {-8, 0, 0}}, {0.9f, {-14, 0, 0}},
                            {attack_len, {0, 0, 0}}});
    // The tail stays on the ground while the neck rises.
    rotate_keys(c, "Seg 1", {{0.0f, {0, 0, 0}}, {0.35f, {38, 0, 0}}, {0.55f, {44, 0, 0}}, {0.7f, {8, 0, 0}}, {0.9f, {14, 0, 0}},
                             {attack_len, {0, 0, 0}}});
    // Gives back most of the neck's pitch to keep the face ahead: at 0.55 s, -44 plus 36 leaves it
    // 8 degrees up.
    rotate_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.35f, {30, 0, 0}}, {0.55f, {36, 0, 0}}, {0.7f, {6, 0, 0}}, {0.9f, {12, 0, 0}},
                            {attack_len, {0, 0, 0}}});
    move_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.55f, {0, 0, -0.03f}}, {0.7f, {0, 0, 0.14f}}, {0.9f, {0, 0, 0.03f}}, {attack_len, {0, 0, 0}}});
    // Widest at 0.62 s, while the head is still on its way to its furthest reach at 0.7 s.
    rotate_keys(c, "Jaw", {{0.0f, {0, 0, 0}}, {0.5f, {10, 0, 0}}, {0.62f, {40, 0, 0}}, {0.75f, {4, 0, 0}}, {attack_len, {0, 0, 0}}});
    return c;
}

// ---- scorpion ----

const char* scorpion_leg(int side, int i) {
    static const char* const names[2][4] = {{"Leg L1", "Leg L2", "Leg L3", "Leg L4"}, {"Leg R1", "Leg R2", "Leg R3", "Leg R4"}};
    return names[side][i];
}

Clip scorpion_idle() {
    const float len = 2.0f;
    Clip c = make("idle", len, WrapMode::loop);
    for (int i = 1; i <= 4; ++i) {
        const float lag = 0.5f * static_cast<float>(i);
        rotate(c, "Tail " + std::to_string(i), len, 1.0f, [=](float u) { return vec3{3.0f * wave(u, 1.0f, -lag), 4.0f * wave(u, 1.0f, -lag), 0.0f}; });
    }
    rotate(c, "Sting", len, 1.0f, [](float u) { return vec3{6.0f * wave(u, 1.0f, -2.5f), 0.0f, 0.0f}; });
    rotate(c, "Claw L", len, 1.0f, [](float u) { return vec3{0.0f, -5.0f * wave(u, 1.0f), 0.0f}; });
    rotate(c, "Claw R", len, 1.0f, [](float u) { return vec3{0.0f, 5.0f * wave(u, 1.0f, 0.7f), 0.0f}; });
    // With the wave between -1 and 1, adding 1 keeps this pincer between 0 and 16 degrees, so it
    // opens from rest and never closes through the claw. The right one mirrors it, out of step.
    rotate(c, "Pincer L", len, 2.0f, [](float u) { return vec3{0.0f, 8.0f * (wave(u, 2.0f) + 1.0f), 0.0f}; });
    rotate(c, "Pincer R", len, 2.0f, [](float u) { return vec3{0.0f, -8.0f * (wave(u, 2.0f, 1.0f) + 1.0f), 0.0f}; });
    stretch(c, "Body", len, 1.0f, [](float u) { return vec3{1.0f, 1.0f + 0.03f * wave(u, 1.0f), 1.0f}; });
    return c;
}

// Four legs at a time, alternately, each lifted as it swings forward.
Clip scorpion_move() {
    const float len = 0.6f;
    Clip c = make("move", len, WrapMode::loop);
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) {
            // Neighbouring and facing legs get opposite phases: L1, L3, R2 and R4 move together,
            // and L2, L4, R1 and R3 half a cycle apart from them.
            const float phase = (i + side) % 2 == 0 ? 0.0f : tau / 2.0f;
            rotate(c, scorpion_leg(side, i), len, 1.0f, [=](float u) {
                return vec3{0.0f, 20.0f * wave(u, 1.0f, phase), -sign * 12.0f * std::max(0.0f, wave(u, 1.0f, phase + tau / 4.0f))};
            });
        }
    }
    rotate(c, "Body", len, 2.0f, [](float u) { return vec3{0.0f, 2.5f * wave(u, 2.0f), 1.5f * wave(u, 2.0f, 1.0f)}; });
    rotate(c, "Tail 1", len, 2.0f, [](float u) { return vec3{4.0f * wave(u, 2.0f), 0.0f, 0.0f}; });
    return c;
}

// Claws spread, the tail cocks back, then the sting strikes over the head as the claws snap shut.
Clip scorpion_attack() {
    Clip c = make("attack", attack_len, WrapMode::loop);
    // The tail pieces and the sting form a chain, so their pitches add up. At 0.35 s they cock
    // back by 14 + 3 * 6 + 10 = 42 degrees, and at 0.55 s they throw the sting forward by 26 + 3 *
    // 12 + 25 = 87.
    rotate_keys(c, "Tail 1", {{0.0f, {0, 0, 0}}, {0.35f, {-14, 0, 0}}, {0.55f, {26, 0, 0}}, {0.75f, {18, 0, 0}}, {attack_len, {0, 0, 0}}});
    for (const char* t : {"Tail 2", "Tail 3", "Tail 4"})
        rotate_keys(c, t, {{0.0f, {0, 0, 0}}, {0.35f, {-6, 0, 0}}, {0.55f, {12, 0, 0}}, {attack_len, {0, 0, 0}}});
    rotate_keys(c, "Sting", {{0.0f, {0, 0, 0}}, {0.35f, {-10, 0, 0}}, {0.55f, {25, 0, 0}}, {attack_len, {0, 0, 0}}});
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? -1.0f : 1.0f;
        // sign mirrors the yaw: at 0.3 s the left claw turns -22 and the right 22, both outwards,
        // and at 0.55 s both are 10 degrees inwards, just as the sting lands.
        rotate_keys(c, side == 0 ? "Claw L" : "Claw R",
                    {{0.0f, {0, 0, 0}}, {0.3f, {-10, 22 * sign, 0}}, {0.55f, {-4, -10 * sign, 0}}, {attack_len, {0, 0, 0}}});
        rotate_keys(c, side == 0 ? "Pincer L" : "Pincer R",
                    {{0.0f, {0, 0, 0}}, {0.3f, {0, -25 * sign, 0}}, {0.55f, {0, 0, 0}}, {attack_len, {0, 0, 0}}});
    }
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.35f, {-4, 0, 0}}, {0.55f, {6, 0, 0}}, {attack_len, {0, 0, 0}}});
    move_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.35f, {0, 0, -0.03f}}, {0.55f, {0, 0, 0.05f}}, {attack_len, {0, 0, 0}}});
    return c;
}

// ---- four-legged animals ----

void tail_swish(Clip& c, float len, int segments, float yaw, float pitch) {
    for (int i = 1; i <= segments; ++i) {
        // The pieces are chained, so a lag between them bends the tail into a curve instead of
        // swinging it like a stiff rod. segments has to match the model's tail.
        const float lag = 0.7f * static_cast<float>(i);
        rotate(c, "Tail " + std::to_string(i), len, 1.0f, [=](float u) { return vec3{pitch * wave(u, 1.0f, -lag), yaw * wave(u, 1.0f, -lag), 0.0f}; });
    }
}

void ear_twitch(Clip& c, float len, float cycles, float back, float twitch) {
    // back is the angle the ears rest at, negative laying them back, and twitch swings around it.
    rotate(c, "Ear L", len, cycles, [=](float u) { return vec3{back + twitch * wave(u, cycles), 0.0f, 0.0f}; });
    rotate(c, "Ear R", len, cycles, [=](float u) { return vec3{back + twitch * wave(u, cycles, 1.3f), 0.0f, 0.0f}; });
}

Clip quad_idle(float len, int tail_segments) {
    Clip c = make("idle", len, WrapMode::loop);
    stretch(c, "Body", len, 1.0f, [](float u) { return vec3{1.0f, 1.0f + 0.025f * wave(u, 1.0f), 1.0f}; });
    rotate(c, "Head", len, 1.0f, [](float u) { return vec3{3.0f * wave(u, 2.0f), 14.0f * wave(u, 1.0f), 0.0f}; });
    ear_twitch(c, len, 2.0f, 0.0f, 6.0f);
    tail_swish(c, len, tail_segments, 16.0f, 4.0f);
    return c;
}

// Diagonal pairs together.
Clip quad_walk(float len, float swing, int tail_segments) {
    Clip c = make("move", len, WrapMode::loop);
    // In the order of quad_legs: FL and BR swing together, FR and BL half a cycle apart from them.
    // Reordering either list changes the gait.
    const float phases[] = {0.0f, tau / 2.0f, tau / 2.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const float phase = phases[i];
        rotate(c, quad_legs[i], len, 1.0f, [=](float u) { return vec3{swing * wave(u, 1.0f, phase), 0.0f, 0.0f}; });
    }
    // Pitches twice a cycle, once for each diagonal pair, but rolls once. The head rolls 2 degrees
    // against Body's 3, leaving 1.
    rotate(c, "Body", len, 2.0f, [](float u) { return vec3{2.0f * wave(u, 2.0f), 0.0f, 3.0f * wave(u, 1.0f)}; });
    rotate(c, "Head", len, 2.0f, [](float u) { return vec3{-3.0f * wave(u, 2.0f, 0.6f), 0.0f, -2.0f * wave(u, 1.0f)}; });
    ear_twitch(c, len, 1.0f, -8.0f, 3.0f);
    tail_swish(c, len, tail_segments, 10.0f, 6.0f);
    return c;
}

// A crouch, a pounce with both forepaws raised, a swipe and a bite.
Clip quad_attack() {
    Clip c = make("attack", attack_len, WrapMode::loop);
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.3f, {8, 0, 0}}, {0.5f, {-14, 0, 0}}, {0.68f, {10, 0, 0}}, {0.9f, {2, 0, 0}}, {attack_len, {0, 0, 0}}});
    move_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.3f, {0, -0.04f, -0.03f}}, {0.55f, {0, 0.03f, 0.12f}}, {0.9f, {0, 0, 0.02f}}, {attack_len, {0, 0, 0}}});
    // Negative pitch swings a leg forward. This paw goes up twice, to -80 for the pounce and to
    // -55 at 0.82 s for the swipe, while the right one goes up once.
    rotate_keys(c, "Leg FL", {{0.0f, {0, 0, 0}}, {0.3f, {10, 0, 0}}, {0.5f, {-80, 0, 0}}, {0.65f, {-20, 0, 0}}, {0.82f, {-55, 0, 0}}, {1.0f, {-5, 0, 0}},
                              {attack_len, {0, 0, 0}}});
    rotate_keys(c, "Leg FR", {{0.0f, {0, 0, 0}}, {0.3f, {10, 0, 0}}, {0.55f, {-70, 0, 0}}, {0.72f, {-15, 0, 0}}, {1.0f, {0, 0, 0}},
                              {attack_len, {0, 0, 0}}});
    for (const char* leg : {"Leg BL", "Leg BR"})
        rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.3f, {-20, 0, 0}}, {0.5f, {25, 0, 0}}, {0.8f, {5, 0, 0}}, {attack_len, {0, 0, 0}}});
    rotate_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.3f, {-12, 0, 0}}, {0.62f, {20, 0, 0}}, {0.75f, {6, 0, 0}}, {attack_len, {0, 0, 0}}});
    for (const char* ear : {"Ear L", "Ear R"})
        rotate_keys(c, ear, {{0.0f, {0, 0, 0}}, {0.2f, {-35, 0, 0}}, {0.9f, {-30, 0, 0}}, {attack_len, {0, 0, 0}}});
    rotate_keys(c, "Tail 1", {{0.0f, {0, 0, 0}}, {0.3f, {-25, 0, 0}}, {0.9f, {-20, 0, 0}}, {attack_len, {0, 0, 0}}});
    return c;
}

// The rabbit's hop: the body rises and tips as the hind feet kick.
Clip rabbit_hop() {
    const float len = 0.5f;
    Clip c = make("move", len, WrapMode::loop);
    // Cutting the wave off at 0 gives a leap for one half of the clip and ground contact for the
    // other; uncut, it would sink the body by 0.1.
    move(c, "Body", len, 1.0f, [](float u) { return vec3{0.0f, 0.1f * std::max(0.0f, wave(u, 1.0f)), 0.0f}; });
    rotate(c, "Body", len, 1.0f, [](float u) { return vec3{-12.0f * wave(u, 1.0f), 0.0f, 0.0f}; });
    for (const char* leg : {"Leg BL", "Leg BR"}) rotate(c, leg, len, 1.0f, [](float u) { return vec3{45.0f * wave(u, 1.0f, -0.6f), 0.0f, 0.0f}; });
    for (const char* leg : {"Leg FL", "Leg FR"}) rotate(c, leg, len, 1.0f, [](float u) { return vec3{-35.0f * wave(u, 1.0f, 0.4f), 0.0f, 0.0f}; });
    ear_twitch(c, len, 1.0f, -25.0f, 6.0f);
    rotate(c, "Head", len, 1.0f, [](float u) { return vec3{8.0f * wave(u, 1.0f), 0.0f, 0.0f}; });
    return c;
}

Clip rabbit_idle() {
    const float len = 2.0f;
    Clip c = make("idle", len, WrapMode::loop);
    stretch(c, "Body", len, 1.0f, [](float u) { return vec3{1.0f, 1.0f + 0.03f * wave(u, 1.0f), 1.0f}; });
    // The nose twitches, the ears turn to listen.
    rotate(c, "Head", len, 8.0f, [](float u) { return vec3{1.5f * wave(u, 8.0f), 10.0f * wave(u, 1.0f), 0.0f}; });
    rotate(c, "Ear L", len, 1.0f, [](float u) { return vec3{5.0f * wave(u, 1.0f), 12.0f * wave(u, 1.0f), 0.0f}; });
    rotate(c, "Ear R", len, 1.0f, [](float u) { return vec3{5.0f * wave(u, 1.0f, 2.0f), -12.0f * wave(u, 1.0f, 2.0f), 0.0f}; });
    return c;
}

// Rolled onto its side (a snake onto its back), legs stiff, and still.
Clip death(std::string_view kind) {
    // clamp_forever holds the final pose, where a looping clip would start over. Each body rolls a
    // little past its resting angle and drops back, such as 175 then 168 for the snake.
    Clip c = make("die", 0.9f, WrapMode::clamp_forever);
    if (kind == "snake") {
        rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.5f, {0, 0, 150}}, {0.7f, {0, 0, 175}}, {0.9f, {0, 0, 168}}});
        rotate_keys(c, "Jaw", {{0.0f, {0, 0, 0}}, {0.6f, {25, 0, 0}}});
        // Odd pieces turn 8 and even ones -8, each on top of the last, so the headings run 8, 0,
        // 8, 0 down the body: a slight zigzag, not a coil.
        for (int i = 1; i <= 6; ++i) rotate_keys(c, "Seg " + std::to_string(i), {{0.0f, {0, 0, 0}}, {0.8f, {0, 8.0f * ((i % 2) ? 1.0f : -1.0f), 0}}});
        return c;
    }
    if (kind == "scorpion") {
        rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.5f, {0, 0, 150}}, {0.7f, {0, 0, 185}}, {0.9f, {0, 0, 178}}});
        move_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.6f, {0, 0.12f, 0}}});
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 4; ++i) rotate_keys(c, scorpion_leg(side, i), {{0.0f, {0, 0, 0}}, {0.7f, {0, 0, side == 0 ? 35.0f : -35.0f}}});
        rotate_keys(c, "Tail 1", {{0.0f, {0, 0, 0}}, {0.8f, {-30, 0, 0}}});
        return c;
    }
    // Every kind other than snake and scorpion gets this death, an unknown name included.
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.45f, {6, 0, 60}}, {0.7f, {8, 0, 96}}, {0.9f, {8, 0, 90}}});
    move_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.7f, {0, -0.04f, 0}}});
    for (const char* leg : {"Leg FL", "Leg FR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.7f, {-35, 0, 0}}});
    for (const char* leg : {"Leg BL", "Leg BR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.7f, {35, 0, 0}}});
    rotate_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.7f, {20, 0, 12}}});
    return c;
}

AnimationGraph clips_only(std::string name, std::vector<Clip> clips) {
    AnimationGraph g;
    g.name = std::move(name);
    for (Clip& clip : clips) {
        // The state copies the clip's name before add_clip is given the clip to move from; the
        // other way round could read a moved-from string.
        g.state(clip.name, clip.name);
        g.add_clip(std::move(clip));
    }
    // The first clip becomes the entry, so creature_clips has to list idle first. front() needs at
    // least one state, and an unknown kind gives none.
    g.entry = g.states.empty() ? "" : g.states.front().name;
    return g;
}

}  // namespace

std::vector<Clip> creature_clips(std::string_view kind) {
    if (kind == "snake") return {snake_idle(), snake_move(), snake_attack()};
    if (kind == "scorpion") return {scorpion_idle(), scorpion_move(), scorpion_attack()};
    // The 3s are the tail's piece count and match tail_segments in cat_shape and mouse_shape. The
    // mouse takes two strides in the time of the cat's one.
    if (kind == "cat") return {quad_idle(2.4f, 3), quad_walk(0.7f, 28.0f, 3), quad_attack()};
    if (kind == "mouse") return {quad_idle(1.6f, 3), quad_walk(0.35f, 34.0f, 3), quad_attack()};
    if (kind == "rabbit") return {rabbit_idle(), rabbit_hop()};
    return {};
}

Clip creature_death_clip(std::string_view kind) { return death(kind); }

std::vector<std::pair<std::string, GraphFactory>> creature_graphs() {
    std::vector<std::pair<std::string, GraphFactory>> out;
    for (const char* kind : {"snake", "scorpion", "cat", "mouse", "rabbit"}) {
        const std::string name = kind;
        // name is captured by value because the factory outlives this loop's strings.
        out.emplace_back(name, [name] { return clips_only(name, creature_clips(name)); });
        out.emplace_back(name + "_dead", [name] { return clips_only(name + "_dead", {creature_death_clip(name)}); });
    }
    return out;
}

}  // namespace woodland
