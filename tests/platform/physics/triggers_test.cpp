// Trigger volumes: enter, one stay per physics step and exit for a body passing through, delivered to
// both objects; what pairs and what does not; colliders that leave by being disabled, deactivated or
// destroyed; and callbacks that destroy or deactivate what they touch.

#include "physics_test_support.h"

using namespace physics_test;
using ho::Object;
using ho::RigidBody;

namespace {

using Calls = std::vector<std::string>;

class TriggerTest : public PhysicsTest {
protected:
    // A 2 m trigger box at the origin with a log of its calls.
    TriggerLog* trigger_zone(const std::string& name = "Zone", const vec3& position = vec3(0)) {
        ho::BoxCollider* zone = box(name, position, vec3(2));
        zone->set_trigger(true);
        return zone->object().add_component<TriggerLog>();
    }
    // A weightless ball, with a log of its calls.
    TriggerLog* floating_ball(const std::string& name, const vec3& position, float radius = 0.25f) {
        RigidBody* body = ball(name, position, radius);
        body->set_use_gravity(false);
        return body->object().add_component<TriggerLog>();
    }
};

TEST_F(TriggerTest, BodyPassingThroughGetsEnterAStayEveryStepAndExitOnBothObjects) {
    TriggerLog* zone = trigger_zone();
    TriggerLog* nut = floating_ball("Nut", vec3(-3, 0, 0));
    nut->get_component<RigidBody>()->set_velocity(vec3(5, 0, 0));

    // 10 cm a step: the ball (radius 0.25) overlaps the box while its centre is within 1.25 of the
    // origin, at 25 positions; each is seen by the step after the one that reached it. Frames of two
    // steps: stays are counted per step, not per frame.
    std::vector<int> enter_steps, stay_steps, exit_steps;
    for (int frame = 0; frame < 30; ++frame) {
        std::size_t before = zone->calls.size();
        world.step(2 * step);
        for (std::size_t i = before; i < zone->calls.size(); ++i) {
            const std::string& call = zone->calls[i];
            (call == "enter Nut" ? enter_steps : call == "stay Nut" ? stay_steps : exit_steps).push_back(frame);
        }
    }
    EXPECT_EQ(enter_steps.size(), 1u);
    EXPECT_EQ(stay_steps.size(), 24u);
    EXPECT_EQ(exit_steps.size(), 1u);
    EXPECT_EQ(zone->count("enter Nut") + zone->count("stay Nut") + zone->count("exit Nut"),
              static_cast<int>(zone->calls.size()));
    // In order: enter, every stay, exit.
    ASSERT_FALSE(zone->calls.empty());
    EXPECT_EQ(zone->calls.front(), "enter Nut");
    EXPECT_EQ(zone->calls.back(), "exit Nut");

    // The ball's object heard the same, naming the zone.
    Calls expected;
    for (const auto& c : zone->calls) expected.push_back(c.substr(0, c.find(' ')) + " Zone");
    EXPECT_EQ(nut->calls, expected);
}

TEST_F(TriggerTest, TriggerRidingOnABodyReportsToTheBodysObjectToo) {
    // The squirrel's paw reaches an acorn lying on the ground (static).
    Object* squirrel = object_at("Squirrel", vec3(-2, 0, 0));
    auto* body = squirrel->add_component<RigidBody>();
    body->set_kinematic(true);
    TriggerLog* squirrel_log = squirrel->add_component<TriggerLog>();
    Object* paw = world.create_object("Paw", squirrel);
    paw->transform().set_local_position(vec3(1, 0, 0));
    auto* reach = paw->add_component<ho::SphereCollider>();
    reach->set_radius(0.3f);
    reach->set_trigger(true);
    TriggerLog* paw_log = paw->add_component<TriggerLog>();
    TriggerLog* acorn_log = box("Acorn", vec3(0), vec3(0.5f))->object().add_component<TriggerLog>();

    steps(3);
    EXPECT_TRUE(paw_log->calls.empty());
    squirrel->transform().set_position(vec3(-1, 0, 0));
    steps(2);
    EXPECT_EQ(paw_log->calls, (Calls{"enter Acorn", "stay Acorn"}));
    EXPECT_EQ(squirrel_log->calls, (Calls{"enter Acorn", "stay Acorn"}));
    EXPECT_EQ(acorn_log->calls, (Calls{"enter Paw", "stay Paw"}));
    squirrel->transform().set_position(vec3(-3, 0, 0));
    steps(2);
    EXPECT_EQ(paw_log->calls.back(), "exit Acorn");
    EXPECT_EQ(squirrel_log->calls.back(), "exit Acorn");
    EXPECT_EQ(acorn_log->calls.back(), "exit Paw");
    EXPECT_EQ(paw_log->calls.size(), 3u);

    // Back in, then the paw's trigger switched off: the squirrel hears the exit too.
    squirrel->transform().set_position(vec3(-1, 0, 0));
    steps(1);
    reach->set_enabled(false);
    steps(1);
    EXPECT_EQ(paw_log->calls.back(), "exit Acorn");
    EXPECT_EQ(squirrel_log->calls.back(), "exit Acorn");
    EXPECT_EQ(acorn_log->calls.back(), "exit Paw");
    EXPECT_EQ(squirrel_log->calls, paw_log->calls);
}

TEST_F(TriggerTest, TriggerRidingOnABodyTeleportedOutOfAZoneLeavesIt) {
    // The squirrel's reach in its home's volume, then a passage moves the squirrel to the ground.
    TriggerLog* home = trigger_zone("Home");
    for (bool kinematic : {true, false}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "dynamic");
        home->calls.clear();
        Object* squirrel = object_at(kinematic ? "Squirrel" : "Dynamic Squirrel", vec3(0.5f, 0, 0));
        auto* body = squirrel->add_component<RigidBody>();
        body->set_kinematic(kinematic);
        body->set_use_gravity(false);
        Object* reach = world.create_object("Reach", squirrel);
        auto* sphere = reach->add_component<ho::SphereCollider>();
        sphere->set_radius(0.3f);
        sphere->set_trigger(true);
        TriggerLog* reach_log = reach->add_component<TriggerLog>();
        steps(3);
        ASSERT_EQ(reach_log->calls, (Calls{"enter Home", "stay Home", "stay Home"}));
        // Long enough at rest for a body to fall asleep.
        steps(200);

        squirrel->transform().set_position(vec3(0, -5, 12));
        steps(3);
        EXPECT_EQ(reach_log->calls.back(), "exit Home");
        EXPECT_EQ(home->calls.back(), "exit Reach");
        EXPECT_EQ(reach_log->count("exit Home"), 1);
        world.destroy(squirrel);
        steps(1);
    }
}

TEST_F(TriggerTest, OneStepsCallsGoOutInTheOrderTheCollidersWereMade) {
    // A collider made in a freed one's memory sorts after older ones all the same, so the order
    // (and what hide-then-show reactions leave shown) is the same in every run and every build.
    TriggerLog* zone = trigger_zone();
    TriggerLog* first = floating_ball("First", vec3(0, 0, 20));
    Object* second = &floating_ball("Second", vec3(0, 0, 30))->object();
    world.destroy(&first->object());
    steps(1);
    for (int round = 0; round < 4; ++round) {
        Object* later = &floating_ball("Later " + std::to_string(round), vec3(0, 0, 40))->object();
        steps(1);
        zone->calls.clear();
        second->transform().set_position(vec3(0.2f, 0, 0));
        later->transform().set_position(vec3(-0.2f, 0, 0));
        steps(1);
        EXPECT_EQ(zone->calls, (Calls{"enter Second", "enter Later " + std::to_string(round)}));
        second->transform().set_position(vec3(0, 0, 30));
        world.destroy(later);
        steps(2);
    }
}

TEST_F(TriggerTest, PairsNeedABodyAndNeverJoinOneBodysOwnColliders) {
    // Static trigger, static box: nothing moves them, nothing is reported.
    TriggerLog* zone = trigger_zone();
    TriggerLog* stone = box("Stone", vec3(0.5f, 0, 0))->object().add_component<TriggerLog>();
    // A body whose own trigger sits inside its own solid collider.
    Object* squirrel = object_at("Squirrel", vec3(10, 0, 0));
    squirrel->add_component<RigidBody>()->set_use_gravity(false);
    squirrel->add_component<ho::CapsuleCollider>();
    Object* sense = world.create_object("Sense", squirrel);
    auto* inner = sense->add_component<ho::SphereCollider>();
    inner->set_trigger(true);
    TriggerLog* sense_log = sense->add_component<TriggerLog>();
    // And a second trigger of its own overlapping the first.
    Object* whiskers = world.create_object("Whiskers", squirrel);
    whiskers->add_component<ho::BoxCollider>()->set_trigger(true);
    TriggerLog* whiskers_log = whiskers->add_component<TriggerLog>();
    // Two static triggers overlapping.
    TriggerLog* other_zone = trigger_zone("OtherZone", vec3(1, 0, 0));

    steps(5);
    EXPECT_TRUE(zone->calls.empty());
    EXPECT_TRUE(stone->calls.empty());
    EXPECT_TRUE(sense_log->calls.empty());
    EXPECT_TRUE(whiskers_log->calls.empty());
    EXPECT_TRUE(other_zone->calls.empty());

    // A kinematic body counts: a trigger moved into by one fires.
    Object* platform = object_at("Platform", vec3(0, 5, 0));
    platform->add_component<ho::BoxCollider>();
    platform->add_component<RigidBody>()->set_kinematic(true);
    steps(2);
    platform->transform().set_position(vec3(0, 0.5f, 0));
    steps(2);
    EXPECT_EQ(zone->calls, (Calls{"enter Platform", "stay Platform"}));
    EXPECT_EQ(other_zone->calls, (Calls{"enter Platform", "stay Platform"}));
    EXPECT_TRUE(stone->calls.empty());
}

TEST_F(TriggerTest, TwoTriggersOnBodiesMeetOnce) {
    TriggerLog* a = floating_ball("A", vec3(0));
    a->get_component<ho::SphereCollider>()->set_trigger(true);
    TriggerLog* b = floating_ball("B", vec3(0.3f, 0, 0));
    b->get_component<ho::SphereCollider>()->set_trigger(true);
    steps(3);
    EXPECT_EQ(a->calls, (Calls{"enter B", "stay B", "stay B"}));
    EXPECT_EQ(b->calls, (Calls{"enter A", "stay A", "stay A"}));
}

// A ball rests inside the zone; then one side leaves in one of these ways. The side still running
// hears exit at the next physics step; an inactive object hears nothing; a destroyed collider leaves
// without an exit to anyone.
enum class Leave { disable_ball_collider, deactivate_ball, disable_zone_collider, deactivate_zone, destroy_ball, disable_ball_body };
struct LeaveCase {
    const char* name;
    Leave how;
    Calls zone_hears;
    Calls ball_hears;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingTriggers : public TriggerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTriggers, EndTheOverlap) {
    const LeaveCase& c = GetParam();
    TriggerLog* zone = trigger_zone();
    TriggerLog* ball_log = floating_ball("Ball", vec3(0.2f, 0, 0));
    steps(3);
    ASSERT_EQ(zone->calls, (Calls{"enter Ball", "stay Ball", "stay Ball"}));
    zone->calls.clear();
    ball_log->calls.clear();

    Object& ball_object = ball_log->object();
    Object& zone_object = zone->object();
    switch (c.how) {
        case Leave::disable_ball_collider: ball_object.get_component<ho::SphereCollider>()->set_enabled(false); break;
        case Leave::deactivate_ball: ball_object.set_active(false); break;
        case Leave::disable_zone_collider: zone_object.get_component<ho::BoxCollider>()->set_enabled(false); break;
        case Leave::deactivate_zone: zone_object.set_active(false); break;
        case Leave::destroy_ball: world.destroy(&ball_object); break;
        // Without its body the ball is static, and static meets static no more.
        case Leave::disable_ball_body: ball_object.get_component<RigidBody>()->set_enabled(false); break;
    }
    steps(3);
    EXPECT_EQ(zone->calls, c.zone_hears);
    if (c.how != Leave::destroy_ball) {  // else it is freed
        EXPECT_EQ(ball_log->calls, c.ball_hears);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, LeavingTriggers,
    ::testing::Values(LeaveCase{"disable_ball_collider", Leave::disable_ball_collider, {"exit Ball"}, {"exit Zone"}},
                      LeaveCase{"deactivate_ball", Leave::deactivate_ball, {"exit Ball"}, {}},
                      LeaveCase{"disable_zone_collider", Leave::disable_zone_collider, {"exit Ball"}, {"exit Zone"}},
                      LeaveCase{"deactivate_zone", Leave::deactivate_zone, {}, {"exit Zone"}},
                      // It stays in the world until the end of the next frame: one more stay, and the
                      // ball's own object, on its way out, hears nothing.
                      LeaveCase{"destroy_ball", Leave::destroy_ball, {"stay Ball"}, {}},
                      LeaveCase{"disable_ball_body", Leave::disable_ball_body, {"exit Ball"}, {"exit Zone"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, ComingBackStartsANewOverlap) {
    TriggerLog* zone = trigger_zone();
    TriggerLog* ball_log = floating_ball("Ball", vec3(0));
    steps(2);
    ball_log->object().set_active(false);
    step_once();
    ball_log->object().set_active(true);
    steps(2);
    EXPECT_EQ(zone->calls, (Calls{"enter Ball", "stay Ball", "exit Ball", "enter Ball", "stay Ball"}));
    // Disabled and enabled again between two steps: it left, and it came back.
    zone->calls.clear();
    auto* collider = ball_log->get_component<ho::SphereCollider>();
    collider->set_enabled(false);
    collider->set_enabled(true);
    step_once();
    EXPECT_EQ(zone->calls, (Calls{"exit Ball", "enter Ball"}));
}

TEST_F(TriggerTest, DisabledComponentsHearNothing) {
    TriggerLog* zone = trigger_zone();
    zone->set_enabled(false);
    floating_ball("Ball", vec3(0));
    steps(2);
    EXPECT_TRUE(zone->calls.empty());
    zone->set_enabled(true);
    step_once();
    EXPECT_EQ(zone->calls, (Calls{"stay Ball"}));
}

TEST_F(TriggerTest, CallbacksMayDestroyOrDeactivateWhatTheyTouch) {
    // The zone eats the first nut that enters, and puts the second to sleep; a third just sits in it.
    TriggerLog* zone = trigger_zone();
    TriggerLog* first = floating_ball("First", vec3(0.5f, 0, 0));
    TriggerLog* second = floating_ball("Second", vec3(-0.5f, 0, 0));
    TriggerLog* third = floating_ball("Third", vec3(0, 0.5f, 0));
    zone->react = [&](const std::string& kind, ho::Collider& other) {
        if (kind != "enter") return;
        if (other.object().name() == "First") world.destroy(&other.object());
        if (other.object().name() == "Second") other.object().set_active(false);
    };
    // Every nut also destroys itself on entering, the second after it was deactivated by the zone.
    for (TriggerLog* nut : {first, second, third})
        nut->react = [this, nut](const std::string& kind, ho::Collider&) {
            if (kind == "enter") world.destroy(&nut->object());
        };

    steps(4);
    EXPECT_EQ(zone->count("enter First"), 1);
    EXPECT_EQ(zone->count("enter Second"), 1);
    EXPECT_EQ(zone->count("enter Third"), 1);
    // The deactivated one leaves with an exit; destroyed ones leave without one.
    EXPECT_EQ(zone->count("exit Second"), 1);
    EXPECT_EQ(zone->count("exit First") + zone->count("exit Third"), 0);
    EXPECT_EQ(zone->count("stay First") + zone->count("stay Second") + zone->count("stay Third"), 0);
    EXPECT_EQ(physics().collider_count(), 1u);

    // The zone can go the same way, from its own callback.
    TriggerLog* fourth = floating_ball("Fourth", vec3(0));
    zone->react = [&](const std::string& kind, ho::Collider&) {
        if (kind == "enter") world.destroy(&zone->object());
    };
    fourth->react = [&](const std::string& kind, ho::Collider& other) {
        if (kind == "enter") other.object().set_active(false);
    };
    steps(3);
    EXPECT_EQ(fourth->calls, (Calls{"enter Zone"}));
    EXPECT_EQ(physics().collider_count(), 1u);
}

}  // namespace
