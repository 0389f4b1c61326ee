/*
 * Declares the one call that registers the shell's components.
 */
#pragma once

namespace ho {
class Registry;
}

namespace game {

void register_shell_components(ho::Registry& registry);

}  // namespace game
