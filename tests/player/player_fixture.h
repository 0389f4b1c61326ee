#pragma once
// A small level for the player squirrel: the squirrel with its bars, buttons and probes, a level
// screen stand-in that records the panels asked for, and helpers to step frames.

#include "creatures/damage_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs_service.h"
#include "platform/ui/image.h"
#include "player/player.h"
#include "player/player_components.h"
#include "creatures/creature_components.h"
#include "platform/content/content_components.h"
#include "shell/saved_progress.h"
#include "shell/wiring.h"

#include <gtest/gtest.h>

#include <vector>

namespace test {

// Keeps the argument of each call in order, so comparing panels with {3} proves one request for
// panel 3 and no other.
class ScreenStandIn : public ho::ComponentOf<ScreenStandIn, game::wiring::Play_Screen> {
public:
    std::vector<int> panels;
    std::vector<float> clears;
    void Onclick_Playscreen(int numValue) override { panels.push_back(numValue); }
    void clear_screen(float time) override { clears.push_back(time); }
};

// Adds damage up instead of counting hits, so three hits of 2 and one of 6 read the same; a test
// that cares about the number needs a second witness, such as the log.
class EnemyStandIn : public ho::ComponentOf<EnemyStandIn, game::wiring::Enemy> {
public:
    float damage_taken = 0.0f;
    void power(float damage) override { damage_taken += damage; }
};

// Ignores Power; the flag IsWith_Player that a test reads is inherited from the interface.
class PartnerStandIn : public ho::ComponentOf<PartnerStandIn, game::wiring::Partner> {
public:
    void Power(float) override {}
};

// Runs for each test against the one global registry, so registering the same names again must
// stay harmless.
inline void register_everything() {
    auto& r = ho::Registry::global();
    ho::register_content_components(r);
    ho::register_physics_components(r);
    game::register_player_components(r);
    game::register_creature_components(r);
    r.add<ScreenStandIn>("ScreenStandIn");
    r.add<EnemyStandIn>("EnemyStandIn");
    r.add<PartnerStandIn>("PartnerStandIn");
}

class PlayerLevel : public ::testing::Test {
protected:
    void SetUp() override {
        register_everything();
        screen = world.create_object("Level Screen")->add_component<ScreenStandIn>();
        canvas = world.create_object("Canvas");
        // Objects start hidden unless asked otherwise, so a message or button found active later
        // was shown by the player. The two bars and the detach button start visible.
        auto ui = [&](const char* name, bool active = false) {
            ho::Object* o = world.create_object(name, canvas);
            o->set_active(active);
            return o;
        };
        health_bar = ui("Health Bar", true)->add_component<ho::Image>();
        water_bar = ui("Water Bar", true)->add_component<ho::Image>();
        // Well above 0.25, where the thirst hint begins, so tests about other things meet neither
        // hint nor death by thirst.
        water_bar->set_fill_amount(0.8f);

        squirrel = world.create_object("Squirrel");
        squirrel->set_tag("Player");
        squirrel->set_layer(9);
        squirrel->set_active(false);  // wakes once every field is set, as a loaded scene would
        squirrel->transform().set_position({0.0f, 0.26f, 0.0f});
        anim = squirrel->add_component<ho::Animator>();
        ho::Object* dead_body = world.active_scene()->create_template(world, "Dead Squirrel");
        squirrel->add_component<game::DamageManager>()->deadbody.push_back(ho::Template{ho::Ref<ho::Object>(dead_body)});
        mouth = world.create_object("Mouth", squirrel);
        mouth->transform().set_local_position({0.0f, 0.05f, 0.45f});
        for (float x : {-0.08f, 0.0f, 0.08f}) {
            ho::Object* ray = world.create_object("Ray", squirrel);
            ray->transform().set_local_position({x, 0.12f, 0.34f});
            rays.push_back(ray);
        }
        player = squirrel->add_component<game::Player>();
        player->anim.reset(anim);
        player->healthbar.reset(health_bar);
        player->waterbar.reset(water_bar);
        player->slot.reset(mouth);
        for (ho::Object* ray : rays) player->Rays.emplace_back(ray);
        player->Pickupbtn.reset(ui("Pick Up"));
        player->DROP.reset(ui("Drop"));
        player->Eat_btn.reset(ui("Eat"));
        player->De_Attach.reset(ui("Detach", true));
        player->Partner_btn.reset(ui("Partner"));
        player->No_coins.reset(ui("No Coins"));
        player->health_ful.reset(ui("Health Full"));
        player->No_Nuts.reset(ui("No Nuts"));
        player->drink_txt.reset(ui("Drink Hint"));
        player->camera.reset(world.create_object("Main Camera"));
        player->eat_point.reset(world.create_object("Eat Point", squirrel));
        player->eatTemplate.prototype.reset(world.active_scene()->create_template(world, "Crumb"));
    }

    // Stored values and tagged objects that the player reads at its start, such as levelload or a
    // partner, go in before this call.
    void wake() { squirrel->set_active(true); }
    // Each step lasts 1/fps seconds: frames(120) is two seconds at the default rate, and
    // frames(30, 30.0) is one.
    void frames(int n, double fps = 60.0) { world.run_frames(n, 1.0 / fps); }
    game::SavedProgress progress() { return game::progress(world); }

    // A static box in front of the squirrel's probes, tagged as the caller says.
    ho::Object* box_ahead(const char* name, const char* tag, float distance) {
        ho::Object* box = world.create_object(name);
        box->set_tag(tag);
        box->transform().set_position({0.0f, 0.3f, distance});
        // Spans x from -1 to 1 and y from -0.2 to 0.8, so all three probes, starting at y 0.26 +
        // 0.12 = 0.38, meet it. The near face lies 0.25 closer than the distance given.
        box->add_component<ho::BoxCollider>()->set_size({2.0f, 1.0f, 0.5f});
        return box;
    }

    // The raw pointers below refer to objects in this world. The test framework builds a new
    // fixture for each test, so neither objects nor progress carry over.
    ho::World world;
    ScreenStandIn* screen = nullptr;
    ho::Object* canvas = nullptr;
    ho::Image* health_bar = nullptr;
    ho::Image* water_bar = nullptr;
    ho::Object* squirrel = nullptr;
    ho::Object* mouth = nullptr;
    ho::Animator* anim = nullptr;
    std::vector<ho::Object*> rays;
    game::Player* player = nullptr;
};

}  // namespace test
