#pragma once
// A UI image: a colour drawn in its rectangle (its UiRect), filled to `fill_amount`. Bars of
// the game (health, water, a creature's life) are images whose fill amount is the value itself, so
// the fill is kept in 0..1 however it is set.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/ui_layer.h"

#include <string>

namespace ho {

class Registry;

enum class FillDirection { horizontal, vertical };

class Image : public ComponentOf<Image> {
public:
    vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // The name of an icon (platform/render/ui_icons.h) drawn in the colour instead of the plain
    // rectangle; empty, or a name that is no icon, draws the rectangle.
    std::string sprite;
    FillDirection fill_direction = FillDirection::horizontal;
    // Reference pixels; 0 draws square corners.
    float corner_radius = 0.0f;
    // Takes the touches that land on it, so what is drawn over a button keeps it from being pressed;
    // a button's own picture (and its children's) passes the touch on to the button.
    bool raycast_target = true;

    float fill_amount() const { return fill_amount_; }
    // NaN is refused and leaves the fill as it was.
    void set_fill_amount(float amount);

private:
    float fill_amount_ = 1.0f;
};

// The image's colour over `rect`, cut to its fill amount: from the left for a horizontal fill,
// from the bottom for a vertical one.
void draw_image(UiCanvas& canvas, const Image& image, const Rect& rect);
// The same with the colour given (a pressed button's tint) instead of the image's own.
void draw_image(UiCanvas& canvas, const Image& image, const Rect& rect, const vec4& color);

void register_image(Registry& registry);

}  // namespace ho
