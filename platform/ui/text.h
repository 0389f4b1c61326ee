#pragma once
// A text label: what it says, in which colour and size, wrapped inside its rectangle (its UiRect)
// and aligned there. Lines break at spaces, at "\n", and inside a word too long for a line.

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <string>

namespace ho {

class Registry;

enum class TextAlign { left, center, right };
enum class TextVerticalAlign { top, middle, bottom };

class Text : public ComponentOf<Text> {
public:
    std::string text;
    vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float font_size = 28.0f;  // reference pixels
    TextAlign align = TextAlign::center;
    TextVerticalAlign vertical_align = TextVerticalAlign::middle;
};

void register_text(Registry& registry);

}  // namespace ho
