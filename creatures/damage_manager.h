#pragma once
// Turns a dying creature into its dead body: a copy of an authored template takes the creature's
// place and pose, the device vibrates, the body goes 5 seconds later, and the living creature is
// switched off (not destroyed, so others still read its fields).

#include "platform/core/registry.h"
#include "shell/wiring.h"

#include <vector>

namespace game {

class DamageManager : public ho::ComponentOf<DamageManager, wiring::DamageManager> {
public:
    // Dead-body templates; every caller uses slot 0.
    std::vector<ho::Template> deadbody;

    void Dead(int suffix) override;
    // Copies the world pose of `src` and its namesake descendants onto `dst` and its children.
    static void CopyTransformsRecurse(ho::Transform& src, ho::Object& dst);

    static constexpr float body_lifetime = 5.0f;
};

void register_damage_manager(ho::Registry& registry);

}  // namespace game
