// The partner beside the squirrel and against enemies: when she stands, follows and at what speed,
// which enemies she takes and lets go, how often she bites, her death line and her bar.

#include "creature_fixture.h"

namespace creature_test {
namespace {

using Mood = game::Partner::Mood;

class PartnerTest : public CreatureTest {
protected:
    // The fixture leaves Anim unset, so this relies on the partner having found the animator on
    // her child object; the tests call it only after at least one step.
    ho::Animator& anim(game::Partner& p) { return *p.Anim; }
};

// Her agent is off, so she stays put and the distance is exact, while her mood and the agent's
// speed can still be read.
TEST_F(PartnerTest, FollowingSheStandsRunsOrSprintsByHowFarTheSquirrelIs) {
    struct Case {
        float distance;
        Mood mood;
        float speed;
    };
    const Case cases[] = {{4.9f, Mood::standing, 3.0f}, {5.5f, Mood::following, 3.0f}, {6.5f, Mood::following, 7.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        game::Partner* p = held(partner(vec3(0.0f), true));
        squirrel_at(c.distance);
        steps(1);
        EXPECT_EQ(p->mood(), c.mood);
        EXPECT_FLOAT_EQ(agent_of(*p)->speed(), c.speed);
        EXPECT_EQ(anim(*p).get_bool("run"), c.mood == Mood::following);
        EXPECT_FALSE(anim(*p).get_bool("down"));
        EXPECT_FALSE(p->Canvas->active_self()) << "her bar is hidden by the squirrel";
        world.destroy(&p->object());
        steps(1);
    }
}

TEST_F(PartnerTest, NotFollowingSheStillRunsAtAnEnemyHerRaysFindAndBitesIt) {
    game::Partner* p = partner(vec3(0.0f, 0.0f, -3.0f), false);
    game::Enemy* e = held(enemy(vec3(0.0f, 0.0f, -10.0f)));
    // This puts the squirrel at (10, 0, -30), over 20 m from both creatures, so neither has it in
    // reach.
    squirrel_at(30.0f, vec3(10.0f, 0.0f, 0.0f));
    steps_until([&] { return p->attack_enemy; }, 30);
    ASSERT_EQ(p->enemy.get(), &e->object());
    EXPECT_EQ(p->mood(), Mood::running_at_enemy);
    EXPECT_TRUE(anim(*p).get_bool("run"));
    // Stopping on the first frame that shows a loss leaves exactly one bite of 4, hence 16 of 20.
    const int frames = steps_until([&] { return e->health < 20.0f; }, 400);
    EXPECT_LT(frames, 400);
    EXPECT_FLOAT_EQ(e->health, 16.0f);
    EXPECT_EQ(p->mood(), Mood::biting);
    EXPECT_TRUE(anim(*p).get_bool("down"));
    EXPECT_TRUE(p->Canvas->active_self());
}

TEST_F(PartnerTest, ATargetAtExactlyHerRangeIsDroppedAndANewOneCanBeTakenNextFrame) {
    game::Partner* p = held(partner(vec3(0.0f)));
    game::Enemy* far = held(enemy(vec3(0.0f, 0.0f, -10.0f)));
    squirrel_at(30.0f, vec3(20.0f, 0.0f, 0.0f));
    // The target is handed to her directly, exactly 10 m off, which equals distance_for_enemy; the
    // range check is tested without waiting for a ray.
    p->enemy.reset(&far->object());
    p->attack_enemy = true;
    steps(1);
    EXPECT_FALSE(p->attack_enemy);
    EXPECT_FALSE(p->enemy);
    put(far->object(), vec3(0.0f, 0.0f, -9.0f));
    steps_until([&] { return p->attack_enemy; }, 20);
    EXPECT_EQ(p->enemy.get(), &far->object());
}

TEST_F(PartnerTest, SheLetsGoAtThirtyPercentAndBitesAgainNoFasterThanEveryThreeSeconds) {
    game::Partner* p = held(partner(vec3(0.0f)));
    game::Enemy* e = held(enemy(vec3(0.0f, 0.0f, -2.0f), 10.0f));
    squirrel_at(30.0f, vec3(20.0f, 0.0f, 0.0f));
    // One step at 10 makes that the enemy's full health, so the 7 set next counts as a wound and
    // not as a new maximum.
    steps(1);
    e->health = 7.0f;  // a bite of 4 leaves 3 of 10: exactly 0.3
    std::vector<int> bitten_at;
    float last = e->health;
    for (int frame = 0; frame < 400; ++frame) {
        steps(1);
        // Bites are recognised only by health falling between two frames, so last has to be
        // updated on every pass.
        if (e->health < last) {
            bitten_at.push_back(frame);
            EXPECT_FALSE(p->attack_enemy) << "let go at once after the bite";
        }
        last = e->health;
    }
    // With fewer than two bites the loop below would compare nothing and pass. At 0.02 s a step, 3
    // s is 150 frames.
    ASSERT_GE(bitten_at.size(), 2u) << "taken again by a later scan and bitten again";
    for (std::size_t i = 1; i < bitten_at.size(); ++i)
        EXPECT_GE((bitten_at[i] - bitten_at[i - 1]) * step, 3.0 - 1e-6);
}

TEST_F(PartnerTest, AFillOfExactlyFiveHundredthsIsAliveAndLessIsDead) {
    for (float f : {0.05f, 0.0499f}) {
        SCOPED_TRACE(f);
        game::Partner* p = held(partner(vec3(0.0f)));
        steps(1);
        // The fill is set directly because a value worked out from health could round to either
        // side of the limit.
        p->Phealthbar->set_fill_amount(f);
        steps(1);
        EXPECT_EQ(p->object().active_self(), f >= 0.05f);
        world.destroy(&p->object());
        steps(1);
    }
}

TEST_F(PartnerTest, PowerSetsTheBarBackFromHealthAfterItWasSetDirectly) {
    game::Partner* p = held(partner(vec3(0.0f)));
    steps(1);
    p->Phealthbar->set_fill_amount(0.5f);  // as the level director stages her
    steps(1);
    EXPECT_FLOAT_EQ(p->Phealthbar->fill_amount(), 0.5f) << "her set-up and frames leave the bar alone";
    // The bar is recomputed from health, 90 of 100, and not lowered from the staged 0.5, which
    // would give 0.4.
    p->Power(10.0f);
    EXPECT_FLOAT_EQ(p->Health, 90.0f);
    EXPECT_FLOAT_EQ(p->Phealthbar->fill_amount(), 0.9f);
}

}  // namespace
}  // namespace creature_test
