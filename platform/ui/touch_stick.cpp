/*
 * Draws the stick as two discs, base first and knob over it, from the place and held state that
 * the touch controls report.
 */
#include "platform/ui/touch_stick.h"

#include "platform/core/registry.h"
#include "platform/input/touch_controls.h"
#include "platform/render/ui_layer.h"

#include <algorithm>

namespace ho {
namespace {

// A square of side 2r whose corners are rounded by r is a full circle.
void disc(UiCanvas& canvas, const vec2& center, float radius, const vec4& color) {
    canvas.fill_rounded_rect({center.x - radius, center.y - radius, 2.0f * radius, 2.0f * radius}, radius, color);
}

// Scales alpha alone and stops at 1: 0.55 boosted by 1.6 gives 0.88, while 0.8 would give 1.28 and
// is cut to 1.
vec4 stronger(vec4 color, float boost) {
    color.a = std::min(1.0f, color.a * boost);
    return color;
}

}  // namespace

void TouchStick::draw(UiCanvas& canvas, const TouchControls& controls) const {
    const TouchLayout& layout = controls.layout();
    const float boost = controls.stick_held() ? held_boost : 1.0f;
    // The base reaches past the full push by the knob's own size, so the knob stays on it.
    disc(canvas, layout.stick_center, layout.stick_radius + knob_radius * 0.5f, stronger(base_color, boost));
    disc(canvas, controls.stick_knob(), knob_radius, stronger(knob_color, boost));
}

void register_touch_stick(Registry& registry) {
    registry.add<TouchStick>("TouchStick")
        .field("base_color", &TouchStick::base_color)
        .field("knob_color", &TouchStick::knob_color)
        .field("held_boost", &TouchStick::held_boost)
        .field("knob_radius", &TouchStick::knob_radius);
}

}  // namespace ho
