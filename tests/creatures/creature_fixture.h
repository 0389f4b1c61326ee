#pragma once
// A small flat arena for the creature tests: 40 m of walkable ground with its navigation mesh, a
// squirrel stand-in with a body and a collider, and builders for enemies, a partner and ambient
// animals wired the way the scenes wire them. Frames are one physics step long.

#include "creatures/creature_components.h"
#include "creatures/damage_manager.h"
#include "creatures/enemy.h"
#include "creatures/partner.h"
#include "creatures/randommove.h"
#include "creatures/script_switcher.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_surface.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/image.h"
#include "shell/wiring.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace creature_test {

using ho::vec3;

// Takes the bites an enemy lands, as the squirrel's vitals would.
class PlayerStandIn : public ho::ComponentOf<PlayerStandIn, game::wiring::Player> {
public:
    void power(float damage) override {
        bites += 1;
        taken += damage;
    }
    int bites = 0;
    float taken = 0.0f;
};

class CreatureTest : public ::testing::Test {
protected:
    static constexpr double step = 0.02;
    static constexpr float origin_height = 0.25f;

    void SetUp() override {
        ho::Log::set_echo(false);
        game::register_creature_components(ho::Registry::global());
        ho::Object* ground = world.create_object("Ground");
        ground->transform().set_position(vec3(0.0f, -0.5f, 0.0f));
        ground->add_component<ho::BoxCollider>()->set_size(vec3(40.0f, 1.0f, 40.0f));
        ground->add_component<ho::NavArea>()->area = 1;
        world.create_object("Navigation")->add_component<ho::NavSurface>();

        squirrel = world.create_object("Squirrel");
        squirrel->set_tag("Player");
        squirrel->set_layer(9);
        squirrel->transform().set_position(vec3(0.0f, origin_height, 0.0f));
        auto* capsule = squirrel->add_component<ho::CapsuleCollider>();
        capsule->set_radius(0.25f);
        capsule->set_height(0.6f);
        capsule->set_direction(2);
        body = squirrel->add_component<ho::RigidBody>();
        body->set_use_gravity(false);
        // Held where a test puts it, so distances are exact.
        body->set_kinematic(true);
        player = squirrel->add_component<PlayerStandIn>();
    }
    void TearDown() override { ho::Log::set_echo(true); }

    void steps(int count) {
        for (int i = 0; i < count; ++i) world.step(step);
    }
    int steps_until(const std::function<bool()>& done, int limit = 2000) {
        int n = 0;
        for (; n < limit && !done(); ++n) world.step(step);
        return n;
    }

    // A bar image under its own display object, as the scenes give creatures.
    ho::Image* bar_under(ho::Object& creature, ho::Object*& display) {
        display = creature.create_child("Health Canvas");
        return display->create_child("Fill")->add_component<ho::Image>();
    }
    void add_emitters(ho::Object& creature, std::vector<ho::Ref<ho::Object>>& out, int count = 5) {
        for (int i = 0; i < count; ++i) {
            ho::Object* ray = creature.create_child("Ray " + std::to_string(i + 1));
            ray->transform().set_local_rotation(ho::euler(0.0f, 360.0f / static_cast<float>(count) * static_cast<float>(i), 0.0f));
            out.emplace_back(ray);
        }
    }

    // A snake-sized enemy at `at`, facing -Z (toward a squirrel at the origin from +Z), with clips
    // of `attack_length` seconds and a dead body whose parts bear its own parts' names.
    game::Enemy* enemy(vec3 at, float health = 20.0f, float attack_length = 1.2f, const char* tag = "snake") {
        ho::Object* o = world.create_object("Enemy");
        o->set_tag(tag);
        o->set_layer(10);
        o->transform().set_position(at + vec3(0.0f, origin_height, 0.0f));
        o->transform().set_rotation(ho::euler(0.0f, 180.0f, 0.0f));
        o->add_component<ho::BoxCollider>()->set_size(vec3(0.4f, 0.5f, 0.8f));
        auto* rig = o->add_component<ho::RigidBody>();
        rig->set_use_gravity(false);
        rig->set_kinematic(true);
        auto* anim = o->add_component<ho::Animator>();
        for (const char* name : {"idle", "move", "attack"}) {
            ho::Clip clip;
            clip.name = name;
            clip.length_override = std::string_view(name) == "attack" ? attack_length : 1.0f;
            clip.track("Head", true).position(0.0f, vec3(0.0f)).position(clip.length_override, vec3(0.0f));
            anim->clips().add_clip(std::move(clip));
        }
        auto* agent = o->add_component<ho::NavAgent>();
        agent->set_base_offset(origin_height);
        agent->set_speed(2.0f);
        agent->set_stopping_distance(1.2f);
        o->create_child("Head");
        o->add_component<game::DamageManager>()->deadbody.push_back(dead_body_template());
        ho::Object* point = o->create_child("Bite Point");
        point->transform().set_local_position(vec3(0.0f, 0.0f, 0.45f));
        auto* e = o->add_component<game::Enemy>();
        e->health = health;
        e->attack_Enemy_dist = 10.0f;
        e->attack_power = 4.0f;
        ho::Object* display = nullptr;
        e->healthbar.reset(bar_under(*o, display));
        e->canvas.reset(display);
        e->point.reset(point);
        e->anim.reset(anim);
        add_emitters(*o, e->Ray_rotater);
        return e;
    }

    // Its "Head" takes the creature's pose; its "Ghost" has no namesake on the creature.
    ho::Template dead_body_template() {
        if (!dead_template) {
            dead_template = world.active_scene()->create_template(world, "Dead Body");
            dead_template->create_child("Head")->transform().set_local_position(vec3(0.0f, 0.5f, 0.0f));
            dead_template->create_child("Ghost")->transform().set_local_position(vec3(0.0f, 2.0f, 0.0f));
        }
        ho::Template t;
        t.prototype.reset(dead_template);
        return t;
    }

    game::Partner* partner(vec3 at, bool following = false) {
        ho::Object* o = world.create_object("Partner");
        o->set_tag("partner");
        o->set_layer(11);
        o->transform().set_position(at + vec3(0.0f, origin_height, 0.0f));
        auto* capsule = o->add_component<ho::CapsuleCollider>();
        capsule->set_radius(0.25f);
        capsule->set_height(0.6f);
        capsule->set_direction(2);
        o->add_component<ho::RigidBody>()->set_use_gravity(false);
        auto* agent = o->add_component<ho::NavAgent>();
        agent->set_base_offset(origin_height);
        agent->set_stopping_distance(1.5f);
        o->create_child("Spider_Model_Group")->add_component<ho::Animator>();
        o->add_component<game::DamageManager>()->deadbody.push_back(dead_body_template());
        auto* p = o->add_component<game::Partner>();
        p->IsWith_Player = following;
        p->Attack_power = 4.0f;
        p->distance_for_enemy = 10.0f;
        p->Health = 100.0f;
        p->Maxhealth = 100.0f;
        ho::Object* display = nullptr;
        p->Phealthbar.reset(bar_under(*o, display));
        p->Canvas.reset(display);
        add_emitters(*o, p->Ray_rotater);
        return p;
    }

    // Takes the creature's agent away, so it stays exactly where a test puts it.
    template <typename C>
    C* held(C* creature) {
        agent_of(*creature)->set_enabled(false);
        return creature;
    }
    // The squirrel `distance` away along -Z from `from` (a creature standing at the origin's height).
    void squirrel_at(float distance, vec3 from = vec3(0.0f)) { put(*squirrel, from + vec3(0.0f, 0.0f, -distance)); }

    void put(ho::Object& o, vec3 at) { o.transform().set_position(at + vec3(0.0f, origin_height, 0.0f)); }
    ho::NavAgent* agent_of(const ho::Component& c) { return c.get_component<ho::NavAgent>(); }

    ho::LogCapture log;
    ho::World world;
    ho::Object* squirrel = nullptr;
    ho::RigidBody* body = nullptr;
    PlayerStandIn* player = nullptr;
    ho::Object* dead_template = nullptr;
};

}  // namespace creature_test
