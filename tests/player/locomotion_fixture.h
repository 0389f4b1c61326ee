#pragma once
// A squirrel body on a flat ground, driven by its controller through the script input: the body and
// its capsule as the glade authors them, a water bar on a vitals stand-in, and a camera stand-in whose
// target rides on the squirrel. A probe made last records the squirrel after each physics step.

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/image.h"
#include "player/spider.h"
#include "player/spider_controller.h"
#include "player_fixture.h"
#include "shell/wiring.h"

#include <gtest/gtest.h>

#include <vector>

namespace test {

// The scene's one player, as far as the locomotion needs it: the water bar.
class VitalsStandIn : public ho::ComponentOf<VitalsStandIn, game::wiring::Player> {
public:
    void power(float) override {}
};

// The follow camera as the controller sees it: a target transform and nothing steering it.
class ViewStandIn : public ho::ComponentOf<ViewStandIn, game::wiring::SmoothCamera> {
public:
    ho::Ref<ho::Object> target;
    ho::vec3 getCamTargetPosition() const override { return target->transform().position(); }
    ho::quat getCamTargetRotation() const override { return target->transform().rotation(); }
    void setTargetPosition(const ho::vec3& p) override { target->transform().set_position(p); }
    void setTargetRotation(const ho::quat& r) override { target->transform().set_rotation(r); }
};

// Records where the watched object is after every physics step's components have run.
class StepProbe : public ho::ComponentOf<StepProbe> {
public:
    struct Pose {
        ho::vec3 position;
        ho::quat rotation;
        ho::vec3 forward() const { return rotation * ho::vec3_forward; }
        ho::vec3 up() const { return rotation * ho::vec3_up; }
    };
    ho::Ref<ho::Object> watched;
    std::vector<Pose> poses;
    void fixed_update() override {
        const ho::Transform& t = watched->transform();
        poses.push_back({t.position(), t.rotation()});
    }
};

// A component with nothing but its enabled flag, for the automatic walker the mode switch swaps in.
class WalkerStandIn : public ho::ComponentOf<WalkerStandIn> {};

inline void register_locomotion_stand_ins() {
    register_everything();
    auto& r = ho::Registry::global();
    r.add<VitalsStandIn>("VitalsStandIn");
    r.add<ViewStandIn>("ViewStandIn");
    r.add<StepProbe>("StepProbe");
    r.add<WalkerStandIn>("WalkerStandIn");
}

class Locomotion : public ::testing::Test {
protected:
    static constexpr float radius = 0.25f;
    static constexpr float height = 0.6f;

    void SetUp() override {
        register_locomotion_stand_ins();
        input = &world.service<ho::Input>();
        physics = &world.service<ho::PhysicsWorld>();

        ground = world.create_object("Ground");
        ground->transform().set_position({0.0f, -0.5f, 0.0f});
        ground->add_component<ho::BoxCollider>()->set_size({40.0f, 1.0f, 40.0f});

        ho::Object* canvas = world.create_object("Canvas");
        water_bar = world.create_object("Water Bar", canvas)->add_component<ho::Image>();
        water_bar->set_fill_amount(0.8f);
        world.create_object("Vitals")->add_component<VitalsStandIn>()->waterbar.reset(water_bar);

        squirrel = world.create_object("Squirrel");
        squirrel->set_layer(9);
        squirrel->set_active(false);  // wakes once every field is set, as a loaded scene would
        squirrel->transform().set_position({0.0f, radius + 0.01f, 0.0f});
        capsule = squirrel->add_component<ho::CapsuleCollider>();
        capsule->set_radius(radius);
        capsule->set_height(height);
        capsule->set_direction(2);
        rb = squirrel->add_component<ho::RigidBody>();
        rb->set_use_gravity(false);
        rb->set_freeze_rotation(ho::AxisFlags::all());
        anim = squirrel->add_component<ho::Animator>();
        spider = squirrel->add_component<game::Spider>();
        body = world.create_object("Body", squirrel);
        spider->anim.reset(anim);
        spider->capsuleCollider.reset(capsule);
        spider->body.reset(body);
        spider->walkSpeed = 60.0f;
        spider->runSpeed = 150.0f;
        spider->turnSpeed = 6.0f;
        spider->walkDrag = 0.0f;
        spider->gravityMultiplier = 100.0f;
        spider->groundNormalAdjustSpeed = 10.0f;
        spider->forwardNormalAdjustSpeed = 10.0f;
        spider->walkableLayer = 1;
        spider->gravityOffDistance = 0.15f;
        spider->forwardRayLength = 1.0f;
        spider->downRayLength = 1.2f;

        view = world.create_object("View")->add_component<ViewStandIn>();
        target = world.create_object("View Target", squirrel);
        target->transform().set_local_position({0.0f, 1.2f, -2.0f});
        view->target.reset(target);
        controller = squirrel->add_component<game::SpiderController>();
        controller->spider.reset(spider);
        controller->smoothCam.reset(view);

        probe = world.create_object("Probe")->add_component<StepProbe>();
        probe->watched.reset(squirrel);
    }

    void wake() { squirrel->set_active(true); }
    // Frames of one physics step each.
    void steps(int n) { world.run_frames(n, 0.02); }
    void stick(float vertical, float horizontal = 0.0f) {
        input->set_axis(ho::InputSource::script, "Vertical", vertical);
        input->set_axis(ho::InputSource::script, "Horizontal", horizontal);
    }
    void hold(ho::KeyCode key, bool held = true) { input->set_key(ho::InputSource::script, key, held); }
    ho::vec3 position() const { return squirrel->transform().position(); }

    ho::World world;
    ho::Input* input = nullptr;
    ho::PhysicsWorld* physics = nullptr;
    ho::Object* ground = nullptr;
    ho::Image* water_bar = nullptr;
    ho::Object* squirrel = nullptr;
    ho::CapsuleCollider* capsule = nullptr;
    ho::RigidBody* rb = nullptr;
    ho::Animator* anim = nullptr;
    game::Spider* spider = nullptr;
    ho::Object* body = nullptr;
    ViewStandIn* view = nullptr;
    ho::Object* target = nullptr;
    game::SpiderController* controller = nullptr;
    StepProbe* probe = nullptr;
};

}  // namespace test
