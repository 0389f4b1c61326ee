#pragma once
// Shared pieces of the navigation tests: a fresh world whose frames are one physics step long, and
// builders for small grounds, walls and agents. A surface bakes at its first physics step, so `bake()`
// steps once.

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_surface.h"
#include "platform/nav/navigation.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"

#include <glm/gtx/string_cast.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nav_test {

using ho::vec2;
using ho::vec3;

class NavTest : public ::testing::Test {
protected:
    static constexpr double step = 0.02;

    void SetUp() override { ho::Log::set_echo(false); }
    void TearDown() override { ho::Log::set_echo(true); }

    ho::Navigation& navigation() { return ho::Navigation::of(world); }

    void steps(int count) {
        for (int i = 0; i < count; ++i) world.step(step);
    }
    // Steps until `done` holds or `limit` steps have gone; returns the steps taken.
    int steps_until(const std::function<bool()>& done, int limit = 1000) {
        int n = 0;
        while (n < limit && !done()) {
            world.step(step);
            ++n;
        }
        return n;
    }

    // A square heightfield of `size` metres centred on `center`, its height at (x, z) given by
    // `height` in the grid's own coordinates from its middle.
    ho::Object* ground(const std::string& name, vec3 center, float size,
                       const std::function<float(float, float)>& height = {}) {
        constexpr int samples = 41;
        std::vector<float> heights;
        for (int r = 0; r < samples; ++r)
            for (int c = 0; c < samples; ++c) {
                const float x = size * (static_cast<float>(c) / (samples - 1) - 0.5f);
                const float z = size * (static_cast<float>(r) / (samples - 1) - 0.5f);
                heights.push_back(height ? height(x, z) : 0.0f);
            }
        ho::Object* o = world.create_object(name);
        o->transform().set_position(center - vec3(size * 0.5f, 0.0f, size * 0.5f));
        auto* field = o->add_component<ho::HeightfieldCollider>();
        field->set_heights(std::move(heights), samples);
        field->set_size(vec3(size, 1.0f, size));
        return o;
    }
    ho::BoxCollider* box(const std::string& name, vec3 center, vec3 size) {
        ho::Object* o = world.create_object(name);
        o->transform().set_position(center);
        auto* b = o->add_component<ho::BoxCollider>();
        b->set_size(size);
        return b;
    }
    // A 20 m floor with a wall 10 m long across its middle, along Z, and the mesh baked from them.
    void floor_with_wall() {
        ground("Floor", vec3(0.0f), 20.0f);
        box("Wall", vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 2.0f, 10.0f));
        bake();
    }
    ho::NavSurface* surface() {
        ho::Object* o = world.create_object("Navigation");
        return o->add_component<ho::NavSurface>();
    }
    // The surface's first physics step bakes the mesh.
    ho::NavSurface* bake() {
        ho::NavSurface* s = surface();
        steps(1);
        return s;
    }
    ho::NavAgent* agent(const std::string& name, vec3 position) {
        ho::Object* o = world.create_object(name);
        o->transform().set_position(position);
        return o->add_component<ho::NavAgent>();
    }
    static vec3 at(const ho::NavAgent* a) { return a->transform().position(); }

    ho::LogCapture log;
    ho::World world;
};

inline ::testing::AssertionResult near(const vec3& actual, const vec3& expected, float tolerance) {
    if (glm::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << glm::to_string(actual) << " is not within " << tolerance << " of "
                                         << glm::to_string(expected);
}

}  // namespace nav_test
