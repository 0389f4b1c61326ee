/*
 * Gathers the registration of the shell's components into one call, so start-up code needs only a
 * registry and this function.
 */
#include "shell/shell_components.h"

#include "shell/menu_code.h"
#include "shell/play_screen.h"
#include "shell/settings_panel.h"
#include "shell/text_typer.h"
#include "shell/ui_slide_in.h"

namespace game {

void register_shell_components(ho::Registry& registry) {
    register_play_screen(registry);
    register_menu_code(registry);
    register_text_typer(registry);
    register_ui_slide_in(registry);
    register_settings_panel(registry);
}

}  // namespace game
