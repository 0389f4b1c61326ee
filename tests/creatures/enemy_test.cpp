// An enemy against a squirrel and a partner on a small flat arena: what it does at each distance
// (the exact 2 and the 3.5 to 3.6 gap included), when it pins the squirrel, how often it bites
// whomever it bites, its last stand and its death.

#include "creature_fixture.h"
#include "platform/render/render_components.h"
#include "shell/bite_flash.h"

#include <cmath>

namespace creature_test {
namespace {

using Mood = game::Enemy::Mood;

class EnemyTest : public CreatureTest {
protected:
    // An enemy at the origin facing the squirrel along -Z, standing still.
    game::Enemy* still_enemy(float health = 20.0f) { return held(enemy(vec3(0.0f), health)); }
    bool canvas_shown(const game::Enemy& e) { return e.canvas->active_self(); }
    float fill(const game::Enemy& e) { return e.healthbar->fill_amount(); }
};

TEST_F(EnemyTest, WhatItDoesAtEachDistanceFromTheSquirrel) {
    struct Case {
        float distance;
        Mood mood;
        bool canvas;
        int bites;
    };
    const Case cases[] = {
        {9.0f, Mood::idle, false, 0},
        {8.0f, Mood::chasing, false, 0},
        {2.5f, Mood::chasing, false, 0},
        {1.5f, Mood::biting, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        game::Enemy* e = still_enemy();
        squirrel_at(c.distance, e->transform().position() - vec3(0.0f, origin_height, 0.0f));
        player->bites = 0;
        steps(1);
        EXPECT_EQ(e->mood(), c.mood);
        EXPECT_EQ(canvas_shown(*e), c.canvas);
        EXPECT_EQ(player->bites, c.bites);
        world.destroy(&e->object());
        steps(1);
    }
}

TEST_F(EnemyTest, AtExactlyTwoItNeitherChasesNorBitesAndKeepsItsBar) {
    game::Enemy* e = still_enemy();
    squirrel_at(1.5f);
    steps(1);
    ASSERT_EQ(e->mood(), Mood::biting);
    steps(80);  // past the 1.2 s the first bite spent
    const int bites = player->bites;
    squirrel_at(2.0f);
    steps(80);
    EXPECT_EQ(e->mood(), Mood::biting) << "nothing new was done";
    EXPECT_TRUE(canvas_shown(*e));
    EXPECT_EQ(player->bites, bites);
    EXPECT_FLOAT_EQ(e->Distance, 2.0f);
}

TEST_F(EnemyTest, ItPinsTheSquirrelWithinThreeAndFreesItsPositionAtThreeOrAtDeath) {
    game::Enemy* e = still_enemy();
    const ho::AxisFlags none{};
    squirrel_at(2.9f);
    steps(1);
    EXPECT_EQ(body->freeze_position(), ho::AxisFlags::all());
    EXPECT_EQ(body->freeze_rotation(), ho::AxisFlags::all());

    squirrel_at(3.0f);
    steps(1);
    EXPECT_EQ(body->freeze_position(), none);
    EXPECT_EQ(body->freeze_rotation(), ho::AxisFlags::all()) << "rotation stays frozen";

    squirrel_at(2.5f);
    steps(1);
    ASSERT_EQ(body->freeze_position(), ho::AxisFlags::all());
    e->power(19.0f);  // 0.05 of its bar left
    steps(1);
    EXPECT_EQ(body->freeze_position(), none) << "dying frees the squirrel in that frame";
    EXPECT_FALSE(e->object().active_self());
}

TEST_F(EnemyTest, AFillOfExactlyOneTenthIsAliveAndLessIsDead) {
    for (float f : {0.1f, 0.0999f}) {
        SCOPED_TRACE(f);
        game::Enemy* e = still_enemy();
        squirrel_at(20.0f);
        steps(1);
        e->healthbar->set_fill_amount(f);
        steps(1);
        EXPECT_EQ(e->object().active_self(), f >= 0.1f);
        EXPECT_FLOAT_EQ(fill(*e), f) << "the dead enemy's bar stays readable";
    }
}

TEST_F(EnemyTest, AtItsLastStandTheNextBlowOfAnySizeIsFatal) {
    game::Enemy* e = still_enemy(20.0f);
    squirrel_at(1.5f);
    steps(1);  // first bite spends firerate
    e->power(16.0f);  // 4 of 20 left: 0.2 of its bar
    steps(5);  // biting, firerate spent: it cannot bite in these frames
    EXPECT_EQ(e->health, 0.0f);
    EXPECT_FLOAT_EQ(fill(*e), 0.2f) << "the bar is not refreshed";
    steps(30);
    ASSERT_TRUE(e->object().active_self());
    e->power(0.0f);
    EXPECT_FLOAT_EQ(fill(*e), 0.0f);
    steps(1);
    EXPECT_FALSE(e->object().active_self());
}

TEST_F(EnemyTest, ItBitesOncePerAttackClipWhicheverOfThemItBites) {
    game::Enemy* e = still_enemy();
    squirrel_at(1.5f);
    steps(150);  // 3 s: bites at 0, 1.2 and 2.4 s
    EXPECT_EQ(player->bites, 3);
    EXPECT_FLOAT_EQ(player->taken, 9.0f);

    // Now the partner: it bites her as soon as it may, and then must wait before biting the squirrel.
    squirrel_at(20.0f);
    steps(40);  // re-armed
    game::Partner* p = held(partner(vec3(0.0f, 0.0f, 3.0f)));
    e->Enemy_.reset(&p->object());
    e->Enemy_insight = true;
    steps(1);
    EXPECT_FLOAT_EQ(p->Health, 96.0f);
    e->Enemy_.reset();
    e->Enemy_insight = false;
    p->object().set_active(false);
    squirrel_at(1.5f);
    const int before = player->bites;
    const int waited = steps_until([&] { return player->bites > before; }, 200);
    EXPECT_NEAR(waited * step, 1.2, 0.05) << "the partner's bite spent the shared firerate";
}

TEST_F(EnemyTest, APartnerTargetAtEachDistance) {
    struct Case {
        float distance;
        Mood mood;
        bool bitten;
        bool held;
    };
    const Case cases[] = {
        {3.4f, Mood::biting_partner, true, true},
        {3.55f, Mood::idle, false, true},  // between 3.5 and 3.6: it keeps what it did (idle, far from the squirrel)
        {3.7f, Mood::hunting_partner, false, true},
        {10.0f, Mood::idle, false, false},  // at attack_Enemy_dist: released
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        game::Enemy* e = still_enemy();
        squirrel_at(30.0f);
        steps(1);
        ASSERT_EQ(e->mood(), Mood::idle);
        game::Partner* p = held(partner(vec3(0.0f, 0.0f, -c.distance)));
        e->Enemy_.reset(&p->object());
        e->Enemy_insight = true;
        steps(1);
        EXPECT_EQ(e->mood(), c.mood);
        EXPECT_EQ(p->Health < 100.0f, c.bitten);
        EXPECT_EQ(e->Enemy_insight, c.held);
        world.destroy(&e->object());
        world.destroy(&p->object());
        steps(1);
    }
}

// The sweep of 20 degrees a frame brings one of five rays onto a partner 5 m off within 18 frames;
// a partner at 0.06 or less is let go again in the frame she is seen.
TEST_F(EnemyTest, ItsRaysFindThePartnerAndHoldHerUnlessSheIsAtSixHundredths) {
    for (float f : {0.061f, 0.06f}) {
        SCOPED_TRACE(f);
        game::Enemy* e = still_enemy();
        squirrel_at(30.0f);
        game::Partner* p = held(partner(vec3(0.0f, 0.0f, -5.0f)));
        p->Phealthbar->set_fill_amount(f);
        steps(20);
        EXPECT_EQ(e->Enemy_insight, f > 0.06f);
        EXPECT_EQ(e->Enemy_.get() == &p->object(), f > 0.06f);
        world.destroy(&e->object());
        world.destroy(&p->object());
        steps(1);
    }
}

TEST_F(EnemyTest, LosingTheSquirrelItIdlesButWalksOnToTheLastChasePoint) {
    game::Enemy* e = enemy(vec3(0.0f, 0.0f, 7.0f));
    steps(5);
    ASSERT_EQ(e->mood(), Mood::chasing);
    const vec3 chased = agent_of(*e)->destination();
    put(*squirrel, vec3(0.0f, 0.0f, 30.0f));
    steps(1);
    EXPECT_EQ(e->mood(), Mood::idle);
    EXPECT_TRUE(agent_of(*e)->has_path());
    EXPECT_LT(glm::length(agent_of(*e)->destination() - chased), 0.01f);
    const float before = glm::length(e->transform().position() - chased);
    steps(30);
    EXPECT_LT(glm::length(e->transform().position() - chased), before - 0.3f) << "still walking there";
    EXPECT_TRUE(e->anim->clips().is_playing("idle"));
}

TEST_F(EnemyTest, ChasingItWalksToTheSquirrelAndBitesItThere) {
    game::Enemy* e = enemy(vec3(0.0f, 0.0f, 6.0f));
    const int frames = steps_until([&] { return player->bites > 0; }, 600);
    EXPECT_LT(frames, 600);
    EXPECT_LT(e->Distance, 2.0f);
    EXPECT_TRUE(agent_of(*e)->is_stopped());
    EXPECT_EQ(log.errors(), 0u);
}

}  // namespace
}  // namespace creature_test

namespace creature_test {
namespace {

// Degrees between where the creature faces and the way to `point`, both seen from above.
float yaw_off(const ho::Transform& t, const vec3& point) {
    const ho::vec3 f = t.forward(), to = point - t.position();
    return glm::degrees(std::abs(std::atan2(f.x * to.z - f.z * to.x, f.x * to.x + f.z * to.z)));
}

// Its agent drives it all the while, walking or standing at the end of its way: the body still turns
// to what it chases, and the agent keeps its way there.
TEST_F(EnemyTest, ChasingItFacesTheSquirrelWithinASecondWhileItsAgentKeepsItsWay) {
    struct Case {
        const char* what;
        float speed;
    } cases[] = {{"walking", 2.0f}, {"standing on its way (no speed)", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::Enemy* e = enemy(vec3(4.0f, 0.0f, 5.0f));
        e->transform().set_rotation(ho::euler(0.0f, 30.0f, 0.0f));  // facing away, toward +Z +X
        agent_of(*e)->set_speed(c.speed);
        steps(50);
        ASSERT_EQ(e->mood(), Mood::chasing);
        EXPECT_LT(yaw_off(e->transform(), squirrel->transform().position()), 10.0f);
        EXPECT_TRUE(agent_of(*e)->has_path());
        if (c.speed > 0.0f) {
            EXPECT_LT(e->Distance, std::sqrt(41.0f) - 0.5f) << "still on its way";
        }
        e->object().set_active(false);
    }
}

// A blow shows on whoever takes it, the enemy from the squirrel's or the partner's bite and the
// partner from the enemy's, and the colour comes back.
TEST_F(EnemyTest, ABlowFlashesWhoeverTookItForAMoment) {
    game::Enemy* e = still_enemy();
    game::Partner* her = held(partner(vec3(15.0f, 0.0f, 0.0f)));  // out of its rays
    const ho::vec4 own(0.5f, 0.4f, 0.3f, 1.0f);
    auto* scales = e->object().create_child("Scales")->add_component<ho::MeshRenderer>();
    auto* fur = her->object().create_child("Fur")->add_component<ho::MeshRenderer>();
    scales->color = fur->color = own;
    e->power(2.0f);
    her->Power(4.0f);
    EXPECT_NE(scales->color, own);
    EXPECT_NE(fur->color, own);
    steps(15);
    EXPECT_EQ(scales->color, own);
    EXPECT_EQ(fur->color, own);
    e->power(0.0f);
    EXPECT_EQ(scales->color, own) << "a blow of nothing does not show";
}

}  // namespace
}  // namespace creature_test
