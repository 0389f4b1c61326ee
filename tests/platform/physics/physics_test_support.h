#pragma once
// Shared pieces of the physics tests: a fixture with a fresh world whose frames are one physics step
// long, builders for the usual scene pieces, and a component that records the trigger calls it gets.

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"

#include <glm/gtx/string_cast.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace physics_test {

using ho::vec3;

inline ::testing::AssertionResult near(const vec3& actual, const vec3& expected, float tolerance = 1e-3f) {
    if (glm::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
}

// Notes every trigger call as "enter Other", "stay Other", "exit Other" (the other collider's object).
class TriggerLog : public ho::ComponentOf<TriggerLog> {
public:
    void on_trigger_enter(ho::Collider& other) override { note("enter", other); }
    void on_trigger_stay(ho::Collider& other) override { note("stay", other); }
    void on_trigger_exit(ho::Collider& other) override { note("exit", other); }

    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls)
            if (c == call) ++n;
        return n;
    }

    std::vector<std::string> calls;
    // Runs after a call is noted, with the call's kind and the other collider.
    std::function<void(const std::string&, ho::Collider&)> react;

private:
    void note(const std::string& kind, ho::Collider& other) {
        calls.push_back(kind + " " + other.object().name());
        if (react) react(kind, other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr double step = 0.02;

    void SetUp() override { ho::Log::set_echo(false); }
    void TearDown() override { ho::Log::set_echo(true); }

    ho::PhysicsWorld& physics() { return ho::PhysicsWorld::of(world); }

    // One frame holding exactly one physics step.
    void step_once() { world.step(step); }
    void steps(int count) {
        for (int i = 0; i < count; ++i) step_once();
    }

    ho::Object* object_at(const std::string& name, const vec3& position) {
        ho::Object* o = world.create_object(name);
        o->transform().set_position(position);
        return o;
    }
    ho::BoxCollider* box(const std::string& name, const vec3& position, const vec3& size = vec3(1.0f)) {
        auto* c = object_at(name, position)->add_component<ho::BoxCollider>();
        c->set_size(size);
        return c;
    }
    ho::SphereCollider* sphere(const std::string& name, const vec3& position, float radius = 0.5f) {
        auto* c = object_at(name, position)->add_component<ho::SphereCollider>();
        c->set_radius(radius);
        return c;
    }
    // A dynamic ball with the given radius.
    ho::RigidBody* ball(const std::string& name, const vec3& position, float radius = 0.5f) {
        ho::SphereCollider* s = sphere(name, position, radius);
        return s->object().add_component<ho::RigidBody>();
    }

    ho::LogCapture log;
    ho::World world;
};

}  // namespace physics_test
