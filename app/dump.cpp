#include "app/dump.h"

#include "platform/core/log.h"
#include "platform/prefs/prefs_service.h"
#include "player/player.h"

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

}  // namespace

nlohmann::ordered_json dump_state(ho::World& world) {
    nlohmann::ordered_json out;
    out["frame"] = world.time().frame_count();
    // Rounded so that 120 frames at 60 per second read 2.0, not the sum's last-digit noise.
    out["time"] = std::round(world.time().time_precise() * 1e6) / 1e6;
    out["scene"] = dump_scene(world);
    out["prefs"] = dump_prefs(world);
    // The menu and the level screen fill these in once their components exist.
    out["menu"] = nullptr;
    out["level_screen"] = nullptr;
    out["player"] = dump_player(world);
    out["log"] = dump_log();
    return out;
}

}  // namespace game
