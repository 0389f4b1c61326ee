/*
 * Fills a component registry by handing it to the register function of each engine and game module
 * in turn. The last registry filled is remembered by address, so a repeated call with it returns
 * at once.
 */
#include "app/game_components.h"

#include "platform/ads/ads_components.h"
#include "platform/audio/audio_components.h"
#include "platform/content/content_components.h"
#include "platform/core/registry.h"
#include "platform/nav/nav_components.h"
#include "platform/physics/physics_components.h"
#include "platform/render/render_components.h"
#include "platform/timeline/timeline_components.h"
#include "ads/ads_components.h"
#include "creatures/creature_components.h"
#include "levels/level_components.h"
#include "player/player_components.h"
#include "shell/shell_components.h"
#include "woodland/animation_graphs.h"
#include "woodland/model_components.h"

namespace game {

void register_game_components(ho::Registry& registry) {
    static ho::Registry* registered = nullptr;
    if (registered == &registry) return;
    registered = &registry;
    ho::register_content_components(registry);
    woodland::register_model_components(registry);
    // Takes no registry, so it runs again when a different registry is filled.
    woodland::register_animation_graphs();
    ho::register_physics_components(registry);
    ho::register_nav_components(registry);
    ho::register_render_components(registry);
    ho::register_audio_components(registry);
    ho::register_timeline_components(registry);
    ho::register_ads_components(registry);
    register_shell_components(registry);
    register_player_components(registry);
    register_creature_components(registry);
    register_level_components(registry);
    // The qualifier is needed: the ho::Registry argument makes lookup search namespace ho too,
    // which has a function of the same name, so a bare call would be ambiguous.
    game::register_ads_components(registry);
}

}  // namespace game
