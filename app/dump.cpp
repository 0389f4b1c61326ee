#include "app/dump.h"

#include "ads/ads_dump.h"
#include "levels/level1.h"
#include "platform/core/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render_components.h"
#include "platform/ui/button.h"
#include "platform/prefs/prefs_service.h"
#include "player/player.h"
#include "shell/wiring.h"
#include "shell/play_screen.h"

#include <cmath>

namespace game {
namespace {

nlohmann::ordered_json dump_scene(const ho::World& world) {
    const ho::Scene* scene = world.active_scene();
    if (!scene) return nullptr;
    return {{"index", scene->build_index()}, {"name", scene->name()}};
}

nlohmann::ordered_json dump_prefs(ho::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : ho::prefs(world).entries()) {
        if (value.is_int())
            out[key] = value.i;
        else
            out[key] = value.f;
    }
    return out;
}

nlohmann::ordered_json dump_log() {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& line : ho::Log::recent()) out.push_back(line.text);
    return out;
}

// The player squirrel, found also when its object has been switched off by its death.
nlohmann::ordered_json dump_player(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        const auto* player = object->get_component<Player>();
        if (!player) continue;
        const ho::vec3 p = object->transform().position();
        const ho::Image* water = player->waterbar.get();
        const ho::vec3 f = object->transform().forward();
        const ho::vec3 u = object->transform().up();
        const ho::Object* carried = player->object_picked.get();
        return {{"health", player->health},
                {"water", water ? nlohmann::ordered_json(water->fill_amount()) : nlohmann::ordered_json(nullptr)},
                {"position", {p.x, p.y, p.z}},
                {"active", object->active_in_hierarchy()},
                {"forward", {f.x, f.y, f.z}},
                {"up", {u.x, u.y, u.z}},
                {"pickup", player->Pickup},
                {"carrying", carried ? nlohmann::ordered_json(carried->name()) : nlohmann::ordered_json(nullptr)}};
    }
    return nullptr;
}

nlohmann::ordered_json dump_level_screen(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        const auto* screen = object->get_component<Play_Screen>();
        if (!screen) continue;
        const ho::Text* timer = screen->gametimertext.get();
        const ho::Text* objective = screen->objective_text.get();
        return {{"panel", screen->Number},
                {"timer", screen->gametimer},
                {"timer_text", timer ? nlohmann::ordered_json(timer->text) : nlohmann::ordered_json(nullptr)},
                {"objective", objective ? nlohmann::ordered_json(objective->text) : nlohmann::ordered_json(nullptr)}};
    }
    return nullptr;
}

// Where the view looks from: the stick is read relative to it, so a script that steers needs it.
nlohmann::ordered_json dump_camera(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        if (!object->active_in_hierarchy() || !object->get_component<ho::Camera>()) continue;
        const ho::vec3 p = object->transform().position();
        const ho::vec3 f = object->transform().forward();
        nlohmann::ordered_json out = {{"position", {p.x, p.y, p.z}}, {"forward", {f.x, f.y, f.z}}};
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

nlohmann::ordered_json dump_level_director(const ho::World& world) {
    for (ho::Object* object : world.objects()) {
        const auto* director = object->get_component<level1>();
        if (!director) continue;
        return {{"level_counter", director->level_counter},
                {"level_counter_lvl3", director->level_counter_lvl3},
                {"level_counter_lvl9", director->level_counter_lvl9}};
    }
    return nullptr;
}

// What a press could click now: each clickable button's first binding, as a script names it.
nlohmann::ordered_json dump_buttons(ho::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ho::Button* b : world.find_objects_of_type<ho::Button>()) {
        if (!b->clickable() || b->on_click.empty()) continue;
        const ho::ButtonBinding& first = b->on_click.front();
        out.push_back(first.class_name + "." + first.operation);
    }
    return out;
}

// Food lying in the level (the items, not their tagged parts), so a script can go and fetch one.
nlohmann::ordered_json dump_food(ho::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (ho::Object* object : world.objects()) {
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
    // The menu fills this in once its component exists.
    out["menu"] = nullptr;
    out["level_screen"] = dump_level_screen(world);
    out["player"] = dump_player(world);
    out["camera"] = dump_camera(world);
    out["level_director"] = dump_level_director(world);
    out["buttons"] = dump_buttons(world);
    out["food"] = dump_food(world);
    out["ads"] = dump_ads(world);
    out["log"] = dump_log();
    return out;
}

}  // namespace game
