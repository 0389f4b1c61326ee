#include "app/autopilot/menu_plan.h"

#include <fmt/format.h>

namespace game {
namespace {

constexpr const char* menu = "Menu_Code";
constexpr const char* level_button = "Onclick_lvl_Selection";
// The first level's button, open from the first run on.
const std::optional<std::string> first_level = "0";

// One press a frame toward the level buttons, from whatever the menu shows: an answer for the consent
// form, the advert closed, START on the carousel, PLAY on the main screen.
Step to_the_level_buttons() {
    return {"to the level buttons", [](Pilot& pilot, StepState&) {
                if (pilot.can_press(menu, level_button, first_level)) return true;
                struct Way {
                    const char* class_name;
                    const char* operation;
                    std::optional<std::string> arg;
                };
                const Way ways[] = {
                    {"ConsentForm", "accept", std::nullopt},
                    {"Advert", "close", std::nullopt},
                    {menu, "Squirrel_Selection_next", std::nullopt},
                    {menu, "Onclick_Selecttion", "2"},
                };
                for (const Way& way : ways)
                    if (pilot.press(way.class_name, way.operation, way.arg)) break;
                return false;
            }};
}

Step choose_level(int levelload) {
    const std::string wanted = std::to_string(levelload);
    return {fmt::format("choose level {}", levelload + 1), [=](Pilot& pilot, StepState&) {
                const std::optional<std::string> arg = pilot.can_press(menu, level_button, wanted) ? wanted : first_level;
                return pilot.press(menu, level_button, arg);
            }};
}

}  // namespace

Plan plan_for_menu(int levelload) {
    // The level buttons slide in; a player picks one once it is there to see.
    return {to_the_level_buttons(), steps::wait(0.5), choose_level(levelload), steps::press(menu, "Lvl_Load")};
}

}  // namespace game
