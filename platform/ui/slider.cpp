/*
 * Keeps a number between two ends and shows it as a share of the range, in the fill image and the
 * handle's anchors. A drag becomes a share, the share a value, and set_value clamps it and updates
 * both.
 */
#include "platform/ui/slider.h"

#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

#include <algorithm>
#include <cmath>

namespace ho {

float Slider::normalized() const {
    const float span = max_value - min_value;
    // A reversed range works too: from 10 down to 0, a value of 2.5 gives -7.5 / -10 = 0.75. A
    // range with almost no width gives 0 instead of dividing by it.
    return std::abs(span) > 1e-6f ? std::clamp((value_ - min_value) / span, 0.0f, 1.0f) : 0.0f;
}

void Slider::set_normalized(float t) {
    if (std::isnan(t)) return;
    set_value(min_value + std::clamp(t, 0.0f, 1.0f) * (max_value - min_value));
}

void Slider::set_value(float v) {
    if (std::isnan(v)) return;
    // std::clamp needs its low bound first, and min_value may be the larger.
    value_ = std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
    const float t = normalized();
    if (Image* image = fill.get()) image->set_fill_amount(t);
    if (Object* knob = handle.get())
        if (UiRect* r = knob->get_component<UiRect>()) r->anchor_min.x = r->anchor_max.x = t;
}

void Slider::drag_to(float x) {
    const std::optional<Rect> rect = ui_rect_of(object());
    if (!rect || rect->width <= 0.0f) return;
    // With the rectangle at 100 and 200 wide, x = 150 gives 0.25; outside it the share is clamped.
    set_normalized((x - rect->x) / rect->width);
}

void register_slider(Registry& registry) {
    // Written through the setter so an authored value is kept in range and shown at once.
    FieldInfo value;
    value.name = "value";
    value.type_name = "float";
    value.set = [](Component& c, const nlohmann::json& v, FieldContext& ctx) -> std::string {
        float amount = 0.0f;
        if (std::string e = FieldTraits<float>::read(amount, v, ctx); !e.empty()) return e;
        static_cast<Slider&>(c).value_ = amount;
        return {};
    };
    value.get = [](const Component& c) { return nlohmann::json(static_cast<const Slider&>(c).value()); };
    registry.add<Slider>("Slider")
        .field("min_value", &Slider::min_value)
        .field("max_value", &Slider::max_value)
        .field("interactable", &Slider::interactable)
        .field("fill", &Slider::fill)
        .field("handle", &Slider::handle)
        .custom_field(std::move(value))
        .op("set_value", &Slider::set_value);
}

}  // namespace ho
