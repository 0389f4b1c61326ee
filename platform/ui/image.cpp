/*
 * Draws a UI image as an icon or as a rounded rectangle cut to its fill amount, and registers the
 * component for scene files. The fill has one way in, set_fill_amount, which both code and
 * authored values go through, so the drawing can scale by it without checking the range.
 */
#include "platform/ui/image.h"

#include "platform/core/registry.h"
#include "platform/render/ui_icons.h"
#include "platform/ui/enum_field.h"

#include <algorithm>
#include <cmath>

namespace ho {

void Image::set_fill_amount(float amount) {
    // std::clamp would let NaN through, and it would then reach the rectangle's size.
    if (std::isnan(amount)) return;
    fill_amount_ = std::clamp(amount, 0.0f, 1.0f);
}

void draw_image(UiCanvas& canvas, const Image& image, const Rect& rect) { draw_image(canvas, image, rect, image.color); }

void draw_image(UiCanvas& canvas, const Image& image, const Rect& rect, const vec4& color) {
    if (!image.is_active_and_enabled()) return;
    // An icon gets the whole rectangle, uncut by the fill; when draw_icon reports false the plain
    // one is drawn.
    if (!image.sprite.empty() && draw_icon(canvas, image.sprite, rect, color)) return;
    Rect filled = rect;
    const float amount = image.fill_amount();
    if (image.fill_direction == FillDirection::horizontal) {
        filled.width = rect.width * amount;
    } else {
        filled.height = rect.height * amount;
        // y grows downwards, so the top moves down to keep the bottom still: y 10 and height 100
        // at 0.25 give height 25 at y 85.
        filled.y = rect.y + rect.height - filled.height;
    }
    canvas.fill_rounded_rect(filled, image.corner_radius, color);
}

void register_image(Registry& registry) {
    // An authored fill goes through the setter, so it is kept in range like any other.
    FieldInfo fill;
    fill.name = "fill_amount";
    fill.type_name = "float";
    fill.set = [](Component& c, const nlohmann::json& v, FieldContext& ctx) -> std::string {
        float amount = 0.0f;
        if (std::string e = FieldTraits<float>::read(amount, v, ctx); !e.empty()) return e;
        static_cast<Image&>(c).set_fill_amount(amount);
        return {};
    };
    fill.get = [](const Component& c) { return nlohmann::json(static_cast<const Image&>(c).fill_amount()); };
    registry.add<Image>("Image")
        .field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("corner_radius", &Image::corner_radius)
        .field("raycast_target", &Image::raycast_target)
        .custom_field(ui_detail::enum_field("fill_direction", &Image::fill_direction,
                                            {{FillDirection::horizontal, "horizontal"}, {FillDirection::vertical, "vertical"}}))
        .custom_field(std::move(fill));
}

}  // namespace ho
