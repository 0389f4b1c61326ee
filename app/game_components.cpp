#include "app/game_components.h"

#include "platform/content/content_components.h"
#include "platform/core/registry.h"

namespace game {

void register_game_components(ho::Registry& registry) {
    static ho::Registry* registered = nullptr;
    if (registered == &registry) return;
    registered = &registry;
    ho::register_content_components(registry);
}

}  // namespace game
