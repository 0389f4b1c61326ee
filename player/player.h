#pragma once
// The player squirrel's vitals and actions: health (kept in the store under "health") and water
// (the water bar's fill amount), eating, drinking, nuts, the bite attack and its projectiles, death,
// the passages, the partner button, and the per-frame probe that takes food into the mouth.

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"
#include "shell/wiring.h"

#include <vector>

namespace game {

class Player : public ho::ComponentOf<Player, wiring::Player> {
public:
    Player() { maxhealth = 100.0f; }

    // Fields, in the order the level scene knows them. (`health`, `waterbar`, `Pickup` and
    // `Pickupbtn` are declared with the wiring.)
    ho::Ref<ho::Object> Point_Entr;
    ho::Ref<ho::Object> Point_Exit;
    bool On_enter = false;
    ho::Ref<ho::Object> Point_Entr2;
    ho::Ref<ho::Object> Point_Exit2;
    bool On_enter2 = false;
    ho::Ref<ho::Animator> anim;
    ho::RaycastHit hit;
    ho::RaycastHit hitt;
    std::vector<ho::Ref<ho::Object>> Rays;
    bool check = false;
    bool eat = false;
    bool drink = false;
    bool nut_increase = false;
    ho::Ref<ho::Object> slot;
    ho::Ref<ho::Object> object_picked;
    ho::Ref<ho::Object> De_Attach;
    ho::Ref<ho::Object> DROP;
    ho::Ref<ho::Object> nut_increse_btn;
    ho::Ref<ho::Object> Attack_point;
    ho::Template rocketTemplate;
    float range = 2.5f;
    float maxhealth;
    ho::Ref<ho::Image> healthbar;
    float dist = 0.0f;
    ho::Ref<ho::Object> rabbit;
    ho::Ref<ho::Object> Eat_btn;
    ho::Ref<ho::Object> camera;
    ho::Ref<ho::Object> zone;
    float watergain = 0.0f;
    std::vector<ho::Ref<ho::Object>> water;
    ho::Ref<ho::Object> No_coins;
    ho::Ref<ho::Object> health_ful;
    ho::Ref<ho::Object> No_Nuts;
    ho::Ref<ho::Object> drink_txt;
    ho::Ref<ho::Object> Partner;
    ho::Ref<ho::Object> Partner_btn;
    bool is_player = false;
    ho::Ref<ho::Object> eat_point;
    ho::Template eatTemplate;
    // The controls that end drinking and eating: shown only while the squirrel drinks or eats, when
    // they have something to stop. Optional; a scene without them has no such controls.
    ho::Ref<ho::Object> Stop_drinking;
    ho::Ref<ho::Object> Stop_eating;
    // What the sound hears of the bite button: bites made, bites that met a creature, and the last
    // creature met. Nothing in the game's rules reads them.
    int bites_made = 0;
    int bites_landed = 0;
    ho::Ref<ho::Object> last_bitten;

    void awake() override;
    void start() override;
    void update() override;
    void on_trigger_enter(ho::Collider& other) override;
    void on_trigger_stay(ho::Collider& other) override;
    void on_trigger_exit(ho::Collider& other) override;
    void fixed_update() override;

    // Bound to the level screen's controls.
    void Attack();
    void attack_false();
    void Pickup_btn();
    void Eat_On();
    void Eat_Off();
    void Drink_On();
    void Drink_Off();
    void Nut_increment();
    void health_increment();
    void watchvideo();
    void Is_with_player();

    // Damage from an enemy's bite: the stored health becomes this frame's health minus `damage`.
    void power(float damage) override;

    // Run by delayed calls.
    void Player_Die();
    void Fire();
    void eat_effect();
    void Health_full();

    // Take `item` into the mouth, and drop whatever is carried (the argument is not used).
    void pickobj(ho::Object* item);
    void pickobj_(ho::Object* item);

    static constexpr float probe_distance = 7.0f;
    static constexpr float drink_per_frame = 0.007f;
    static constexpr float drink_hint_level = 0.249f;
    static constexpr float thirst_death_level = 0.049f;
    static constexpr int nut_price = 70;

private:
    void show_stop_controls();
    bool message_shown() const;
    bool die_of_thirst_if_dry();
    bool check_health();
    void probe_for_food();
    void carry_and_eat();
    void use_up_food(ho::Object& item);
    void pass(bool& entered, const ho::Ref<ho::Object>& exit_point, const ho::Ref<ho::Object>& entry_point);
    void spawn_projectile(const ho::Template& what, const ho::Ref<ho::Object>& at, float speed, const char* op);
    void show_message(const ho::Ref<ho::Object>& message);
    bool cast_probe(const ho::Object& origin, float max_distance, ho::RaycastHit& out);
    void set_anim(std::string_view name, bool value);
    bool kill_squirrel();

    // Physics steps off the ground before the detach control shows.
    static constexpr int let_go_after_steps = 3;
    bool on_ground_this_step_ = false;
    int steps_off_ground_ = 0;
};

void register_player(ho::Registry& registry);

}  // namespace game
