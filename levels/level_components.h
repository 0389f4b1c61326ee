/*
 * Registers the level components; the forward declaration spares includers the registry's header.
 */
#pragma once

namespace ho {
class Registry;
}

namespace game {

void register_level_components(ho::Registry& registry);

}  // namespace game
