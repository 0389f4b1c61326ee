/*
 * Swaps a creature for a posed copy of a template. Dead() makes the copy, poses it through
 * CopyTransformsRecurse() and only then switches the living creature off; when no copy can be made
 * it returns early and the creature stays active.
 */
#include "creatures/damage_manager.h"

#include "platform/device/device.h"

namespace game {

void DamageManager::Dead(int suffix) {
    // With one template only suffix 0 passes; any other value returns without a message.
    if (suffix < 0 || static_cast<std::size_t>(suffix) >= deadbody.size()) return;
    const ho::Object* prototype = deadbody[static_cast<std::size_t>(suffix)].get();
    if (!prototype) {
        log_missing(fmt::format("DamageManager on '{}': dead-body template {} is not set", object().path(), suffix));
        return;
    }
    ho::Object* body = world().instantiate(*prototype, transform().position(), transform().rotation());
    if (!body) return;
    world().service<ho::Device>().vibrate();
    CopyTransformsRecurse(transform(), *body);
    world().destroy(body, body_lifetime);
    object().set_active(false);
}

void DamageManager::CopyTransformsRecurse(ho::Transform& src, ho::Object& dst) {
    // The parent is placed before its children, because moving it afterwards would carry the
    // already placed children along.
    dst.transform().set_position(src.position());
    dst.transform().set_rotation(src.rotation());
    const ho::Object& source = src.object();
    for (ho::Object* child : dst.children()) {
        for (ho::Object* candidate : source.children()) {
            // Children are matched by name, not by position in the list. The first namesake is
            // used, and a child without one keeps its place relative to its parent.
            if (candidate->name() != child->name()) continue;
            CopyTransformsRecurse(candidate->transform(), *child);
            break;
        }
    }
}

void register_damage_manager(ho::Registry& registry) {
    registry.add<DamageManager>("DamageManager").field("deadbody", &DamageManager::deadbody).op("Dead", &DamageManager::Dead);
}

}  // namespace game
