// Rigid bodies: one Bullet step per physics step, falling and landing with the pose written back,
// frozen axes, kinematic bodies following their transforms, teleports, colliders joining and leaving
// a body, and copies that share nothing with their originals.

#include "physics_test_support.h"

using namespace physics_test;
using ho::AxisFlags;
using ho::ForceMode;
using ho::Object;
using ho::RigidBody;

namespace {

class BodyTest : public PhysicsTest {
protected:
    ho::BoxCollider* ground() { return box("Ground", vec3(0, -0.5f, 0), vec3(20, 1, 20)); }
};

TEST_F(BodyTest, FallsOneFixedStepPerPhysicsStepAndLandsOnTheGround) {
    ground();
    RigidBody* body = ball("Acorn", vec3(0, 3, 0), 0.5f);
    Object& acorn = body->object();

    // Bullet integrates velocity first: after n steps of dt the drop is g dt^2 n (n + 1) / 2.
    steps(10);
    float expected = 3.0f - 9.81f * 0.02f * 0.02f * 10 * 11 / 2;
    EXPECT_NEAR(acorn.transform().position().y, expected, 1e-4f);
    EXPECT_NEAR(body->velocity().y, -9.81f * 0.2f, 1e-3f);
    // Two steps in one frame are two steps.
    world.step(0.04);
    expected = 3.0f - 9.81f * 0.02f * 0.02f * 12 * 13 / 2;
    EXPECT_NEAR(acorn.transform().position().y, expected, 1e-4f);

    steps(150);
    EXPECT_NEAR(acorn.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(acorn.transform().position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(body->velocity()), 0.0f, 0.05f);
    EXPECT_TRUE(near(body->position(), acorn.transform().position(), 1e-5f));
    // What the body wrote is not read back as a teleport.
    EXPECT_FALSE(acorn.transform().has_changed());
}

TEST_F(BodyTest, WithoutGravityItFloatsAndKeepsItsVelocity) {
    RigidBody* body = ball("Feather", vec3(0, 3, 0));
    body->set_use_gravity(false);
    body->set_velocity(vec3(1, 0, 0));
    steps(50);
    EXPECT_TRUE(near(body->object().transform().position(), vec3(1, 3, 0), 1e-3f));
    body->set_use_gravity(true);
    steps(1);
    EXPECT_LT(body->velocity().y, 0.0f);
}

// Each case pushes a body with gravity on along every axis; the frozen axes must not move at all.
enum class Push { set_velocity, force, acceleration, impulse, velocity_change, frozen_after_moving };
struct FreezeCase {
    const char* name;
    Push push;
    AxisFlags frozen;
};
void PrintTo(const FreezeCase& c, std::ostream* os) { *os << c.name; }

class FrozenAxis : public BodyTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FrozenAxis, StaysStillWhateverPushesIt) {
    const FreezeCase& c = GetParam();
    RigidBody* body = ball("Squirrel", vec3(1, 5, -2));
    const vec3 start(1, 5, -2);
    // Where the frozen axes must stay: the start, or where the body was when they froze.
    vec3 held = start;
    if (c.push != Push::frozen_after_moving) body->set_freeze_position(c.frozen);
    const vec3 push(3, 4, -5);
    for (int i = 0; i < 20; ++i) {
        if (c.push == Push::frozen_after_moving && i == 10) {
            body->set_freeze_position(c.frozen);
            held = body->object().transform().position();
            // The velocity it had along the frozen axes is gone.
            for (int axis = 0; axis < 3; ++axis) {
                if (c.frozen[axis]) {
                    EXPECT_EQ(body->velocity()[axis], 0.0f) << "axis " << axis;
                }
            }
        }
        switch (c.push) {
            case Push::set_velocity:
            case Push::frozen_after_moving: body->set_velocity(push); break;
            case Push::force: body->add_force(push * 10.0f); break;
            case Push::acceleration: body->add_force(push * 10.0f, ForceMode::acceleration); break;
            case Push::impulse: body->add_force(push * 0.1f, ForceMode::impulse); break;
            case Push::velocity_change: body->add_force(push * 0.1f, ForceMode::velocity_change); break;
        }
        step_once();
    }
    vec3 now = body->object().transform().position();
    for (int axis = 0; axis < 3; ++axis) {
        if (c.frozen[axis]) {
            EXPECT_EQ(now[axis], held[axis]) << "axis " << axis;
            EXPECT_EQ(body->velocity()[axis], 0.0f) << "axis " << axis;
        } else {
            EXPECT_GT(std::fabs(now[axis] - start[axis]), 0.1f) << "axis " << axis << " should move";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, FrozenAxis,
    ::testing::Values(FreezeCase{"velocity_y", Push::set_velocity, {false, true, false}},
                      FreezeCase{"velocity_xz", Push::set_velocity, {true, false, true}},
                      FreezeCase{"force_y", Push::force, {false, true, false}},
                      FreezeCase{"acceleration_x", Push::acceleration, {true, false, false}},
                      FreezeCase{"impulse_z", Push::impulse, {false, false, true}},
                      FreezeCase{"velocity_change_y", Push::velocity_change, {false, true, false}},
                      FreezeCase{"frozen_after_moving_y", Push::frozen_after_moving, {false, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, FrozenRotationKeepsTheBodyUpright) {
    RigidBody* body = ball("Squirrel", vec3(0));
    body->set_use_gravity(false);
    body->set_freeze_rotation({true, false, true});
    body->set_angular_velocity(vec3(90, 90, 90));
    EXPECT_EQ(body->angular_velocity().x, 0.0f);
    EXPECT_NEAR(body->angular_velocity().y, 90.0f, 1e-3f);
    body->add_torque(vec3(5, 0, 5), ForceMode::impulse);
    steps(25);
    // Half a second at 90 degrees a second about Y only: forward has turned 45 degrees in the ground plane.
    vec3 forward = body->object().transform().forward();
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ho::angle_between(forward, vec3(0, 0, 1)), 45.0f, 0.5f);
    EXPECT_TRUE(near(body->object().transform().up(), vec3(0, 1, 0), 1e-4f));
}

TEST_F(BodyTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    ground();
    Object* log_object = object_at("Log", vec3(-3, 0.5f, 0));
    log_object->add_component<ho::BoxCollider>();
    auto* mover = log_object->add_component<RigidBody>();
    mover->set_kinematic(true);
    RigidBody* nut = ball("Nut", vec3(0, 0.5f, 0), 0.5f);
    steps(20);  // the nut settles on the ground
    EXPECT_NEAR(nut->object().transform().position().x, 0.0f, 1e-3f);

    // Code moves the log 5 cm a step toward and through the nut's place.
    for (int i = 0; i < 80; ++i) {
        log_object->transform().translate(vec3(0.05f, 0, 0));
        step_once();
    }
    // Gravity and contacts leave a kinematic body where its transform says.
    EXPECT_TRUE(near(log_object->transform().position(), vec3(1, 0.5f, 0), 1e-5f));
    EXPECT_TRUE(near(mover->position(), vec3(1, 0.5f, 0), 1e-5f));
    // The nut was shoved ahead of it.
    EXPECT_GT(nut->object().transform().position().x, 1.5f);

    // Forces and velocities do not move a kinematic body.
    mover->add_force(vec3(0, 1000, 0), ForceMode::impulse);
    mover->set_velocity(vec3(0, 10, 0));
    steps(5);
    EXPECT_TRUE(near(log_object->transform().position(), vec3(1, 0.5f, 0), 1e-5f));
}

// A step that finds nothing moved skips looking at every collider; a body's fall written back must
// still bring along what rides under it with a body of its own, as a carried nut does.
TEST_F(BodyTest, AKinematicBodyUnderAFallingOneIsFoundWhereItIsCarried) {
    box("Far Wall", vec3(40, 0, 0));  // something standing still, as a level's thousands do
    RigidBody* squirrel = ball("Squirrel", vec3(0, 10, 0));
    Object* nut = object_at("Nut", vec3(0, 10, 2));
    nut->set_parent(&squirrel->object());
    nut->add_component<ho::SphereCollider>()->set_radius(0.2f);
    nut->add_component<RigidBody>()->set_kinematic(true);
    steps(40);
    const float carried_y = nut->transform().position().y;
    ASSERT_LT(carried_y, 8.0f) << "the squirrel fell, the nut with it";
    // From the side, past the squirrel: the nut is hit at its carried height, not where it hung.
    physics().sync_transforms();
    std::optional<ho::RaycastHit> hit = physics().raycast(vec3(-5, carried_y, 2), vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, nut);
    EXPECT_NEAR(hit->point.x, -0.2f, 0.02f);
}

TEST_F(BodyTest, TransformMovedByCodeTeleportsADynamicBodyKeepingItsVelocity) {
    RigidBody* body = ball("Squirrel", vec3(0));
    body->set_use_gravity(false);
    body->set_velocity(vec3(1, 0, 0));
    steps(5);
    body->object().transform().set_position(vec3(10, 2, 0));
    step_once();
    EXPECT_TRUE(near(body->object().transform().position(), vec3(10.02f, 2, 0), 1e-4f));
    EXPECT_TRUE(near(body->velocity(), vec3(1, 0, 0), 1e-4f));

    // Through a parent too, and a sleeping body wakes to be moved.
    ground();
    RigidBody* pebble = ball("Pebble", vec3(5, 0.5f, 5), 0.5f);
    steps(200);
    ASSERT_TRUE(pebble->is_sleeping());
    Object* holder = object_at("Holder", vec3(0));
    pebble->object().set_parent(holder);
    holder->transform().set_position(vec3(0, 10, 0));
    step_once();
    EXPECT_NEAR(pebble->object().transform().position().y, 10.5f, 0.01f);
    EXPECT_FALSE(pebble->is_sleeping());
}

TEST_F(BodyTest, SleepingBodiesWakeWhenTheStaticGroundUnderThemMovesOrGoes) {
    ho::BoxCollider* shelf = box("Shelf", vec3(0, -0.5f, 0), vec3(4, 1, 4));
    ho::BoxCollider* floor = box("Floor", vec3(0, -10.5f, 0), vec3(40, 1, 40));
    RigidBody* nut = ball("Nut", vec3(0, 0.5f, 0), 0.5f);
    steps(150);
    ASSERT_TRUE(nut->is_sleeping());

    // Slid a little under it: still resting, but it must fall once the shelf has gone from under it.
    shelf->transform().set_position(vec3(1, -0.5f, 0));
    steps(10);
    EXPECT_NEAR(nut->object().transform().position().y, 0.5f, 0.02f);
    shelf->transform().set_position(vec3(10, -0.5f, 0));
    steps(10);
    EXPECT_NEAR(nut->object().transform().position().y, 0.5f - 9.81f * 0.02f * 0.02f * 10 * 11 / 2, 1e-3f);
    steps(250);
    EXPECT_NEAR(nut->object().transform().position().y, -9.5f, 0.02f);
    ASSERT_TRUE(nut->is_sleeping());

    // Taken away altogether.
    floor->set_enabled(false);
    steps(10);
    EXPECT_LT(nut->object().transform().position().y, -9.6f);
}

TEST_F(BodyTest, CollidersJoinAndLeaveTheBodyAboveThem) {
    Object* squirrel = object_at("Squirrel", vec3(0, 10, 0));
    auto* body = squirrel->add_component<RigidBody>();
    body->set_use_gravity(false);
    body->set_velocity(vec3(0, 0, 2));
    Object* paw = world.create_object("Paw", squirrel);
    paw->transform().set_local_position(vec3(1, 0, 0));
    step_once();

    // Added later, below the body: part of it, moving with it.
    auto* grip = paw->add_component<ho::SphereCollider>();
    grip->set_radius(0.2f);
    steps(10);
    EXPECT_EQ(grip->attached_rigidbody(), body);
    ASSERT_EQ(body->colliders().size(), 1u);
    float z = squirrel->transform().position().z;
    EXPECT_NEAR(z, 0.44f, 1e-3f);
    std::optional<ho::RaycastHit> hit = physics().raycast(vec3(1, 20, z), vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, grip);
    EXPECT_EQ(hit->rigidbody(), body);
    EXPECT_TRUE(near(paw->transform().position(), vec3(1, 10, z), 1e-4f));

    // Taken out from under it: static where it was let go.
    paw->set_parent(nullptr);
    steps(10);
    EXPECT_EQ(grip->attached_rigidbody(), nullptr);
    EXPECT_TRUE(body->colliders().empty());
    EXPECT_TRUE(near(paw->transform().position(), vec3(1, 10, z), 1e-4f));
    hit = physics().raycast(vec3(1, 20, z), vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, grip);
    EXPECT_EQ(hit->rigidbody(), nullptr);

    // Static-only geometry under a body is refused with an error line.
    Object* shell = world.create_object("Shell", squirrel);
    shell->add_component<ho::MeshCollider>()->set_mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    step_once();
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_TRUE(log.contains("Squirrel/Shell"));
}

TEST_F(BodyTest, SwitchingToKinematicAndBackKeepsItsColliders) {
    ground();
    RigidBody* body = ball("Acorn", vec3(0, 3, 0));
    steps(5);
    body->set_kinematic(true);
    float held = body->object().transform().position().y;
    steps(20);
    EXPECT_NEAR(body->object().transform().position().y, held, 1e-5f);
    EXPECT_EQ(body->colliders().size(), 1u);
    body->set_kinematic(false);
    steps(100);
    EXPECT_NEAR(body->object().transform().position().y, 0.5f, 0.02f);
}

TEST_F(BodyTest, CopiesShareNoBulletObjectsWithTheirOriginal) {
    ground();
    RigidBody* original = ball("Acorn", vec3(0, 2, 0), 0.25f);
    original->set_mass(0.3f);
    original->set_freeze_rotation(AxisFlags::all());
    Object* copy = world.instantiate(original->object(), vec3(3, 4, 0), ho::quat_identity());
    auto* copied = copy->get_component<RigidBody>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->mass(), 0.3f);
    EXPECT_EQ(copied->freeze_rotation(), AxisFlags::all());

    steps(10);
    float original_y = original->object().transform().position().y;
    EXPECT_LT(original_y, 2.0f);
    EXPECT_LT(copy->transform().position().y, 4.0f);
    EXPECT_NEAR(copy->transform().position().x, 3.0f, 1e-4f);

    // The copy keeps falling once the original is gone.
    world.destroy(&original->object());
    steps(100);
    EXPECT_NEAR(copy->transform().position().y, 0.25f, 0.02f);
    EXPECT_EQ(physics().collider_count(), 2u);  // the ground and the copy
}

TEST_F(BodyTest, BadMassIsRefused) {
    RigidBody* body = ball("Acorn", vec3(0));
    body->set_mass(2.0f);
    body->set_mass(0.0f);
    body->set_mass(-1.0f);
    EXPECT_EQ(body->mass(), 2.0f);
    EXPECT_EQ(log.errors(), 2u);
}

}  // namespace
