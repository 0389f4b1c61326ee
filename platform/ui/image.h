#pragma once
// A UI image: a colour (and later a sprite) drawn in its rectangle, filled to `fill_amount`. Bars of
// the game (health, water, a creature's life) are images whose fill amount is the value itself, so
// the fill is kept in 0..1 however it is set.

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <string>

namespace ho {

class Registry;

enum class FillDirection { horizontal, vertical };

class Image : public ComponentOf<Image> {
public:
    vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string sprite;
    FillDirection fill_direction = FillDirection::horizontal;

    float fill_amount() const { return fill_amount_; }
    // NaN is refused and leaves the fill as it was.
    void set_fill_amount(float amount);

private:
    float fill_amount_ = 1.0f;
};

void register_image(Registry& registry);

}  // namespace ho
