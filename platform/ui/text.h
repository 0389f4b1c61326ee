#pragma once
// A text label: what it says, in which colour and size, aligned in its rectangle.

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <string>

namespace ho {

class Registry;

enum class TextAlign { left, center, right };

class Text : public ComponentOf<Text> {
public:
    std::string text;
    vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float font_size = 28.0f;  // reference pixels
    TextAlign align = TextAlign::center;
};

void register_text(Registry& registry);

}  // namespace ho
