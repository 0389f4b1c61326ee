#pragma once
// A hostile creature: stands idle until the squirrel comes within 8, chases it over the navigation
// mesh, bites it closer than 2, and pins its body while within 3. A ring of sweeping rays spots the
// partner, which it then hunts and bites instead until she gets away or is nearly dead. Its life is
// its health bar's fill; below 0.1 it is replaced by its dead body.

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "shell/wiring.h"

#include <string>
#include <vector>

namespace game {

class Enemy : public ho::ComponentOf<Enemy, wiring::Enemy> {
public:
    // Fields, in the order the scenes know them (`healthbar` is declared with the wiring).
    float health = 20.0f;
    float maxhealth = 0.0f;
    // The partner being hunted; empty when there is none.
    ho::Ref<ho::Object> Enemy_;
    std::vector<ho::Ref<ho::Object>> Ray_rotater;
    ho::Ref<ho::RigidBody> rig;
    float Distance = 0.0f;
    float attack_Enemy_dist = 10.0f;
    float Dist_1 = 0.0f;
    float attack_power = 4.0f;
    ho::Ref<ho::Object> Player;
    ho::Ref<ho::Object> canvas;
    ho::RaycastHit hit;
    ho::Ref<ho::Object> point;
    bool firerate = false;
    bool Enemy_insight = false;
    ho::Ref<ho::Animator> anim;
    // Clip names in `anim`.
    std::string move = "move";
    std::string attack = "attack";
    std::string idle = "idle";

    void start() override;
    void update() override;

    void power(float damage) override;
    void Chase();
    void Attacked();
    void Idle();
    ho::Routine Waitforfire();

    // What it did in its last frame, for the dump.
    enum class Mood { idle, chasing, biting, hunting_partner, biting_partner, dead };
    Mood mood() const { return mood_; }
    static const char* to_string(Mood mood);
    bool in_a_fight() const override { return mood_ != Mood::idle && mood_ != Mood::dead; }

    static constexpr float sight = 8.0f;
    static constexpr float bite_reach = 2.0f;
    static constexpr float pin_reach = 3.0f;
    static constexpr float death_fill = 0.1f;
    static constexpr float last_stand_fill = 0.2f;
    static constexpr float partner_chase_beyond = 3.6f;
    static constexpr float partner_bite_within = 3.5f;
    static constexpr float partner_release_fill = 0.06f;
    static constexpr float player_bite = 3.0f;
    static constexpr float bite_ray_length = 35.0f;

private:
    void pin_player(ho::Object& player);
    void act_on_player();
    void act_on_partner();
    void release_partner();
    void turn_toward(const ho::vec3& target, float factor);
    void configure_clip(const std::string& name, int layer);
    void cross_fade(const std::string& clip, float seconds);
    float fill() const;
    ho::NavAgent* agent() const { return agent_.get(); }
    ho::NavAgent* require_agent() const;

    Mood mood_ = Mood::idle;
    // The agent on its own object, found at set-up: every frame asks it something.
    ho::Ref<ho::NavAgent> agent_;
};

void register_enemy(ho::Registry& registry);

}  // namespace game
