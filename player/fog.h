#pragma once
// Water fog: while the squirrel touches water the scene turns foggy in the water's colour, and clears
// when it leaves. Density and mode stay as the scene set them.

#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace game {

class fog : public ho::ComponentOf<fog> {
public:
    void on_trigger_enter(ho::Collider& other) override;
    void on_trigger_stay(ho::Collider& other) override;
    void on_trigger_exit(ho::Collider& other) override;

    // Authored on a 0-255 scale and passed on as it is; the renderer decides what it makes of it.
    static constexpr ho::vec4 water_color{160.0f, 188.0f, 221.0f, 150.0f};

private:
    void fog_on(const ho::Collider& other);
};

void register_fog(ho::Registry& registry);

}  // namespace game
