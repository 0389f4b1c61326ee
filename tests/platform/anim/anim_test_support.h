#pragma once
// A world with a small rig of named parts shaped like the squirrel's model, and helpers to read
// the parts' poses.

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace anim_test {

inline const char* const squirrel_parts[] = {"Body",   "Head",   "Ear L",  "Ear R",  "Tail 1", "Tail 2", "Tail 3",
                                             "Tail 4", "Leg FL", "Leg FR", "Leg BL", "Leg BR"};

// Body under the root; head, ears, tail and legs under the body; each ear under the head.
inline ho::Object* make_squirrel_rig(ho::World& world, std::string name = "Squirrel") {
    ho::Object* root = world.create_object(std::move(name));
    ho::Object* body = world.create_object("Body", root);
    body->transform().set_local_position({0.0f, 0.2f, 0.0f});
    ho::Object* head = world.create_object("Head", body);
    head->transform().set_local_position({0.0f, 0.1f, 0.25f});
    for (const char* ear : {"Ear L", "Ear R"}) world.create_object(ear, head);
    ho::Object* parent = body;
    for (const char* segment : {"Tail 1", "Tail 2", "Tail 3", "Tail 4"}) {
        parent = world.create_object(segment, parent);
        parent->transform().set_local_position({0.0f, 0.05f, -0.1f});
    }
    for (const char* leg : {"Leg FL", "Leg FR", "Leg BL", "Leg BR"}) world.create_object(leg, body);
    return root;
}

inline ho::Object* part(ho::Object* root, std::string_view name) { return ho::find_part(*root, name); }

inline float angle(const ho::quat& a, const ho::quat& b) { return ho::angle_between(a, b); }

// A clip that slides `part` along x by one unit a second, over `length` seconds.
inline ho::Clip slide(std::string name, std::string part_name, float length = 1.0f,
                      ho::WrapMode wrap = ho::WrapMode::loop) {
    ho::Clip c;
    c.name = std::move(name);
    c.wrap = wrap;
    c.track(part_name).position(0.0f, {0.0f, 0.0f, 0.0f}).position(length, {length, 0.0f, 0.0f});
    return c;
}

// A clip that holds `part` at one position.
inline ho::Clip hold(std::string name, std::string part_name, ho::vec3 position, int layer = 0) {
    ho::Clip c;
    c.name = std::move(name);
    c.layer = layer;
    c.length_override = 1.0f;
    c.track(part_name).position(0.0f, position);
    return c;
}

class AnimWorld : public ::testing::Test {
protected:
    void frames(int n, float dt = 0.1f) { world.run_frames(n, dt); }

    ho::World world;
    ho::LogCapture log;
};

}  // namespace anim_test
