/*
 * Draws small named icons out of rectangles, discs and triangles. draw_icon looks the name up in a
 * constant table, sets up an IconPen for the target rectangle and runs the entry's function, whose
 * shapes the pen scales and passes to the canvas. Later shapes cover earlier ones, so the order of
 * calls inside a drawing is its layering.
 */
#include "platform/render/ui_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ho {
namespace {

// Draws in the icon's own square: x and y from -1 to 1, y down, centred in the rectangle.
class IconPen {
public:
    // Half the shorter side is the unit: a 40 × 20 rectangle at the origin has its centre at (20,
    // 10) and a unit of 10, so the icon spans x from 10 to 30. The shade is the colour at 55%
    // brightness with the same alpha.
    IconPen(UiCanvas& canvas, const Rect& rect, const vec4& color)
        : canvas_(canvas), center_(rect.center()), half_(std::min(rect.width, rect.height) * 0.5f), color_(color),
          shade_(vec3(color) * 0.55f, color.a) {}

    // A square whose corner radius is half its side, which the canvas rounds into a circle.
    void disc(float x, float y, float r, bool shaded = false) { box(x - r, y - r, x + r, y + r, r, shaded); }
    // Give the top left corner first: swapped corners make a negative size, which the canvas does
    // not draw. The radius is in icon units too.
    void box(float x0, float y0, float x1, float y1, float radius = 0.0f, bool shaded = false) {
        const vec2 a = at(x0, y0), b = at(x1, y1);
        canvas_.fill_rounded_rect({a.x, a.y, b.x - a.x, b.y - a.y}, radius * half_, shaded ? shade_ : color_);
    }
    void triangle(vec2 a, vec2 b, vec2 c) { canvas_.fill_triangle(at(a.x, a.y), at(b.x, b.y), at(c.x, c.y), color_); }
    // A disc with a wedge left out, from angle `from` to `to` in degrees (0 to the right, clockwise).
    void pie(float r, float from, float to) {
        // The part drawn is the fan from `from` to `to`; the wedge left out is the rest of the
        // circle. For 35 to 325 degrees each of the 16 triangles spans about 18 degrees, and 70
        // degrees stay open on the right.
        constexpr int steps = 16;
        for (int i = 0; i < steps; ++i) {
            const float a0 = glm::radians(from + (to - from) * static_cast<float>(i) / steps);
            const float a1 = glm::radians(from + (to - from) * static_cast<float>(i + 1) / steps);
            triangle({0.0f, 0.0f}, {r * std::cos(a0), r * std::sin(a0)}, {r * std::cos(a1), r * std::sin(a1)});
        }
    }
    void plus(float x, float y, float r) {
        box(x - r, y - r * 0.3f, x + r, y + r * 0.3f);
        box(x - r * 0.3f, y - r, x + r * 0.3f, y + r);
    }

private:
    vec2 at(float x, float y) const { return center_ + vec2(x, y) * half_; }

    // Held by reference, so the pen must not outlive the canvas.
    UiCanvas& canvas_;
    vec2 center_;
    float half_;
    vec4 color_;
    vec4 shade_;
};

// The shaded cap and stem come after the body so that they cover its top. `scale` shrinks around
// (x, 0), so the icon stays centred vertically.
void acorn(IconPen& pen, float x, float scale) {
    pen.disc(x, 0.25f * scale, 0.6f * scale);
    pen.box(x - 0.72f * scale, -0.45f * scale, x + 0.72f * scale, -0.02f * scale, 0.2f * scale, true);
    pen.box(x - 0.09f * scale, -0.78f * scale, x + 0.09f * scale, -0.42f * scale, 0.0f, true);
}

void arrow_down(IconPen& pen, float top, float tip) {
    // The head is 0.7 high and starts where the shaft ends, so `tip` must be more than 0.7 below
    // `top` or the shaft disappears.
    pen.box(-0.22f, top, 0.22f, tip - 0.7f);
    pen.triangle({0.0f, tip}, {-0.62f, tip - 0.7f}, {0.62f, tip - 0.7f});
}

using Drawing = void (*)(IconPen&);

struct Icon {
    std::string_view name;
    Drawing draw;
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. Keep the count equal to the entries: a larger one would leave entries with an empty
// name and a null function.
constexpr std::array<Icon, 13> icons = {{
    {"coin",
     [](IconPen& p) {
         // The shaded disc between two plain ones leaves a ring from 0.46 to 0.64.
         p.disc(0.0f, 0.0f, 0.92f);
         p.disc(0.0f, 0.0f, 0.64f, true);
         p.disc(0.0f, 0.0f, 0.46f);
     }},
    {"nut", [](IconPen& p) { acorn(p, 0.0f, 1.0f); }},
    {"nut_plus",
     [](IconPen& p) {
         acorn(p, -0.25f, 0.8f);
         p.plus(0.62f, -0.5f, 0.34f);
     }},
    {"pick_up",
     [](IconPen& p) {
         p.triangle({0.0f, -0.92f}, {-0.66f, -0.2f}, {0.66f, -0.2f});
         p.box(-0.22f, -0.22f, 0.22f, 0.5f);
         p.box(-0.75f, 0.68f, 0.75f, 0.9f, 0.1f);
     }},
    {"drop",
     [](IconPen& p) {
         arrow_down(p, -0.92f, 0.5f);
         p.box(-0.75f, 0.68f, 0.75f, 0.9f, 0.1f);
     }},
    {"eat",
     [](IconPen& p) {
         p.pie(0.88f, 35.0f, 325.0f);
         p.disc(0.05f, -0.45f, 0.12f, true);
     }},
    {"drink",
     [](IconPen& p) {
         p.disc(0.0f, 0.3f, 0.6f);
         // The base sits where the disc is just as wide: at y = 0.02 its half width is sqrt(0.6² -
         // 0.28²), about 0.53, so the outline has no step.
         p.triangle({0.0f, -0.92f}, {-0.53f, 0.02f}, {0.53f, 0.02f});
     }},
    {"bite",
     [](IconPen& p) {
         p.box(-0.88f, -0.85f, 0.88f, -0.45f, 0.12f);
         for (float x : {-0.58f, 0.0f, 0.58f}) p.triangle({x - 0.28f, -0.45f}, {x + 0.28f, -0.45f}, {x, 0.2f});
         p.box(-0.88f, 0.55f, 0.88f, 0.85f, 0.12f);
         // The two lower teeth stand between the three upper ones, and their tips pass each other,
         // 0.05 against 0.2.
         for (float x : {-0.29f, 0.29f}) p.triangle({x - 0.26f, 0.55f}, {x + 0.26f, 0.55f}, {x, 0.05f});
     }},
    {"partner",
     [](IconPen& p) {
         p.disc(-0.42f, -0.45f, 0.3f);
         p.disc(0.42f, -0.45f, 0.3f);
         p.box(-0.82f, -0.05f, -0.06f, 0.88f, 0.3f);
         p.box(0.06f, -0.05f, 0.82f, 0.88f, 0.3f);
     }},
    {"home",
     [](IconPen& p) {
         p.triangle({0.0f, -0.92f}, {-0.92f, -0.05f}, {0.92f, -0.05f});
         p.box(-0.66f, -0.08f, 0.66f, 0.88f);
         p.box(-0.2f, 0.3f, 0.2f, 0.88f, 0.0f, true);
     }},
    {"let_go",
     [](IconPen& p) {
         p.box(-0.88f, -0.92f, 0.88f, -0.66f, 0.1f);
         arrow_down(p, -0.45f, 0.92f);
     }},
    {"stop", [](IconPen& p) { p.box(-0.7f, -0.7f, 0.7f, 0.7f, 0.15f); }},
    {"pause",
     [](IconPen& p) {
         p.box(-0.6f, -0.75f, -0.15f, 0.75f, 0.08f);
         p.box(0.15f, -0.75f, 0.6f, 0.75f, 0.08f);
     }},
}};

// Exact, case-sensitive match. The pointer leads into the constant table and stays valid.
const Icon* find_icon(std::string_view name) {
    for (const Icon& icon : icons)
        if (icon.name == name) return &icon;
    return nullptr;
}

}  // namespace

bool is_icon_name(std::string_view name) { return find_icon(name) != nullptr; }

bool draw_icon(UiCanvas& canvas, std::string_view name, const Rect& rect, const vec4& color) {
    const Icon* icon = find_icon(name);
    // An empty rectangle also gives false, even for a known name. UiCanvas::draw_image takes false
    // as a sign to draw its plain fill instead.
    if (!icon || rect.width <= 0.0f || rect.height <= 0.0f) return false;
    IconPen pen(canvas, rect, color);
    icon->draw(pen);
    return true;
}

}  // namespace ho
