#pragma once
// The UI is laid out on a 1280 × 720 reference canvas. On a window of another shape the canvas is
// scaled evenly until it fits and centred; touches are mapped back through the same fit, so a
// touch lands on what is drawn under the finger.

#include "platform/core/math.h"

#include <algorithm>

namespace ho {

struct CanvasFit {
    static constexpr float reference_width = 1280.0f;
    static constexpr float reference_height = 720.0f;

    float scale = 1.0f;  // window pixels per reference pixel
    vec2 offset{0.0f};   // window position of the canvas's top-left corner

    static CanvasFit for_window(float width, float height) {
        CanvasFit fit;
        if (width <= 0.0f || height <= 0.0f) return fit;
        fit.scale = std::min(width / reference_width, height / reference_height);
        fit.offset = {(width - reference_width * fit.scale) * 0.5f, (height - reference_height * fit.scale) * 0.5f};
        return fit;
    }
    // Window pixels (origin top left) to reference pixels, and back.
    vec2 to_reference(const vec2& window_point) const { return (window_point - offset) / scale; }
    vec2 to_window(const vec2& reference_point) const { return reference_point * scale + offset; }
};

}  // namespace ho
