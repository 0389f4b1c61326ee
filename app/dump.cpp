#include "app/dump.h"

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs_service.h"
#include "platform/render/render_components.h"
#include "platform/ui/button.h"
#include "ads/ads_dump.h"
#include "app/autopilot/autopilot.h"
#include "app/state_hash.h"
#include "creatures/creature_dump.h"
#include "levels/level1.h"
#include "player/player.h"
#include "shell/game_settings.h"
#include "shell/menu_code.h"
#include "shell/play_screen.h"
#include "shell/wiring.h"
#include "sound/sound_dump.h"
#include "woodland/squirrel_model.h"

#include <cmath>

namespace game {
namespace {

// A braced list becomes a JSON object here because each entry is a pair that starts with a string.
// An entry of another shape would turn the whole result into an array.
nlohmann::ordered_json dump_scene(const ho::World& world) {
    const ho::Scene* scene = world.active_scene();
    if (!scene) return nullptr;
    return {{"index", scene->build_index()}, {"name", scene->name()}};
}

nlohmann::ordered_json dump_prefs(ho::World& world) {
    // Starting from object() makes an empty store print as {} instead of null.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : ho::prefs(world).entries()) {
        if (value.is_int())
            out[key] = value.i;
        else
            out[key] = value.f;
    }
    return out;
}

// The player's settings as the game uses them, stored or not ("prefs" has those that are stored).
nlohmann::ordered_json dump_settings(ho::World& world) {
    const GameSettings s = read_game_settings(world);
    return {{"sound", s.sound},
            {"fullscreen", s.fullscreen ? 1 : 0},
            {"quality", static_cast<int>(s.quality)},
            {"camera_speed", s.camera_speed},
            {"camera_invert", s.camera_invert ? 1 : 0}};
}

// The window as the game last saw it; a headless run reports the window it would have had.
nlohmann::ordered_json dump_window(ho::World& world) {
    const auto& device = world.service<ho::Device>();
    const ho::WindowState& state = device.window_state();
    return {{"focused", state.focused && !device.in_background()},
            {"minimised", state.minimised},
            {"fullscreen", state.fullscreen}};
}

nlohmann::ordered_json dump_log() {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // Only the text of a line is kept, in the order the log hands the lines over.
    for (const auto& line : ho::Log::recent()) out.push_back(line.text);
    return out;
}

// The freeze constraints set on a body, by name: what an enemy's pinning left on the squirrel.
nlohmann::ordered_json dump_frozen(const ho::RigidBody* body) {
    // A missing body and a body with nothing frozen both give an empty list. One held in place
    // along x and z but free to turn gives ["position_x", "position_z"].
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    if (!body) return out;
    const char* const axes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis)
        if (body->freeze_position()[axis]) out.push_back(std::string("position_") + axes[axis]);
    for (int axis = 0; axis < 3; ++axis)
        if (body->freeze_rotation()[axis]) out.push_back(std::string("rotation_") + axes[axis]);
    return out;
}

// The coat the squirrel's model is drawn with (the fur chosen on the menu's carousel), by the fur's
// name; null when the model wears no fur.
nlohmann::ordered_json fur_of(const ho::World& world, const ho::Object& squirrel) {
    std::vector<ho::MeshRenderer*> renderers;
    squirrel.get_components_in_children<ho::MeshRenderer>(renderers, true);
    const auto* assets = world.find_service<ho::RenderAssets>();
    for (const ho::MeshRenderer* r : renderers) {
        const ho::Texture* drawn = r->texture ? r->texture.get()
                                   : assets && !r->texture_name.empty() ? assets->find_texture(r->texture_name).get()
                                                                        : nullptr;
        for (const char* fur : woodland::fur_names)
            if (drawn && drawn == woodland::fur_texture(fur).get()) return fur;
    }
    return nullptr;
}

// The player squirrel, found also when its object has been switched off by its death.
nlohmann::ordered_json dump_player(const ho::World& world) {
    // There is no test for being active, which is what lets a dead squirrel be found; the "active"
    // key tells the two cases apart.
    for (ho::Object* object : world.objects()) {
        const auto* player = object->get_component<Player>();
        if (!player) continue;
        const ho::vec3 p = object->transform().position();
        // Water is read from the fill of its bar, while health comes from the player's own field.
        // Without a bar the water is null, not 0.
        const ho::Image* water = player->waterbar.get();
        const ho::vec3 f = object->transform().forward();
        const ho::vec3 u = object->transform().up();
        const ho::Object* carried = player->object_picked.get();
        // Both branches of each choice are wrapped in the JSON type because a number or string and
        // a null pointer have no common type for the conditional operator.
        return {{"health", player->health},
                {"water", water ? nlohmann::ordered_json(water->fill_amount()) : nlohmann::ordered_json(nullptr)},
                {"position", {p.x, p.y, p.z}},
                {"active", object->active_in_hierarchy()},
                {"forward", {f.x, f.y, f.z}},
                {"up", {u.x, u.y, u.z}},
                {"pickup", player->Pickup},
                {"carrying", carried ? nlohmann::ordered_json(carried->name()) : nlohmann::ordered_json(nullptr)},
                {"frozen", dump_frozen(object->get_component<ho::RigidBody>())},
                {"fur", fur_of(world, *object)}};
    }
    return nullptr;
}

nlohmann::ordered_json dump_level_screen(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        const auto* screen = object->get_component<Play_Screen>();
        if (!screen) continue;
        const ho::Text* timer = screen->gametimertext.get();
        const ho::Text* objective = screen->objective_text.get();
        const ho::Text* goal = screen->goal_text.get();
        return {{"panel", screen->Number},
                {"timer", screen->gametimer},
                {"timer_text", timer ? nlohmann::ordered_json(timer->text) : nlohmann::ordered_json(nullptr)},
                {"objective", objective ? nlohmann::ordered_json(objective->text) : nlohmann::ordered_json(nullptr)},
                // The HUD's objective line as shown: null while the play panel (which holds it) is not.
                {"goal", goal && goal->object().active_in_hierarchy() ? nlohmann::ordered_json(goal->text)
                                                                       : nlohmann::ordered_json(nullptr)},
                {"fail_reason", screen->fail_reason.empty() ? nlohmann::ordered_json(nullptr)
                                                            : nlohmann::ordered_json(screen->fail_reason)}};
    }
    return nullptr;
}

// Null means there is no bar, which keeps it apart from an empty bar at 0.
nlohmann::ordered_json fill_of(const ho::Ref<ho::Image>& bar) {
    const ho::Image* image = bar.get();
    return image ? nlohmann::ordered_json(image->fill_amount()) : nlohmann::ordered_json(nullptr);
}

// The menu as the player sees it: the screen, the bars, the carousel and the level buttons.
nlohmann::ordered_json dump_menu(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        const auto* menu = object->get_component<Menu_Code>();
        if (!menu) continue;
        // The offer is judged by each button's own switch, not by whether its parents are active.
        // When both are on, "buy" wins.
        const ho::Object* buy = menu->buy.get();
        const ho::Object* start = menu->start_.get();
        const ho::Text* price = menu->Buy_coins.get();
        // A missing button still adds a null, so position 3 in this list is always entry 3 of
        // LockButton.
        nlohmann::ordered_json levels = nlohmann::ordered_json::array();
        for (const auto& button : menu->LockButton)
            levels.push_back(button ? nlohmann::ordered_json(button->interactable) : nlohmann::ordered_json(nullptr));
        return {{"screen", Menu_Code::Number},
                {"loading_bar", fill_of(menu->loading_bar)},
                {"level_loading_bar", fill_of(menu->Play_Loadingbar)},
                {"carousel", menu->Squirrel_Selection_Counter},
                {"price", price ? nlohmann::ordered_json(price->text) : nlohmann::ordered_json(nullptr)},
                {"offers", buy && buy->active_self() ? "buy" : start && start->active_self() ? "start" : "none"},
                {"level_buttons", levels},
                {"lvl_number", Menu_Code::lvl_number}};
    }
    return nullptr;
}

// Where the view looks from: the stick is read relative to it, so a script that steers needs it.
nlohmann::ordered_json dump_camera(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        if (!object->active_in_hierarchy() || !object->get_component<ho::Camera>()) continue;
        const ho::vec3 p = object->transform().position();
        const ho::vec3 f = object->transform().forward();
        const ho::vec3 u = object->transform().up();
        nlohmann::ordered_json out = {{"position", {p.x, p.y, p.z}}, {"forward", {f.x, f.y, f.z}}, {"up", {u.x, u.y, u.z}}};
        // The stick follows the view the camera is turning to, which leads its transform while it eases.
        if (const auto* follow = object->get_component<wiring::SmoothCamera>()) {
            const ho::quat aim = follow->getCamTargetRotation();
            const ho::vec3 af = aim * ho::vec3_forward, ar = aim * ho::vec3_right;
            out["aim_forward"] = {af.x, af.y, af.z};
            out["aim_right"] = {ar.x, ar.y, ar.z};
        }
        return out;
    }
    return nullptr;
}

// The bar fill of each creature the director watches, by its field, read as the director reads it:
// through the reference, so a beaten enemy switched off by its death still shows what it was left with.
nlohmann::ordered_json dump_watched_fills(const level1& director) {
    // Keys follow the field names exactly, and case matters: Enemy_1 and enemy_1 are separate
    // fields. A creature field added to the director shows up only once it has a row here.
    const std::pair<const char*, const ho::Ref<ho::Object>*> watched[] = {
        {"Enemy_1", &director.Enemy_1},         {"Enemy_2", &director.Enemy_2},
        {"scor", &director.scor},               {"partner_lvl5", &director.partner_lvl5},
        {"partner_lvl6", &director.partner_lvl6}, {"partner_lvl7", &director.partner_lvl7},
        {"scorpion_1", &director.scorpion_1},   {"scorpion_2", &director.scorpion_2},
        {"partner_lvl8", &director.partner_lvl8}, {"partner_lvl10", &director.partner_lvl10},
        {"enemy_1", &director.enemy_1},         {"enemy_2", &director.enemy_2},
        {"enemy_3", &director.enemy_3}};
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [name, ref] : watched) {
        const ho::Object* o = ref->get();
        // An unset reference is left out instead of printed as null, so the keys present tell
        // which creatures this level has bars for.
        if (!o) continue;
        const ho::Image* bar = nullptr;
        if (const auto* enemy = o->get_component<wiring::Enemy>()) bar = enemy->healthbar.get();
        // Checked after the enemy, so an object carrying both components reports the partner's
        // bar.
        if (const auto* partner = o->get_component<wiring::Partner>()) bar = partner->Phealthbar.get();
        if (bar) out[name] = bar->fill_amount();
    }
    return out;
}

// Straight distance in all three axes: points at (0, 0, 0) and (3, 4, 0) are 5 apart. If either
// end is missing the result is null, which cannot be mistaken for a distance of 0.
nlohmann::ordered_json distance_apart(const ho::Ref<ho::Object>& a, const ho::Ref<ho::Object>& b) {
    if (!a.get() || !b.get()) return nullptr;
    return glm::length(a.get()->transform().position() - b.get()->transform().position());
}

nlohmann::ordered_json dump_level_director(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        const auto* director = object->get_component<level1>();
        if (!director) continue;
        // The counters and distances are the director's stored values, whereas
        // "partner_to_clear_point" is measured now. "pointer" tells only whether that reference is
        // set.
        return {{"level_counter", director->level_counter},
                {"level_counter_lvl3", director->level_counter_lvl3},
                {"level_counter_lvl9", director->level_counter_lvl9},
                {"distance", director->distance},
                {"distance_lvl8", director->distance_lvl8},
                {"pointer", director->pointer.get() != nullptr},
                {"partner_to_clear_point", distance_apart(director->partner_lvl5, director->Clear_point)},
                {"fills", dump_watched_fills(*director)}};
    }
    return nullptr;
}

// What a press could click now: each clickable button's first binding, as a script names it.
nlohmann::ordered_json dump_buttons(ho::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ho::Button* b : world.find_objects_of_type<ho::Button>()) {
        // The empty test has to come before front(), which needs at least one binding.
        if (!b->clickable() || b->on_click.empty()) continue;
        const ho::ButtonBinding& first = b->on_click.front();
        // Gives names such as "Player.Attack". Later bindings of the same button are not listed,
        // and two buttons with the same first binding give two entries.
        out.push_back(first.class_name + "." + first.operation);
    }
    return out;
}

// Food lying in the level (the items, not their tagged parts), so a script can go and fetch one.
nlohmann::ordered_json dump_food(ho::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (ho::Object* object : world.objects()) {
        // An item must be active, tagged "pick" and have its own rigid body; the body is what
        // separates an item from its tagged parts. Items that share a name are listed one by one.
        if (!object->active_in_hierarchy() || !object->compare_tag("pick") || !object->get_component<ho::RigidBody>())
            continue;
        const ho::vec3 p = object->transform().position();
        out.push_back({{"name", object->name()}, {"position", {p.x, p.y, p.z}}});
    }
    return out;
}

}  // namespace

nlohmann::ordered_json dump_state(ho::World& world) {
    nlohmann::ordered_json out;
    out["frame"] = world.time().frame_count();
    // Rounded so that 120 frames at 60 per second read 2.0, not the sum's last-digit noise.
    out["time"] = std::round(world.time().time_precise() * 1e6) / 1e6;
    out["scene"] = dump_scene(world);
    out["prefs"] = dump_prefs(world);
    out["settings"] = dump_settings(world);
    out["window"] = dump_window(world);
    out["input_enabled"] = world.service<ho::Input>().play_enabled();
    out["menu"] = dump_menu(world);
    out["level_screen"] = dump_level_screen(world);
    out["player"] = dump_player(world);
    out["camera"] = dump_camera(world);
    out["level_director"] = dump_level_director(world);
    out["buttons"] = dump_buttons(world);
    out["food"] = dump_food(world);
    out["creatures"] = dump_creatures(world);
    out["audio"] = dump_audio(world);
    out["ads"] = dump_ads(world);
    if (const auto* pilot = world.find_service<Autopilot>()) out["autopilot"] = pilot->report();
    out["state_hash"] = state_hash_text(world);
    out["log"] = dump_log();
    return out;
}

}  // namespace game
