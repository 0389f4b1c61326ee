// Reactions to contacts around carried food: the squirrel's context buttons, the partner's feeding
// spot and the water fog. Everything here is driven by real trigger volumes and bodies, one physics
// step per frame.

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render_settings.h"
#include "platform/ui/image.h"
#include "player/btn.h"
#include "player/collect_food.h"
#include "player/fog.h"
#include "shell/wiring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using ho::vec3;

// Gives the reactions a component to find through the wiring type; the ground check flag the tests
// read is inherited from there.
class SpiderStandIn : public ho::ComponentOf<SpiderStandIn, game::wiring::Spider> {};

// Holds the level counters, which come from the wiring type; the tests read them to see whether
// food was counted.
class DirectorStandIn : public ho::ComponentOf<DirectorStandIn, game::wiring::level1> {};

class FeedingPartner : public ho::ComponentOf<FeedingPartner, game::wiring::Partner> {
public:
    // Has to be overridden for the class to be usable here, but no test depends on it; Health and
    // the health bar are inherited.
    void Power(float) override {}
};

class ContactTest : public ::testing::Test {
protected:
    // Has to equal the world's fixed step for a frame to hold just one physics step; a test that
    // changes the fixed step passes its own length instead.
    static constexpr double step = 0.02;

    // The echo setting belongs to the log as a whole, not to a test, so TearDown switches it back
    // on for whatever runs next.
    void SetUp() override { ho::Log::set_echo(false); }
    void TearDown() override { ho::Log::set_echo(true); }

    // One frame holding exactly one physics step.
    void steps(int count, double length = step) {
        for (int i = 0; i < count; ++i) world.step(length);
    }

    // Starts hidden, so that a button seen later was shown by the code under test.
    ho::Object* button(const char* name) {
        ho::Object* b = world.create_object(name);
        b->set_active(false);
        return b;
    }

    // A static box with the given tag.
    ho::Object* place(const char* name, const char* tag, const vec3& position, bool trigger = false) {
        ho::Object* o = world.create_object(name);
        o->set_tag(tag);
        o->transform().set_position(position);
        auto* box = o->add_component<ho::BoxCollider>();
        box->set_size(vec3(1.0f));
        box->set_trigger(trigger);
        return o;
    }

    // The squirrel as these reactions see it: a kinematic body with a trigger around it, moved by code.
    ho::Object* squirrel_at(const vec3& position) {
        // The trigger is what lets the squirrel overlap solid boxes and have the contact reported.
        // Being kinematic, its body neither falls nor is pushed away, so it stays where a test
        // puts it.
        ho::Object* s = world.create_object("Squirrel");
        s->set_tag("Player");
        s->transform().set_position(position);
        s->add_component<ho::RigidBody>()->set_kinematic(true);
        s->add_component<ho::SphereCollider>()->set_trigger(true);
        return s;
    }

    // Declared before the world, so it is destroyed after it and is there for the world's whole
    // life.
    ho::LogCapture log;
    ho::World world;
};

// ---- context buttons ----------------------------------------------------------------------------

class ContextButtons : public ContactTest {
protected:
    void SetUp() override {
        ContactTest::SetUp();
        spider = world.create_object("Spider")->add_component<SpiderStandIn>();
        // Parked 20 away along z, clear of the places the tests lay out at z = 0.
        squirrel = squirrel_at(vec3(0.0f, 0.0f, -20.0f));
        buttons = squirrel->add_component<game::btn>();
        buttons->drink_button.reset(button("Drink"));
        buttons->pick.reset(button("Pick Up"));
        buttons->Enter_home.reset(button("Enter Home"));
    }

    bool shown(const ho::Ref<ho::Object>& b) const { return b->active_self(); }

    SpiderStandIn* spider = nullptr;
    ho::Object* squirrel = nullptr;
    game::btn* buttons = nullptr;
};

// Walks through entering, staying and leaving for each tag, since the three phases do different
// things: entering shows the button, staying shows it again and may suspend the ground check,
// leaving hides it.
TEST_F(ContextButtons, EachPlaceShowsItsButtonWhileNearAndHidesItWhenLeft) {
    struct Case {
        const char* tag;
        // A pointer to member lets the same steps run for each button and name the one that is
        // expected.
        ho::Ref<ho::Object> game::btn::*button;  // the button it shows; null for none
        bool suspends_ground_check;
    };
    const Case cases[] = {
        {"pick", &game::btn::pick, true},
        {"water", &game::btn::drink_button, true},
        {"house", &game::btn::Enter_home, false},
        {"Terrain", nullptr, false},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Places are 10 apart and 1 wide, so the squirrel never touches two of them at once.
        x += 10.0f;
        place(c.tag, c.tag, vec3(x, 0.0f, 0.0f));
        steps(1);
        // Looks at all three buttons, so a wrong one showing fails as well. With a null c.button
        // no comparison matches, and all three have to be hidden.
        const auto expect_shown = [&](bool near, const char* when) {
            for (auto b : {&game::btn::pick, &game::btn::drink_button, &game::btn::Enter_home})
                EXPECT_EQ(shown(buttons->*b), near && b == c.button) << when << ", " << (buttons->*b)->name();
        };

        // Set before each check, because the code only ever clears it here; a flag left false by
        // an earlier step would prove nothing.
        spider->groundCheckOn = true;
        squirrel->transform().set_position(vec3(x, 0.0f, 0.0f));
        steps(1);
        expect_shown(true, "entered");
        EXPECT_TRUE(spider->groundCheckOn) << "entering leaves the ground check alone";

        // Every step of the stay shows the button again, even after something else hid it.
        if (c.button) (buttons->*c.button)->set_active(false);
        // The first step of contact was the entering; this is the first one that counts as
        // staying.
        steps(1);
        expect_shown(true, "staying");
        EXPECT_EQ(spider->groundCheckOn, !c.suspends_ground_check);
        // Switched on again by hand to show that the stay clears it on each step, not just once.
        // For the house and the terrain it simply remains on.
        spider->groundCheckOn = true;
        steps(1);
        EXPECT_EQ(spider->groundCheckOn, !c.suspends_ground_check) << "again on the next step";

        // Back to z = -20 at the same x, out of reach before the next place is made.
        squirrel->transform().set_position(vec3(x, 0.0f, -20.0f));
        steps(1);
        expect_shown(false, "left");
    }
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(ContextButtons, NearFoodWithoutASpiderInTheSceneReportsIt) {
    world.destroy(&spider->object());
    place("Acorn", "pick", vec3(0.0f));
    steps(1);
    squirrel->transform().set_position(vec3(0.0f));
    // The first step enters and the second stays, so a single report means that only the stay
    // looked for the spider.
    steps(2);
    EXPECT_EQ(log.count("no active"), 1u) << "enter needs no spider; one stay asked for it";
}

// ---- the partner's feeding spot -----------------------------------------------------------------

class FeedingSpot : public ContactTest {
protected:
    void SetUp() override {
        ContactTest::SetUp();
        director = world.create_object("Level")->add_component<DirectorStandIn>();
        health_bar = world.create_object("Partner Bar")->add_component<ho::Image>();
        // Low enough that the three meal steps of a later test, a tenth each, stay clear of a full
        // bar.
        health_bar->set_fill_amount(0.2f);

        partner = world.create_object("Partner");
        partner->set_tag("partner");
        partner->transform().set_position(vec3(0.0f, 0.0f, -3.0f));
        partner_anim = partner->add_component<ho::Animator>();
        partner_state = partner->add_component<FeedingPartner>();
        partner_state->Phealthbar.reset(health_bar);
        mouth = world.create_object("Mouth", partner);
        // Inside the feeding volume, which reaches 1.5 from the origin each way. Food moved to the
        // mouth therefore stays in contact, and the meal goes on.
        mouth->transform().set_position(vec3(0.2f, 0.3f, 0.5f));

        volume = place("Feeding Spot", "Untagged", vec3(0.0f), true);
        // Widens the unit box that place() made, so that the mouth and the dropping point both lie
        // inside.
        volume->get_component<ho::BoxCollider>()->set_size(vec3(3.0f));
        spot = volume->add_component<game::Collect_food>();
        spot->partner.reset(partner);
        spot->slot_partner.reset(mouth);
        spot->anim.reset(partner_anim);
    }

    // A weightless food item of scale 1 lying well away from the spot.
    ho::Object* food(const char* name) {
        // Far enough along z to be outside the volume until a test moves it there.
        ho::Object* item = place(name, "pick", vec3(0.0f, 0.0f, 10.0f));
        item->get_component<ho::BoxCollider>()->set_size(vec3(0.3f));
        item->add_component<ho::RigidBody>()->set_use_gravity(false);
        return item;
    }
    // The last step is the arrival alone: the food is counted and taken to the mouth, but the
    // first bite comes with the next step.
    void drop_at_spot(ho::Object* item) {
        steps(1);
        item->transform().set_position(vec3(-0.5f, 0.0f, 0.0f));
        steps(1);
    }
    // Compares addresses and never looks into the item, which may already have been destroyed.
    bool gone(const ho::Object* item) const {
        for (const ho::Object* o : world.objects())
            if (o == item) return false;
        return true;
    }

    DirectorStandIn* director = nullptr;
    ho::Image* health_bar = nullptr;
    ho::Object* partner = nullptr;
    ho::Animator* partner_anim = nullptr;
    FeedingPartner* partner_state = nullptr;
    ho::Object* mouth = nullptr;
    ho::Object* volume = nullptr;
    game::Collect_food* spot = nullptr;
};

TEST_F(FeedingSpot, ArrivingFoodCountsAndIsHeldFrozenAtThePartnersMouth) {
    // A value other than 0, so that both adding to this counter and resetting it would show.
    director->level_counter_lvl3 = 4;
    ho::Object* acorn = food("Acorn");
    drop_at_spot(acorn);

    EXPECT_EQ(director->level_counter, 1);
    EXPECT_EQ(director->level_counter_lvl9, 1);
    EXPECT_EQ(director->level_counter_lvl3, 4);
    EXPECT_TRUE(spot->eating);
    EXPECT_EQ(acorn->parent(), mouth);
    EXPECT_EQ(acorn->transform().local_position(), vec3(0.0f));
    auto* body = acorn->get_component<ho::RigidBody>();
    EXPECT_EQ(body->freeze_position(), ho::AxisFlags::all());
    EXPECT_EQ(body->freeze_rotation(), ho::AxisFlags::all());
    // Arrival alone feeds nobody: that is the stay's work.
    EXPECT_FLOAT_EQ(partner_state->Health, 100.0f);
    EXPECT_FALSE(partner_anim->get_bool("eat"));

    // Three steps of staying at the mouth: the body must not drift, and the arrival must not be
    // counted again.
    steps(3);
    EXPECT_NEAR(glm::distance(acorn->transform().position(), mouth->transform().position()), 0.0f, 1e-4f)
        << "frozen where it was put";
    EXPECT_EQ(director->level_counter, 1) << "counted once, on arrival";
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(FeedingSpot, EachStepOfTheMealFeedsThePartnerAndShrinksTheFood) {
    ho::Object* acorn = food("Acorn");
    drop_at_spot(acorn);
    // Drops what the arrival logged, so the count below covers the three steps of the meal.
    log.clear();
    steps(3);

    EXPECT_TRUE(partner_anim->get_bool("eat"));
    // 100 to begin with and 30 for each of three steps; the bar goes from 0.2 to 0.5 by a tenth a
    // step.
    EXPECT_FLOAT_EQ(partner_state->Health, 190.0f);
    EXPECT_NEAR(health_bar->fill_amount(), 0.5f, 1e-5f);
    EXPECT_EQ(log.count("eating"), 3u);
    float expected = 1.0f;
    // Each 0.02 s step closes a hundredth of the way to 0.001: 1 becomes 0.99001, then 0.98012,
    // then 0.97033.
    for (int i = 0; i < 3; ++i) expected += (0.001f - expected) * 0.01f;
    EXPECT_NEAR(acorn->transform().local_scale().x, expected, 1e-5f);
    EXPECT_EQ(acorn->transform().local_scale(), vec3(acorn->transform().local_scale().x));
}

// The shrink goes by game time: whatever the physics step, a unit item lasts about 4.6 s, while the
// partner gains 30 health for each step of it.
TEST_F(FeedingSpot, AUnitItemIsUsedUpInAboutFourAndAHalfSecondsAtAnyStepLength) {
    for (double length : {0.02, 0.01}) {
        SCOPED_TRACE(length);
        // The fixed step and the frame length change together, which keeps one physics step to a
        // frame. For the same reason the food is moved by hand below: drop_at_spot() uses the
        // usual length.
        world.set_fixed_delta_time(static_cast<float>(length));
        partner_state->Health = 0.0f;
        ho::Object* acorn = food("Acorn");
        steps(1, length);
        acorn->transform().set_position(vec3(-0.5f, 0.0f, 0.0f));
        steps(1, length);
        ASSERT_TRUE(spot->eating);

        int meal_steps = 0;
        // The cap ends the loop if the food is never used up. A meal should take about 230 steps
        // of 0.02 s or 460 of 0.01 s.
        while (!gone(acorn) && meal_steps < 2000) {
            steps(1, length);
            ++meal_steps;
        }
        ASSERT_TRUE(gone(acorn));
        EXPECT_NEAR(meal_steps * length, 4.6, 0.05);
        // Health goes by steps, not time, so the shorter step gives about twice as much: some
        // 13800 against 6900.
        EXPECT_FLOAT_EQ(partner_state->Health, 30.0f * static_cast<float>(meal_steps));
        // The spot has to be free again after a meal, or the second item of this loop could not be
        // taken.
        EXPECT_FALSE(spot->eating);
        EXPECT_FALSE(partner_anim->get_bool("eat"));
    }
    // One for each of the two items, added up over both step lengths.
    EXPECT_EQ(director->level_counter_lvl9, 2);
}

// A tree's spot serves several levels; in a level whose partner is switched off with her level, the
// food stays where it fell, uncounted, for the home to take.
TEST_F(FeedingSpot, APartnerSwitchedOffWithHerLevelTakesNothing) {
    ho::Object* level_root = world.create_object("Level 6");
    partner->set_parent(level_root, true);
    // Only the level's root is switched off; the partner's own flag is still on, so the spot has
    // to take her parents into account.
    level_root->set_active(false);
    ho::Object* acorn = food("Acorn");
    drop_at_spot(acorn);
    EXPECT_EQ(director->level_counter, 0);
    EXPECT_EQ(director->level_counter_lvl9, 0);
    EXPECT_EQ(acorn->parent(), nullptr);
    EXPECT_FALSE(spot->eating);
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(FeedingSpot, ASecondItemAfterTheFirstIsHeldAtTheSameMouth) {
    ho::Object* first = food("Acorn");
    drop_at_spot(first);
    while (!gone(first) && world.time().frame_count() < 1000) steps(1);
    ASSERT_TRUE(gone(first));
    // Read after the first item is gone, as how long that meal took does not matter here.
    const float health_after_first = partner_state->Health;

    ho::Object* second = food("Hazelnut");
    drop_at_spot(second);
    EXPECT_EQ(second->parent(), mouth);
    EXPECT_EQ(second->transform().local_position(), vec3(0.0f));
    EXPECT_EQ(director->level_counter, 2);
    EXPECT_EQ(director->level_counter_lvl9, 2);
    // Two steps of staying, 30 health each, make the 60 expected below.
    steps(2);
    EXPECT_FLOAT_EQ(partner_state->Health, health_after_first + 60.0f);
    EXPECT_TRUE(partner_anim->get_bool("eat"));
}

TEST_F(FeedingSpot, AnythingElseStayingEndsTheEatingPose) {
    // Set by hand, with no food about, so that there is a pose to end.
    partner_anim->set_bool("eat", true);
    ho::Object* body = world.create_object("Partner Body");
    body->set_tag("partner");
    body->transform().set_position(vec3(0.0f, 0.0f, 10.0f));
    // A moving body with a solid collider, so that the spot's trigger reports it although it is
    // not food.
    body->add_component<ho::RigidBody>()->set_kinematic(true);
    body->add_component<ho::CapsuleCollider>();
    steps(1);
    body->transform().set_position(vec3(0.5f, 0.0f, 0.0f));
    steps(1);
    EXPECT_TRUE(partner_anim->get_bool("eat")) << "entering alone does not";
    steps(1);
    EXPECT_FALSE(partner_anim->get_bool("eat"));
    EXPECT_EQ(director->level_counter, 0);
    EXPECT_FALSE(spot->eating);
    EXPECT_FLOAT_EQ(partner_state->Health, 100.0f);
}

TEST_F(FeedingSpot, AnUnsetMouthIsReportedOnceAndTheFoodIsLeftAlone) {
    // Cleared before any food arrives; the spot then has to give up before it counts, holds or
    // feeds anything.
    spot->slot_partner.reset();
    ho::Object* acorn = food("Acorn");
    drop_at_spot(acorn);
    EXPECT_EQ(log.count("'slot_partner' is not set"), 1u);
    EXPECT_EQ(acorn->parent(), nullptr);
    EXPECT_FALSE(spot->eating);
    EXPECT_EQ(director->level_counter, 0);
    steps(2);
    EXPECT_FLOAT_EQ(partner_state->Health, 100.0f) << "nothing arrived, so nothing is eaten";
}

// ---- water fog ----------------------------------------------------------------------------------

TEST_F(ContactTest, TouchingWaterFogsTheSceneInTheWatersColourUntilTheSquirrelLeaves) {
    auto& settings = world.service<ho::RenderSettings>();
    // The scene's own values are kept for comparison, so the test does not depend on what the
    // defaults are.
    const ho::vec4 scene_color = settings.fog_color;
    const float scene_density = settings.fog_density;
    ho::Object* squirrel = squirrel_at(vec3(0.0f, 0.0f, -20.0f));
    squirrel->add_component<game::fog>();
    // The squirrel's own trigger meets the water's surface.
    place("Pond", "water", vec3(0.0f));
    place("Log", "Terrain", vec3(10.0f, 0.0f, 0.0f));
    steps(1);

    // Something that is not water does nothing, coming or going, to the scene's own fog.
    for (bool scene_fog : {false, true}) {
        // Run with fog off and on, because contact with the log must neither switch fog on nor, on
        // leaving, switch off fog that the scene had.
        settings.fog = scene_fog;
        squirrel->transform().set_position(vec3(10.0f, 0.0f, 0.0f));
        steps(2);
        squirrel->transform().set_position(vec3(10.0f, 0.0f, -20.0f));
        steps(1);
        EXPECT_EQ(settings.fog, scene_fog);
        EXPECT_EQ(settings.fog_color, scene_color);
    }

    settings.fog = false;
    squirrel->transform().set_position(vec3(0.0f));
    steps(1);
    EXPECT_TRUE(settings.fog) << "from the first step of the contact";
    // The components are compared as they are stored, on this scale and not divided down to 0..1.
    EXPECT_EQ(settings.fog_color, ho::vec4(160.0f, 188.0f, 221.0f, 150.0f));
    EXPECT_FLOAT_EQ(settings.fog_density, scene_density);
    // Held on every step of the stay.
    settings.fog = false;
    settings.fog_color = scene_color;
    steps(1);
    EXPECT_TRUE(settings.fog);
    EXPECT_EQ(settings.fog_color, ho::vec4(160.0f, 188.0f, 221.0f, 150.0f));

    // Switched on while still in the water, so that leaving has both fog and haze to act on and
    // may clear only the fog.
    settings.haze = true;
    squirrel->transform().set_position(vec3(0.0f, 0.0f, -20.0f));
    steps(1);
    EXPECT_FALSE(settings.fog);
    EXPECT_TRUE(settings.haze) << "the sky's haze is not the water's to switch off";
    // More steps out of the water, to show that nothing turns the fog on again once the contact
    // has ended.
    steps(3);
    EXPECT_FALSE(settings.fog);
}

}  // namespace
