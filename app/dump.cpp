#include "app/dump.h"

#include "platform/core/log.h"
#include "platform/prefs/prefs_service.h"
#include "player/player.h"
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
        return {{"health", player->health},
                {"water", water ? nlohmann::ordered_json(water->fill_amount()) : nlohmann::ordered_json(nullptr)},
                {"position", {p.x, p.y, p.z}},
                {"active", object->active_in_hierarchy()}};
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
    out["log"] = dump_log();
    return out;
}

}  // namespace game
