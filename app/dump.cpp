#include "app/dump.h"

#include "platform/core/log.h"
#include "platform/prefs/prefs_service.h"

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

}  // namespace

nlohmann::ordered_json dump_state(ho::World& world) {
    nlohmann::ordered_json out;
    out["frame"] = world.time().frame_count();
    // Rounded so that 120 frames at 60 per second read 2.0, not the sum's last-digit noise.
    out["time"] = std::round(world.time().time_precise() * 1e6) / 1e6;
    out["scene"] = dump_scene(world);
    out["prefs"] = dump_prefs(world);
    // The menu, the level screen and the player fill these in once their components exist.
    out["menu"] = nullptr;
    out["level_screen"] = nullptr;
    out["player"] = nullptr;
    out["log"] = dump_log();
    return out;
}

}  // namespace game
