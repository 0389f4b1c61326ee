#include "shell/shell_components.h"

#include "shell/play_screen.h"

namespace game {

void register_shell_components(ho::Registry& registry) { register_play_screen(registry); }

}  // namespace game
