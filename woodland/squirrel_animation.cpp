#include "woodland/squirrel_animation.h"

#include "platform/anim/clip_shapes.h"

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace woodland {

namespace {

using namespace clip_shapes;

const char* const tail[] = {"Tail 1", "Tail 2", "Tail 3", "Tail 4"};
const char* const legs[] = {"Leg FL", "Leg FR", "Leg BL", "Leg BR"};

// The model's rest is the tail's proud S over the back, as the menu shows it. On the ground the
// squirrel carries it swept low behind, below the follow camera's line of sight to its back and
// head, or the camera would see little but tail: these turns at each joint (base to tip) take the
// S there, and every pose's tail below is made from there. Each clip moves every segment, so
// none is left standing in the S.
constexpr float carried[] = {-44.0f, -27.0f, -22.0f, -12.0f};

// A wave running down the tail: each segment a little later and a little wider than the one before.
void tail_wave(Clip& c, float length, float cycles, float yaw, float pitch, float base_yaw = 0.0f,
               float base_pitch = 0.0f, float curl = 0.0f) {
    for (int i = 0; i < 4; ++i) {
        const float lag = 0.7f * static_cast<float>(i);
        const float reach = 0.6f + 0.25f * static_cast<float>(i);
        const float segment_pitch = carried[i] + (i == 0 ? base_pitch : curl);
        rotate(c, tail[i], length, cycles, [=](float u) {
            return vec3{segment_pitch + pitch * reach * wave(u, cycles, -lag), base_yaw * reach + yaw * reach * wave(u, cycles, -lag),
                        0.0f};
        });
    }
}

// The tail as carried, its base turned by `base` and each segment after it by `curl`, keyed over
// the clip: a key's time, then its base and curl in degrees.
void tail_keys(Clip& c, std::initializer_list<std::array<float, 3>> keys) {
    for (int i = 0; i < 4; ++i) {
        auto& track = c.track(tail[i], true);
        for (const auto& [time, base, curl] : keys)
            track.euler_degrees(time, {carried[i] + (i == 0 ? base : curl), 0.0f, 0.0f});
    }
}

void ears(Clip& c, float length, float cycles, float back, float twitch) {
    rotate(c, "Ear L", length, cycles, [=](float u) { return vec3{back + twitch * wave(u, cycles), 0.0f, 4.0f * twitch / 10.0f * wave(u, cycles)}; });
    rotate(c, "Ear R", length, cycles, [=](float u) { return vec3{back + twitch * wave(u, cycles, 1.3f), 0.0f, -4.0f * twitch / 10.0f * wave(u, cycles, 1.3f)}; });
}

// Diagonal pairs together, as a walking four-legged animal does.
void walk_legs(Clip& c, float length, float swing) {
    const float phases[] = {0.0f, tau / 2.0f, tau / 2.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const float phase = phases[i];
        rotate(c, legs[i], length, 1.0f, [=](float u) { return vec3{swing * wave(u, 1.0f, phase), 0.0f, 0.0f}; });
    }
}

// Front legs together, then hind legs together: the squirrel's bounding run.
void bound_legs(Clip& c, float length, float swing) {
    const float phases[] = {0.0f, 0.35f, tau / 2.0f, tau / 2.0f + 0.35f};
    for (int i = 0; i < 4; ++i) {
        const float phase = phases[i];
        rotate(c, legs[i], length, 1.0f, [=](float u) { return vec3{swing * wave(u, 1.0f, phase), 0.0f, 0.0f}; });
    }
}

Clip idle() {
    const float len = 2.4f;
    Clip c = make("idle", len, WrapMode::loop);
    stretch(c, "Body", len, 1.0f, [](float u) { return vec3{1.0f, 1.0f + 0.025f * wave(u, 1.0f), 1.0f}; });
    rotate(c, "Head", len, 2.0f, [](float u) { return vec3{2.5f * wave(u, 2.0f), 8.0f * wave(u, 1.0f), 0.0f}; });
    ears(c, len, 2.0f, 0.0f, 5.0f);
    tail_wave(c, len, 1.0f, 7.0f, 3.0f, 0.0f, 0.0f, 5.0f);
    return c;
}

// `turn` is -1 for a left turn, 1 for a right one: the head looks into the turn, the body leans into
// it and the tail swings out.
Clip walk(std::string name, float turn) {
    const float len = 0.8f;
    Clip c = make(std::move(name), len, WrapMode::loop);
    walk_legs(c, len, 26.0f);
    rotate(c, "Body", len, 2.0f, [=](float u) { return vec3{2.0f * wave(u, 2.0f), 0.0f, 3.0f * wave(u, 1.0f) - 6.0f * turn}; });
    rotate(c, "Head", len, 2.0f, [=](float u) { return vec3{4.0f * wave(u, 2.0f, 0.6f), 16.0f * turn, 0.0f}; });
    ears(c, len, 1.0f, -5.0f, 3.0f);
    tail_wave(c, len, 1.0f, 10.0f, 4.0f, 14.0f * turn, 2.0f, 2.0f);
    return c;
}

Clip run(std::string name, float turn) {
    const float len = 0.45f;
    Clip c = make(std::move(name), len, WrapMode::loop);
    bound_legs(c, len, 45.0f);
    rotate(c, "Body", len, 1.0f, [=](float u) { return vec3{8.0f * wave(u, 1.0f), 8.0f * turn, -12.0f * turn}; });
    // The head rides against the body's rocking, so the eyes stay on the way ahead.
    rotate(c, "Head", len, 1.0f, [=](float u) { return vec3{-6.0f * wave(u, 1.0f), 20.0f * turn, 6.0f * turn}; });
    ears(c, len, 1.0f, -25.0f, 3.0f);
    // The tail streams out level behind, against the body's rocking.
    tail_wave(c, len, 1.0f, 5.0f, -8.0f, 22.0f * turn, 2.0f, -4.0f);
    return c;
}

// Reared up on the hind legs, front paws tucked to the chest, head kept level.
constexpr float rear_body = -40.0f;
constexpr float rear_head = 30.0f;
constexpr float tuck_front = -50.0f;
constexpr float plant_hind = 30.0f;
// The tail's base lifted against the body's lean, so the tail lies along the ground behind with its
// end curling up.
constexpr float rear_tail = 52.0f;
constexpr float rear_curl = 6.0f;

Clip up() {
    Clip c = make("up", 0.5f, WrapMode::clamp_forever);
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.35f, {rear_body - 4.0f, 0, 0}}, {0.5f, {rear_body, 0, 0}}});
    rotate_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.35f, {rear_head + 4.0f, 0, 0}}, {0.5f, {rear_head, 0, 0}}});
    for (const char* leg : {"Leg FL", "Leg FR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.3f, {tuck_front, 0, 0}}});
    for (const char* leg : {"Leg BL", "Leg BR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.35f, {plant_hind, 0, 0}}});
    tail_keys(c, {{0.0f, 0.0f, 0.0f}, {0.5f, rear_tail, rear_curl}});
    for (const char* e : {"Ear L", "Ear R"}) rotate_keys(c, e, {{0.0f, {0, 0, 0}}, {0.3f, {10.0f, 0, 0}}});
    return c;
}

Clip stand() {
    const float len = 2.0f;
    Clip c = make("stand", len, WrapMode::loop);
    rotate(c, "Body", len, 1.0f, [](float u) { return vec3{rear_body + 2.0f * wave(u, 1.0f), 0.0f, 1.5f * wave(u, 1.0f, 1.0f)}; });
    // Looks about while it stands.
    rotate(c, "Head", len, 1.0f, [](float u) { return vec3{rear_head + 3.0f * wave(u, 2.0f), 25.0f * wave(u, 1.0f), 0.0f}; });
    rotate(c, "Leg FL", len, 2.0f, [](float u) { return vec3{tuck_front + 4.0f * wave(u, 2.0f), 0.0f, 0.0f}; });
    rotate(c, "Leg FR", len, 2.0f, [](float u) { return vec3{tuck_front + 4.0f * wave(u, 2.0f, 0.5f), 0.0f, 0.0f}; });
    for (const char* leg : {"Leg BL", "Leg BR"}) rotate(c, leg, len, 1.0f, [](float) { return vec3{plant_hind, 0, 0}; });
    ears(c, len, 2.0f, 10.0f, 5.0f);
    tail_wave(c, len, 1.0f, 6.0f, 3.0f, 0.0f, rear_tail, rear_curl);
    return c;
}

Clip down() {
    Clip c = make("down", 0.4f, WrapMode::clamp_forever);
    const vec3 flat{1.06f, 0.8f, 1.04f};
    stretch_keys(c, "Body", {{0.0f, {1, 1, 1}}, {0.25f, {1.08f, 0.76f, 1.05f}}, {0.4f, flat}});
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.4f, {6.0f, 0, 0}}});
    rotate_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.4f, {15.0f, 0, 0}}});
    move_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.4f, {0.0f, -0.03f, 0.0f}}});
    for (const char* leg : {"Leg FL", "Leg FR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.3f, {22.0f, 0, 0}}});
    for (const char* leg : {"Leg BL", "Leg BR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.3f, {-22.0f, 0, 0}}});
    for (const char* e : {"Ear L", "Ear R"}) rotate_keys(c, e, {{0.0f, {0, 0, 0}}, {0.3f, {-35.0f, 0, 0}}});
    tail_keys(c, {{0.0f, 0.0f, 0.0f}, {0.4f, 2.0f, -4.0f}});
    return c;
}

// Sitting up with a nut in the front paws, nibbling three times a loop.
Clip eat() {
    const float len = 0.6f;
    Clip c = make("eat", len, WrapMode::loop);
    rotate(c, "Body", len, 1.0f, [](float u) { return vec3{-35.0f + 2.0f * wave(u, 1.0f), 0.0f, 0.0f}; });
    rotate(c, "Head", len, 3.0f, [](float u) { return vec3{22.0f + 10.0f * wave(u, 3.0f), 0.0f, 0.0f}; });
    move(c, "Head", len, 3.0f, [](float u) { return vec3{0.0f, 0.0f, 0.012f * wave(u, 3.0f, 0.8f)}; });
    rotate(c, "Leg FL", len, 3.0f, [](float u) { return vec3{-70.0f + 8.0f * wave(u, 3.0f, 0.4f), 0.0f, -10.0f}; });
    rotate(c, "Leg FR", len, 3.0f, [](float u) { return vec3{-70.0f + 8.0f * wave(u, 3.0f, 0.4f), 0.0f, 10.0f}; });
    for (const char* leg : {"Leg BL", "Leg BR"}) rotate(c, leg, len, 1.0f, [](float) { return vec3{30.0f, 0, 0}; });
    ears(c, len, 2.0f, 5.0f, 6.0f);
    tail_wave(c, len, 1.0f, 4.0f, 2.0f, 0.0f, rear_tail - 6.0f, rear_curl);
    return c;
}

// Keels over onto its side, legs stiff, and stays there.
Clip die() {
    Clip c = make("die", 1.2f, WrapMode::clamp_forever);
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.5f, {8.0f, 0, 55.0f}}, {0.8f, {10.0f, 0, 96.0f}}, {1.0f, {10.0f, 0, 86.0f}},
                            {1.2f, {10.0f, 0, 90.0f}}});
    rotate_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.6f, {10.0f, 0, 10.0f}}, {1.0f, {28.0f, 0, 15.0f}}});
    for (const char* leg : {"Leg FL", "Leg FR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.8f, {-38.0f, 0, 0}}});
    for (const char* leg : {"Leg BL", "Leg BR"}) rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.8f, {38.0f, 0, 0}}});
    for (const char* e : {"Ear L", "Ear R"}) rotate_keys(c, e, {{0.0f, {0, 0, 0}}, {0.8f, {-30.0f, 0, 0}}});
    tail_keys(c, {{0.0f, 0.0f, 0.0f}, {0.9f, 8.0f, 8.0f}});
    return c;
}

// A lunge and a bite: the hind legs push, the body stretches forward, the head snaps down.
Clip attack() {
    const float len = 0.5f;
    Clip c = make("attack", len, WrapMode::loop);
    rotate_keys(c, "Body", {{0.0f, {0, 0, 0}}, {0.12f, {15.0f, 0, 0}}, {0.3f, {5.0f, 0, 0}}, {len, {0, 0, 0}}});
    stretch_keys(c, "Body", {{0.0f, {1, 1, 1}}, {0.12f, {0.95f, 0.95f, 1.12f}}, {0.3f, {1, 1, 1}}, {len, {1, 1, 1}}});
    move_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.12f, {0.0f, 0.0f, 0.08f}}, {0.3f, {0.0f, 0.0f, 0.02f}}, {len, {0, 0, 0}}});
    rotate_keys(c, "Head", {{0.0f, {0, 0, 0}}, {0.08f, {-15.0f, 0, 0}}, {0.15f, {22.0f, 0, 0}}, {0.3f, {5.0f, 0, 0}}, {len, {0, 0, 0}}});
    for (const char* leg : {"Leg FL", "Leg FR"})
        rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.12f, {-40.0f, 0, 0}}, {0.3f, {-10.0f, 0, 0}}, {len, {0, 0, 0}}});
    for (const char* leg : {"Leg BL", "Leg BR"})
        rotate_keys(c, leg, {{0.0f, {0, 0, 0}}, {0.1f, {25.0f, 0, 0}}, {0.3f, {5.0f, 0, 0}}, {len, {0, 0, 0}}});
    for (const char* e : {"Ear L", "Ear R"}) rotate_keys(c, e, {{0.0f, {0, 0, 0}}, {0.1f, {-30.0f, 0, 0}}, {len, {0, 0, 0}}});
    tail_keys(c, {{0.0f, 0.0f, 0.0f}, {0.12f, -12.0f, 0.0f}, {len, 0.0f, 0.0f}});
    return c;
}

void add_states(AnimationGraph& g, std::initializer_list<const char*> priority, const char* rest, float fade) {
    for (const char* s : priority) {
        g.state(s, s);
        g.from_any(s, {s, true}, fade);
    }
    g.state(rest, rest);
    g.from_any(rest, {rest, true}, fade);
    // Once its boolean is cleared and nothing else is asked for, a pose settles back into the rest one.
    for (const char* s : priority) g.transition(s, rest, {s, false}, fade);
    g.entry = rest;
}

}  // namespace

std::vector<Clip> squirrel_clips() {
    std::vector<Clip> clips;
    clips.push_back(idle());
    clips.push_back(walk("walk", 0.0f));
    clips.push_back(walk("left", -1.0f));
    clips.push_back(walk("right", 1.0f));
    clips.push_back(run("run", 0.0f));
    clips.push_back(run("runleft", -1.0f));
    clips.push_back(run("runright", 1.0f));
    clips.push_back(up());
    clips.push_back(stand());
    clips.push_back(down());
    clips.push_back(eat());
    clips.push_back(die());
    clips.push_back(attack());
    return clips;
}

AnimationGraph squirrel_animation_graph() {
    AnimationGraph g;
    g.name = "squirrel";
    for (Clip& c : squirrel_clips()) g.add_clip(std::move(c));
    add_states(g, {"die", "attack", "eat", "down", "up", "runleft", "runright", "run", "left", "right", "walk", "stand"},
               "idle", 0.2f);
    return g;
}

AnimationGraph squirrel_dead_graph() {
    AnimationGraph g;
    g.name = "squirrel_dead";
    for (Clip& c : squirrel_clips())
        if (c.name == "die") g.add_clip(std::move(c));
    g.state("die", "die");
    g.entry = "die";
    return g;
}

AnimationGraph partner_animation_graph() {
    AnimationGraph g;
    g.name = "partner";
    for (Clip& c : squirrel_clips())
        if (c.name == "stand" || c.name == "run" || c.name == "attack" || c.name == "eat") g.add_clip(std::move(c));
    // "down" is her biting pose; standing by, she rears up and looks about.
    g.state("eat", "eat");
    g.state("down", "attack");
    g.state("run", "run");
    g.state("idle", "stand");
    for (const char* s : {"eat", "down", "run"}) g.from_any(s, {s, true}, 0.2f);
    g.from_any("idle", {"idle", true}, 0.2f);
    for (const char* s : {"eat", "down", "run"}) g.transition(s, "idle", {s, false}, 0.2f);
    g.entry = "idle";
    return g;
}

}  // namespace woodland
