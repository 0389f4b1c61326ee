// Agents: walking round a wall to a destination and arriving, destinations off the mesh or out of
// reach, standing still when stopped, disabled and enabled again, their bodies kinematic while they
// drive them, objects moved by code, a mesh that comes after the agent, and staying on a slope.

#include "nav_test_support.h"

using namespace nav_test;
using ho::NavAgent;

namespace {

class NavAgentTest : public NavTest {};

TEST_F(NavAgentTest, WalksRoundAWallToItsDestinationAndArrives) {
    floor_with_wall();
    NavAgent* a = agent("Mouse", vec3(-4, 0, 0));

    ASSERT_TRUE(a->set_destination(vec3(4, 0.3f, 0)));
    EXPECT_TRUE(a->has_path());
    EXPECT_TRUE(near(a->destination(), vec3(4, 0, 0), 0.05f));
    bool went_round = false;
    const int taken = steps_until([&] {
        const vec3 p = at(a);
        EXPECT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 5.0f) << "through the wall at " << glm::to_string(p);
        EXPECT_NEAR(p.y, 0.0f, 0.05f);
        went_round |= std::abs(p.z) > 5.0f;
        return !a->has_path();
    });
    EXPECT_LT(taken, 1000);
    EXPECT_TRUE(went_round);
    EXPECT_TRUE(near(at(a), vec3(4, 0, 0), 0.3f));
    EXPECT_EQ(a->remaining_distance(), 0.0f);
    // It faces the way it last walked: roughly toward +X and back in past the wall's end.
    EXPECT_GT(a->transform().forward().x, 0.2f);
}

TEST_F(NavAgentTest, ChasingATargetThatMovesEveryStepItCatchesUpAroundTheWall) {
    floor_with_wall();
    NavAgent* a = agent("Cat", vec3(-6, 0, 6));
    a->set_stopping_distance(0.5f);
    // The quarry walks down the far side of the wall and back up the near side.
    auto quarry = [](int step) {
        const float t = static_cast<float>(step) * 0.02f;
        return t < 5.0f ? vec3(3.0f, 0.0f, 6.0f - 2.4f * t) : vec3(3.0f - 1.2f * (t - 5.0f), 0.0f, -6.0f);
    };
    float closest_late = 100.0f;
    for (int i = 0; i < 500; ++i) {
        a->set_destination(quarry(i));
        steps(1);
        const vec3 p = at(a);
        ASSERT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 5.0f) << "through the wall at " << glm::to_string(p);
        if (i > 400) closest_late = std::min(closest_late, glm::distance(p, quarry(i)));
    }
    EXPECT_LT(closest_late, 1.2f);
}

TEST_F(NavAgentTest, ADestinationOffTheMeshOrOutOfReachLeavesItWithoutAPath) {
    ground("Floor", vec3(0.0f), 20.0f);
    ground("Island", vec3(40.0f, 0.0f, 0.0f), 10.0f);
    bake();
    NavAgent* a = agent("Snake", vec3(0, 0, 0));
    ASSERT_TRUE(a->set_destination(vec3(5, 0, 5)));

    struct Case {
        const char* what;
        vec3 target;
    };
    const Case cases[] = {
        {"far from any ground", vec3(0, 0, 100)},
        {"high above the floor", vec3(0, 30, 0)},
        {"on an island it cannot reach", vec3(40, 0, 0)},
        {"not a number", vec3(NAN, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(a->set_destination(vec3(5, 0, 5)));
        steps(5);
        const vec3 before = at(a);
        EXPECT_FALSE(a->set_destination(c.target));
        EXPECT_FALSE(a->has_path());
        EXPECT_EQ(a->destination(), at(a));
        steps(60);
        // It slows to a stop on the ground, never leaving it.
        EXPECT_LT(glm::distance(at(a), before), 1.5f);
        EXPECT_NEAR(at(a).y, 0.0f, 0.05f);
        EXPECT_LT(glm::length(a->velocity()), 0.05f);
    }
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(NavAgentTest, AFailedSampleSentAsADestinationIsRefused) {
    // The wanderer's way: a sample whose success is not looked at becomes the destination.
    ground("Floor", vec3(0.0f), 20.0f);
    bake();
    NavAgent* a = agent("Rabbit", vec3(0, 0, 0));
    const ho::NavMeshHit hit = navigation().sample_position(vec3(0, 0, 60), 50.0f, 1);
    ASSERT_FALSE(hit.hit);
    EXPECT_FALSE(a->set_destination(hit.position));
    EXPECT_FALSE(a->has_path());
    steps(10);
    EXPECT_TRUE(near(at(a), vec3(0, 0, 0), 0.01f));
}

TEST_F(NavAgentTest, StoppedItStandsKeepingItsPathAndGoesOnWhenLetGo) {
    ground("Floor", vec3(0.0f), 20.0f);
    bake();
    NavAgent* a = agent("Cat", vec3(-6, 0, 0));
    ASSERT_TRUE(a->set_destination(vec3(6, 0, 0)));
    steps(30);
    a->set_stopped(true);
    steps(60);
    const vec3 held = at(a);
    const unsigned long long changes = a->transform().change_count();
    steps(30);
    EXPECT_TRUE(near(at(a), held, 0.01f));
    // Standing, it leaves its object (and the parts below it) untouched.
    EXPECT_EQ(a->transform().change_count(), changes);
    EXPECT_TRUE(a->has_path());
    EXPECT_TRUE(a->is_stopped());

    a->set_stopped(false);
    steps_until([&] { return !a->has_path(); });
    EXPECT_TRUE(near(at(a), vec3(6, 0, 0), 0.3f));

    // A speed of 0 stands still too, with its path.
    ASSERT_TRUE(a->set_destination(vec3(-6, 0, 0)));
    a->set_speed(0.0f);
    steps(30);
    EXPECT_TRUE(near(at(a), vec3(6, 0, 0), 0.3f));
    EXPECT_TRUE(a->has_path());
    a->reset_path();
    EXPECT_FALSE(a->has_path());
}

TEST_F(NavAgentTest, DisabledItLetsGoOfItsBodyAndPathAndEnabledAgainItWalks) {
    ground("Floor", vec3(0.0f), 20.0f);
    bake();
    NavAgent* a = agent("Scorpion", vec3(-6, 0, 0));
    auto* body = a->object().add_component<ho::RigidBody>();
    a->object().add_component<ho::SphereCollider>()->set_radius(0.3f);
    // The body came after the agent: it is taken when the agent next stands on the mesh.
    a->set_enabled(false);
    a->set_enabled(true);
    EXPECT_TRUE(body->is_kinematic());
    ASSERT_TRUE(a->set_destination(vec3(6, 0, 0)));
    steps(20);

    a->set_enabled(false);
    EXPECT_FALSE(a->has_path());
    EXPECT_FALSE(a->is_on_nav_mesh());
    EXPECT_FALSE(a->set_destination(vec3(0, 0, 5)));
    EXPECT_FALSE(body->is_kinematic());
    EXPECT_EQ(navigation().agent_count(), 0u);
    // Moved while disabled, it stands there when enabled again.
    a->transform().set_position(vec3(2, 0.2f, 6));
    a->set_enabled(true);
    EXPECT_TRUE(a->is_on_nav_mesh());
    EXPECT_TRUE(body->is_kinematic());
    EXPECT_TRUE(near(at(a), vec3(2, 0, 6), 0.05f));
    ASSERT_TRUE(a->set_destination(vec3(-2, 0, -6)));
    steps_until([&] { return !a->has_path(); });
    EXPECT_TRUE(near(at(a), vec3(-2, 0, -6), 0.3f));
    EXPECT_TRUE(near(body->position(), at(a), 0.1f));

    // Its object deactivated and back: the same as disabled and enabled.
    a->object().set_active(false);
    EXPECT_FALSE(body->is_kinematic());
    EXPECT_EQ(navigation().agent_count(), 0u);
    a->object().set_active(true);
    EXPECT_EQ(navigation().agent_count(), 1u);
    EXPECT_TRUE(a->set_destination(vec3(0, 0, 0)));
}

TEST_F(NavAgentTest, AnObjectMovedByCodeGoesOnFromWhereItWasPut) {
    ground("Floor", vec3(0.0f), 20.0f);
    bake();
    NavAgent* a = agent("Mouse", vec3(-6, 0, -6));
    ASSERT_TRUE(a->set_destination(vec3(6, 0, 6)));
    steps(10);
    a->transform().set_position(vec3(5, 3, -5));
    steps(1);
    EXPECT_LT(glm::distance(at(a), vec3(5, 0, -5)), 0.2f) << "placed on the ground below where it was put";
    EXPECT_TRUE(a->has_path());
    steps_until([&] { return !a->has_path(); });
    EXPECT_TRUE(near(at(a), vec3(6, 0, 6), 0.3f));

    // Warped, it stands there with no path.
    ASSERT_TRUE(a->set_destination(vec3(-6, 0, -6)));
    EXPECT_TRUE(a->warp(vec3(0, 0.5f, 0)));
    EXPECT_FALSE(a->has_path());
    EXPECT_TRUE(near(at(a), vec3(0, 0, 0), 0.05f));
    EXPECT_FALSE(a->warp(vec3(0, 0, 80)));
}

TEST_F(NavAgentTest, TurnedByCodeItKeepsItsPlaceAndPath) {
    ground("Floor", vec3(0.0f), 20.0f);
    bake();
    NavAgent* a = agent("Snake", vec3(-6, 0, 0));
    ASSERT_TRUE(a->set_destination(vec3(6, 0, 0)));
    steps(30);
    // Stopped and faced toward something by code every frame: it stays so.
    a->set_stopped(true);
    steps(30);
    const vec3 held = at(a);
    for (int i = 0; i < 20; ++i) {
        a->transform().set_rotation(ho::angle_axis(-90.0f, ho::vec3_up));
        steps(1);
    }
    EXPECT_TRUE(near(at(a), held, 0.01f));
    EXPECT_NEAR(a->transform().forward().x, -1.0f, 1e-3f);
    // Let go, it turns from there toward its way and walks on without losing its speed to a fresh start.
    a->set_stopped(false);
    steps(5);
    EXPECT_LT(a->transform().forward().x, 0.0f) << "turning at its angular speed, not snapped";
    steps(60);
    EXPECT_TRUE(a->has_path());
    a->transform().set_rotation(ho::angle_axis(180.0f, ho::vec3_up));
    const vec3 before = at(a);
    const float speed = glm::length(a->velocity());
    steps(1);
    EXPECT_NEAR(glm::length(a->velocity()), speed, 0.3f);
    EXPECT_GT(at(a).x, before.x);
    steps_until([&] { return !a->has_path(); });
    EXPECT_TRUE(near(at(a), vec3(6, 0, 0), 0.3f));
}

TEST_F(NavAgentTest, AnAgentEnabledBeforeTheMeshWalksOnceItIsThere) {
    ground("Floor", vec3(0.0f), 20.0f);
    NavAgent* a = agent("Early", vec3(-5, 0, 0));
    EXPECT_TRUE(a->set_destination(vec3(5, 0, 0)));
    EXPECT_FALSE(a->is_on_nav_mesh());
    bake();
    EXPECT_TRUE(a->is_on_nav_mesh());
    EXPECT_TRUE(a->has_path());
    steps_until([&] { return !a->has_path(); });
    EXPECT_TRUE(near(at(a), vec3(5, 0, 0), 0.3f));

    // The surface switched off takes the mesh away; agents wait again.
    auto* s = world.find("Navigation")->get_component<ho::NavSurface>();
    s->set_enabled(false);
    EXPECT_FALSE(a->is_on_nav_mesh());
    EXPECT_FALSE(navigation().sample_position(vec3(0, 0, 0), 1.0f).hit);
    s->set_enabled(true);
    EXPECT_TRUE(a->is_on_nav_mesh());
}

TEST_F(NavAgentTest, OnASlopeItKeepsToTheGround) {
    // A hill rising and falling across the walk, up to 25 degrees.
    auto hill = [](float x, float z) { return 2.5f * std::sin(x * 0.2f) + 0.8f * std::cos(z * 0.3f); };
    ground("Hill", vec3(0.0f), 30.0f, hill);
    bake();
    NavAgent* a = agent("Deer", vec3(-10, hill(-10, -8) + 1.0f, -8));
    a->set_speed(6.0f);
    ASSERT_TRUE(a->is_on_nav_mesh());
    ASSERT_TRUE(a->set_destination(vec3(10, 0, 8)));
    float worst = 0.0f;
    steps_until([&] {
        const vec3 p = at(a);
        worst = std::max(worst, std::abs(p.y - hill(p.x, p.z)));
        return !a->has_path();
    });
    EXPECT_TRUE(near(at(a), vec3(10, hill(10, 8), 8), 0.3f));
    // Baked cells lie on the ground and the mesh follows them to within a few centimetres.
    EXPECT_LT(worst, 0.08f);
}

TEST_F(NavAgentTest, AgentsBeyondTheCrowdsRoomMakeItBiggerAndNoneLosesItsWay) {
    ground("Floor", vec3(0.0f), 30.0f);
    bake();
    NavAgent* first = agent("First", vec3(-12, 0, -12));
    ASSERT_TRUE(first->set_destination(vec3(12, 0, 12)));
    steps(10);
    // Past the first crowd's 64: it is made again with room for twice as many.
    std::vector<NavAgent*> more;
    for (int i = 0; i < 80; ++i)
        more.push_back(agent("More", vec3(-10.0f + static_cast<float>(i % 10) * 2.0f, 0.0f, 2.0f + static_cast<float>(i / 10))));
    EXPECT_EQ(navigation().agent_count(), 81u);
    for (NavAgent* m : more) EXPECT_TRUE(m->is_on_nav_mesh());
    EXPECT_TRUE(first->has_path());
    EXPECT_GT(at(first).x, -11.9f) << "kept where it had walked to";
    steps_until([&] { return !first->has_path(); }, 2000);
    EXPECT_TRUE(near(at(first), vec3(12, 0, 12), 0.3f));
}

TEST_F(NavAgentTest, ValuesOutOfRangeAreRefusedWithAnErrorLine) {
    NavAgent* a = agent("Odd", vec3(0.0f));
    a->set_speed(-1.0f);
    a->set_acceleration(0.0f);
    a->set_radius(NAN);
    a->set_stopping_distance(-0.5f);
    EXPECT_EQ(log.errors(), 4u);
    EXPECT_EQ(a->speed(), 3.5f);
    EXPECT_EQ(a->acceleration(), 8.0f);
    EXPECT_EQ(a->radius(), 0.4f);
    EXPECT_EQ(a->stopping_distance(), 0.0f);
}

}  // namespace
