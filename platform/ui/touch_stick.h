#pragma once
// Draws the on-screen stick of the touch controls: a round base where the stick sits and a knob
// under the thumb, pushed as far as the stick reads (to the base's rim at most). The stick's place
// and size are the touch controls' own; this object only says where the HUD shows it (it is drawn
// while its object is active, under the UI drawn after it).

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace ho {

class Registry;
class UiCanvas;
class TouchControls;

class TouchStick : public ComponentOf<TouchStick> {
public:
    vec4 base_color{1.0f, 1.0f, 1.0f, 0.22f};
    vec4 knob_color{1.0f, 1.0f, 1.0f, 0.55f};
    // How much stronger both are drawn while a thumb holds the stick.
    float held_boost = 1.6f;
    float knob_radius = 46.0f;  // reference pixels

    void draw(UiCanvas& canvas, const TouchControls& controls) const;
};

void register_touch_stick(Registry& registry);

}  // namespace ho
