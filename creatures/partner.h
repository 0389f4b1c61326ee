#pragma once
// The partner squirrel: runs after the squirrel when told to follow, watches for enemies with a ring
// of sweeping rays, runs at any it sees and bites it every 3 seconds until it is down to 30 %. Its
// life is its health bar's fill; below 0.05 it is replaced by its dead body.

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_types.h"
#include "shell/wiring.h"

#include <vector>

namespace game {

class Partner : public ho::ComponentOf<Partner, wiring::Partner> {
public:
    // Fields, in the order the scenes know them (`IsWith_Player`, `Health` and `Phealthbar` are
    // declared with the wiring).
    ho::Ref<ho::Object> Player;
    // The enemy being fought; empty when there is none.
    ho::Ref<ho::Object> enemy;
    float Distance = 0.0f;
    float enmy_dist = 0.0f;
    ho::Ref<ho::Animator> Anim;
    bool Fire_Rate = true;
    bool attack_enemy = false;
    ho::Ref<ho::NavAgent> Agent;
    ho::RaycastHit Ray_Hit;
    ho::Ref<ho::Object> Canvas;
    float Attack_power = 4.0f;
    float distance_for_enemy = 10.0f;
    float Maxhealth = 100.0f;
    std::vector<ho::Ref<ho::Object>> Ray_rotater;

    void start() override;
    void update() override;

    void Power(float damage) override;
    void with_player(bool anim);
    void Follow_Player();
    void Idle_Ant();
    void Attack_();
    ho::Routine Waitforfire();

    // What it did in its last frame, for the dump.
    enum class Mood { waiting, standing, following, running_at_enemy, biting, dead };
    Mood mood() const { return mood_; }
    static const char* to_string(Mood mood);

    static constexpr float death_fill = 0.05f;
    static constexpr float let_go_fill = 0.3f;
    static constexpr float bite_within = 3.4f;
    static constexpr float follow_from = 5.0f;
    static constexpr float sprint_beyond = 6.0f;
    static constexpr float walk_speed = 3.0f;
    static constexpr float sprint_speed = 7.0f;
    static constexpr float bite_interval = 3.0f;

private:
    void stay_with_player();
    void fight();
    void let_go();
    void set_pose(bool run, bool down);
    void set_canvas(bool shown);
    float fill() const;

    Mood mood_ = Mood::waiting;
};

void register_partner(ho::Registry& registry);

}  // namespace game
