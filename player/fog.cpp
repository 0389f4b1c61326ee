#include "player/fog.h"

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/render/render_settings.h"

namespace game {

// Set on every step of the contact, not just its first, so whatever else changes the fog meanwhile
// is overridden for as long as the squirrel is in the water.
void fog::fog_on(const ho::Collider& other) {
    if (!other.object().compare_tag("water")) return;
    auto& settings = world().service<ho::RenderSettings>();
    settings.fog = true;
    settings.fog_color = water_color;
}

void fog::on_trigger_enter(ho::Collider& other) { fog_on(other); }

void fog::on_trigger_stay(ho::Collider& other) { fog_on(other); }

void fog::on_trigger_exit(ho::Collider& other) {
    if (!other.object().compare_tag("water")) return;
    world().service<ho::RenderSettings>().fog = false;
}

void register_fog(ho::Registry& registry) { registry.add<fog>("fog"); }

}  // namespace game
