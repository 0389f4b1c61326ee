#include "player_fixture.h"

#include "platform/core/log.h"

namespace {

using test::PlayerLevel;

// The store is reset by waking itself, before a frame has run, so the 75 left from earlier play is
// already gone at the first check. The frame then carries the value on to the player's copy and to
// the bar, which shows health over 100: 30 becomes 0.3.
TEST_F(PlayerLevel, ANewLevelStartsAtThirtyHealth) {
    progress().set(game::keys::health, 75.0f);
    wake();
    EXPECT_FLOAT_EQ(progress().get(game::keys::health), 30.0f);
    frames(1);
    EXPECT_FLOAT_EQ(player->health, 30.0f);
    EXPECT_FLOAT_EQ(health_bar->fill_amount(), 0.3f);
}

// The store may hold more than 100, but the player's copy and the bar stop at full. A bite
// subtracts from that capped copy and writes the result back: 100 - 3 = 97, not 104 - 3 = 101.
TEST_F(PlayerLevel, StoredHealthAboveFullReadsFullAndABiteCountsFromThere) {
    wake();
    frames(1);
    progress().set(game::keys::health, 104.0f);
    frames(1);
    EXPECT_FLOAT_EQ(player->health, 100.0f);
    EXPECT_FLOAT_EQ(health_bar->fill_amount(), 1.0f);
    player->power(3.0f);
    EXPECT_FLOAT_EQ(progress().get(game::keys::health), 97.0f);
}

TEST_F(PlayerLevel, WaterThresholds) {
    struct Case {
        float water;
        bool hint;
        bool dies;
    };
    // Both limits are strict and are tried from either side: the hint shows below 0.25 but not at
    // it, and thirst kills below 0.05 but not at it.
    const Case cases[] = {{0.249f, true, false}, {0.25f, false, false}, {0.05f, true, false}, {0.049f, true, true}};
    wake();
    frames(1);
    for (const auto& c : cases) {
        squirrel->set_active(true);
        screen->panels.clear();
        screen->fail_reason.clear();
        water_bar->set_fill_amount(c.water);
        frames(1);
        EXPECT_EQ(player->drink_txt->active_self(), c.hint) << c.water;
        EXPECT_EQ(!squirrel->active_self(), c.dies) << c.water;
        // Thirst asks for panel 3 in the very frame it kills, exactly once, unlike death by
        // injury, which waits two seconds.
        EXPECT_EQ(screen->panels == std::vector<int>{3}, c.dies) << c.water;
        EXPECT_EQ(screen->fail_reason, c.dies ? "thirst" : "") << c.water;
    }
}

// The gain is 0.007 a frame whatever the frame lasts, so one second of drinking is worth half as
// much at half the rate: from 0.3 the bar reaches 0.72 after 60 frames and 0.51 after 30. Drink_On
// also stores the level at which drinking began.
TEST_F(PlayerLevel, DrinkingIsPerFrame) {
    for (double fps : {60.0, 30.0}) {
        wake();
        frames(1, fps);
        water_bar->set_fill_amount(0.3f);
        player->Drink_On();
        EXPECT_FLOAT_EQ(progress().get(game::keys::watergain), 0.3f);
        frames(static_cast<int>(fps), fps);
        player->Drink_Off();
        EXPECT_NEAR(water_bar->fill_amount(), 0.3f + 0.007f * static_cast<float>(fps), 1e-4f) << fps;
        EXPECT_TRUE(anim->get_bool("down") == false);
    }
}

TEST_F(PlayerLevel, BuyingANut) {
    wake();
    frames(1);
    // A nut costs 70, so 69 is the largest purse that must be refused, with coins and nuts left
    // untouched.
    progress().set(game::keys::coins, 69);
    player->Nut_increment();
    EXPECT_EQ(progress().get(game::keys::coins), 69);
    EXPECT_EQ(progress().get(game::keys::Nuts), 0);
    EXPECT_TRUE(player->No_coins->active_self());
    // Two seconds are 120 frames; the one extra lets the message's timer run out.
    frames(121);
    EXPECT_FALSE(player->No_coins->active_self());

    progress().set(game::keys::coins, 70);
    player->Nut_increment();
    EXPECT_EQ(progress().get(game::keys::coins), 0);
    EXPECT_EQ(progress().get(game::keys::Nuts), 1);
}

// The messages share one place on screen: the newer replaces the older and keeps its two seconds;
// the thirst hint waits while one is shown.
TEST_F(PlayerLevel, OneMessageAtATime) {
    // Low enough to ask for the hint (below 0.25) and high enough not to kill (0.05), so the hint
    // is wanted throughout and only a message can hide it.
    water_bar->set_fill_amount(0.1f);
    wake();
    frames(1);
    ASSERT_TRUE(player->drink_txt->active_self());
    player->Nut_increment();  // no coins
    frames(1);
    EXPECT_TRUE(player->No_coins->active_self());
    EXPECT_FALSE(player->drink_txt->active_self()) << "the hint gives way";
    frames(60);
    player->health_increment();  // no nuts
    frames(1);
    EXPECT_TRUE(player->No_Nuts->active_self());
    EXPECT_FALSE(player->No_coins->active_self()) << "replaced by the newer";
    // By now 142 frames have passed since the first message, more than its 120, but only 81 since
    // the second. A timer that hid whatever is showing would fail here. Sixty more frames bring
    // the second to 141, so it is gone and the hint is back.
    frames(80);
    EXPECT_TRUE(player->No_Nuts->active_self()) << "the older's timer does not cut the newer short";
    frames(60);
    EXPECT_FALSE(player->No_Nuts->active_self());
    EXPECT_TRUE(player->drink_txt->active_self());
}

// A nut adds 10 and may carry the store past full, 95 to 105. The next attempt finds health full
// and changes nothing; it shows the full-health message although no nut is left either, so
// fullness has to be noticed in that case too.
TEST_F(PlayerLevel, EatingANutNearlyFull) {
    wake();
    frames(1);
    progress().set(game::keys::health, 95.0f);
    progress().set(game::keys::Nuts, 1);
    frames(1);
    ASSERT_FLOAT_EQ(health_bar->fill_amount(), 0.95f);
    player->health_increment();
    EXPECT_FLOAT_EQ(progress().get(game::keys::health), 105.0f);
    EXPECT_EQ(progress().get(game::keys::Nuts), 0);

    frames(1);
    player->health_increment();
    EXPECT_TRUE(player->health_ful->active_self());
    EXPECT_FLOAT_EQ(progress().get(game::keys::health), 105.0f);
}

TEST_F(PlayerLevel, ThreeRaysOnOneSnake) {
    ho::Object* snake = box_ahead("Snake", "snake", 1.5f);
    auto* enemy = snake->add_component<test::EnemyStandIn>();
    ho::Object* prototype = world.active_scene()->create_template(world, "Bite");
    prototype->add_component<ho::RigidBody>()->set_use_gravity(false);
    player->rocketTemplate.prototype.reset(prototype);
    ho::Object* muzzle = world.create_object("Attack Point", squirrel);
    player->Attack_point.reset(muzzle);
    wake();
    frames(1);

    ho::LogCapture log;
    player->Attack();
    // All three rays strike the same snake and all count: the damage adds up to 6, with one log
    // entry per hit.
    EXPECT_FLOAT_EQ(enemy->damage_taken, 6.0f);
    EXPECT_EQ(log.count("snake"), 3u);
    EXPECT_TRUE(anim->get_bool("attack"));
    // Counts live projectiles by the name they take from the template. The zero after 29 frames
    // also shows that the template itself is not among the world's objects.
    auto bites = [&] {
        int n = 0;
        for (ho::Object* o : world.objects())
            if (o->name() == "Bite") ++n;
        return n;
    };
    // The damage lands at once but the projectiles follow about half a second later, between
    // frames 29 and 31. With 1.5 s, or 90 frames, to live they are gone by about frame 121, and
    // the last count is taken at frame 126.
    frames(29);
    EXPECT_EQ(bites(), 0);
    frames(2);
    EXPECT_EQ(bites(), 3);
    frames(95);
    EXPECT_EQ(bites(), 0) << "projectiles go 1.5 s after they are fired";
}

TEST_F(PlayerLevel, AUnitFoodIsEatenInAboutFourSeconds) {
    ho::Object* food = box_ahead("Acorn", "pick", 1.0f);
    food->add_component<ho::RigidBody>();
    wake();
    frames(1);
    player->Pickup_btn();
    frames(1);
    ASSERT_EQ(player->object_picked.get(), food);
    EXPECT_EQ(food->parent(), mouth);
    EXPECT_FALSE(food->get_component<ho::BoxCollider>()->enabled());

    const float before = progress().get(game::keys::health);
    player->Eat_On();
    int frames_eaten = 0;
    // The limit of 600 frames, ten seconds, ends the loop if the food is never used up; the check
    // on the time then fails instead of the test hanging.
    while (player->object_picked && frames_eaten < 600) {
        frames(1);
        ++frames_eaten;
    }
    EXPECT_NEAR(frames_eaten / 60.0f, 4.0f, 0.25f);
    // Forty health over some 240 frames is about ten a second. The tolerance of 2.5 matches the
    // quarter second allowed on the duration.
    EXPECT_NEAR(progress().get(game::keys::health) - before, 40.0f, 2.5f);
    EXPECT_FALSE(player->Pickup);
    EXPECT_FALSE(player->eat);
    frames(1);
    for (ho::Object* o : world.objects()) EXPECT_NE(o->name(), "Acorn");
}

TEST_F(PlayerLevel, FacingAWallKeepsTheFoodInTheMouth) {
    ho::Object* food = box_ahead("Acorn", "pick", 1.0f);
    food->add_component<ho::RigidBody>();
    wake();
    frames(1);
    player->Pickup_btn();
    frames(1);
    ASSERT_EQ(player->object_picked.get(), food);

    box_ahead("Wall", "Untagged", 2.0f);
    // The second press asks to let go, but food is released only once a probe finds nothing ahead.
    // The request stays pending: after the turn below the food drops without another press, loses
    // its parent and gets its collider back.
    player->Pickup_btn();
    frames(3);
    EXPECT_EQ(player->object_picked.get(), food) << "every probe still hits the wall";

    squirrel->transform().set_rotation(ho::euler(-60.0f, 0.0f, 0.0f));
    frames(2);
    EXPECT_FALSE(player->object_picked);
    EXPECT_EQ(food->parent(), nullptr);
    EXPECT_TRUE(food->get_component<ho::BoxCollider>()->enabled());
}

// An acorn as the levels author it: a body and a cap, each with a collider tagged "pick". The probes
// meet only the cap, which stands between them and the body.
TEST_F(PlayerLevel, AProbeOnAnItemsPartTakesTheWholeItem) {
    struct Case {
        const char* name;
        const char* body_tag;
        bool taken;
    };
    // The probe meets the same cap, tagged "pick", in both cases. What decides is the tag of the
    // item that owns the cap, and a refused item must not lose its cap to the mouth.
    const Case cases[] = {{"lying", "pick", true}, {"already stored in the home", "Untagged", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ho::Object* acorn = box_ahead("Acorn", c.body_tag, 1.6f);
        acorn->add_component<ho::RigidBody>()->set_use_gravity(false);
        ho::Object* cap = world.create_object("Cap", acorn);
        cap->set_tag("pick");
        cap->transform().set_local_position({0.0f, 0.0f, -0.5f});
        cap->add_component<ho::BoxCollider>()->set_size({2.0f, 1.0f, 0.2f});
        wake();
        frames(1);
        player->Pickup_btn();
        frames(1);
        if (c.taken) {
            EXPECT_EQ(player->object_picked.get(), acorn);
            EXPECT_EQ(acorn->parent(), mouth) << "the item went into the mouth";
            EXPECT_EQ(cap->parent(), acorn) << "with its cap on";
            EXPECT_FALSE(cap->get_component<ho::BoxCollider>()->enabled());
        } else {
            EXPECT_FALSE(player->object_picked);
            EXPECT_EQ(cap->parent(), acorn) << "the cap stays on what it belongs to";
        }
        // Clears the request and passes anything still held to pickobj_ before the acorn is
        // destroyed, so the second case does not start with the first one's item.
        player->Pickup = false;
        if (ho::Object* held = player->object_picked.get()) player->pickobj_(held);
        world.destroy(acorn);
        frames(1);
    }
}

TEST_F(PlayerLevel, DeathByInjuryAsksForTheFailedPanelAfterTwoSeconds) {
    wake();
    frames(1);
    progress().set(game::keys::health, 0.0f);
    frames(1);
    EXPECT_FALSE(squirrel->active_self());
    EXPECT_TRUE(anim->get_bool("die"));
    // The squirrel is already inactive here, so the two-second wait for the panel must go on
    // without its object being active.
    EXPECT_TRUE(screen->panels.empty());
    frames(120);
    EXPECT_EQ(screen->panels, std::vector<int>{3});
    EXPECT_EQ(screen->fail_reason, "health");
}

TEST_F(PlayerLevel, APassageSwapsSidesAndTakesTheCameraToTheEntry) {
    ho::Object* entry = world.create_object("Inside");
    entry->transform().set_position({5.0f, 0.3f, 5.0f});
    entry->transform().set_rotation(ho::angle_axis(90.0f, ho::vec3_up));
    ho::Object* exit = world.create_object("Outside");
    exit->transform().set_position({-5.0f, 0.3f, -5.0f});
    exit->transform().set_rotation(ho::angle_axis(-45.0f, ho::vec3_up));
    // Half way up a trunk, as a climb reaches a hollow's mouth.
    squirrel->transform().set_rotation(ho::look_rotation(ho::vec3_up, -ho::vec3_forward));
    player->Point_Entr.reset(entry);
    player->Point_Exit.reset(exit);
    ho::Object* door = world.create_object("Door");
    door->set_tag("enter");
    auto* volume = door->add_component<ho::BoxCollider>();
    wake();
    frames(1);

    ho::LogCapture log;
    // Called directly, so no physics step has to find the overlap. The first call leads in and the
    // second, on the same volume, leads out: the player keeps track of which side it is on.
    player->on_trigger_enter(*volume);
    EXPECT_EQ(squirrel->transform().position(), entry->transform().position());
    EXPECT_GT(glm::dot(squirrel->transform().up(), ho::vec3_up), 0.999f) << "upright on the chamber's floor";
    EXPECT_GT(glm::dot(squirrel->transform().forward(), entry->transform().forward()), 0.999f) << "facing as the point does";
    EXPECT_EQ(player->camera->transform().position(), entry->transform().position());
    player->on_trigger_enter(*volume);
    EXPECT_EQ(squirrel->transform().position(), exit->transform().position());
    EXPECT_GT(glm::dot(squirrel->transform().forward(), exit->transform().forward()), 0.999f);
    // Going out leaves the camera at the entry point; only the squirrel moves to the exit.
    EXPECT_EQ(player->camera->transform().position(), entry->transform().position());
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"on enter", "on exit"}));
}

TEST_F(PlayerLevel, NoPartnerButtonBeforeLevelFive) {
    // The stored level counts from zero: 3 is the fourth level, and the 4 used in the next test is
    // the fifth.
    progress().set(game::keys::levelload, 3);
    wake();
    frames(1);
    EXPECT_FALSE(player->Partner_btn->active_self());
    player->Is_with_player();  // no partner in this level: nothing happens
    EXPECT_FALSE(player->Partner);
}

TEST_F(PlayerLevel, PartnerButtonShowsFromLevelFiveAndGoesAfterOnePress) {
    progress().set(game::keys::levelload, 4);
    ho::Object* partner = world.create_object("Partner");
    // The tag is in place before waking, so the partner can already be found when the player
    // starts.
    partner->set_tag("partner");
    auto* her = partner->add_component<test::PartnerStandIn>();
    wake();
    frames(1);
    EXPECT_TRUE(player->Partner_btn->active_self());
    player->Is_with_player();
    EXPECT_TRUE(her->IsWith_Player);
    EXPECT_FALSE(player->Partner_btn->active_self());
}

}  // namespace
