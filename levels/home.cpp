#include "levels/home.h"

#include "platform/physics/collider.h"
#include "platform/prefs/saturate.h"
#include "shell/saved_progress.h"
#include "shell/wiring.h"

namespace game {
namespace {

constexpr const char* who = "Home";

}  // namespace

void Home::on_trigger_enter(ho::Collider& other) {
    auto* player = require_one<wiring::Player>(world(), who);
    if (!player) return;
    if (player->Pickup) return;
    ho::Object& food = other.object();
    if (!food.compare_tag("pick")) return;

    auto progress_ = progress(world());
    progress_.set(keys::Nuts, ho::saturating_add(progress_.get(keys::Nuts), 1));
    // Stored once: an item with several colliders enters once per collider, and the player's probe
    // must not take it back out.
    food.set_tag("Untagged");
    if (ho::Object* button = require_ref(player->Pickupbtn, who, "the player's Pickupbtn")) button->set_active(false);
}

void register_home(ho::Registry& registry) { registry.add<Home>("Home"); }

}  // namespace game
