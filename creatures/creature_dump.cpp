/*
 * Builds a JSON snapshot of the creatures without changing the world. dump_creatures() picks the
 * active objects that carry a known creature component, and entry() gives them all the same keys,
 * with null where a value does not apply. The ordered JSON type keeps the keys in the order they
 * are written.
 */
#include "creatures/creature_dump.h"

#include "creatures/enemy.h"
#include "creatures/partner.h"
#include "creatures/script_switcher.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"

namespace game {
namespace {

nlohmann::ordered_json vector_json(const ho::vec3& v) { return {v.x, v.y, v.z}; }

// An unset bar gives null, which keeps it apart from an empty bar, which gives 0.
nlohmann::ordered_json fill_json(const ho::Ref<ho::Image>& bar) {
    const ho::Image* image = bar.get();
    return image ? nlohmann::ordered_json(image->fill_amount()) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json entry(const ho::Object& object, const char* kind, nlohmann::ordered_json fill, const char* state) {
    const ho::NavAgent* agent = object.get_component<ho::NavAgent>();
    // An agent that is missing or disabled counts as not walking: the destination is then null and
    // has_path false.
    const bool walking = agent && agent->is_active_and_enabled();
    // A braced list made only of pairs that start with a string becomes a JSON object; the plain
    // numbers in vector_json() become an array.
    return {{"name", object.name()},
            {"tag", object.tag()},
            {"kind", kind},
            {"position", vector_json(object.transform().position())},
            {"fill", std::move(fill)},
            {"state", state},
            {"destination", walking ? vector_json(agent->destination()) : nlohmann::ordered_json(nullptr)},
            {"has_path", walking && agent->has_path()}};
}

}  // namespace

nlohmann::ordered_json dump_creatures(const ho::World& world) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ho::Object* object : world.objects()) {
        // An enemy that DamageManager::Dead() has switched off drops out of the dump here.
        if (!object->active_in_hierarchy()) continue;
        // The tests exclude one another, so an object with several of these components gets one
        // entry, with Enemy winning over Partner and Partner over ScriptSwitcher.
        if (const auto* enemy = object->get_component<Enemy>())
            out.push_back(entry(*object, "enemy", fill_json(enemy->healthbar), Enemy::to_string(enemy->mood())));
        else if (const auto* partner = object->get_component<Partner>())
            out.push_back(entry(*object, "partner", fill_json(partner->Phealthbar), Partner::to_string(partner->mood())));
        else if (const auto* animal = object->get_component<ScriptSwitcher>())
            out.push_back(entry(*object, "ambient", nullptr, animal->mood()));
    }
    return out;
}

}  // namespace game
