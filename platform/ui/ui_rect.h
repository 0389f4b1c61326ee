#pragma once
// Where UI objects sit. A Canvas is the root of a UI tree and covers the 1280 × 720 reference
// canvas; every UiRect below it is placed inside its parent's rectangle:
//
//   anchors    anchor_min / anchor_max, fractions 0..1 of the parent's rectangle, (0, 0) at its top
//              left (y grows downward, as on screen and for touches). Equal anchors pin a point;
//              different ones stretch the rectangle with the parent.
//   size       added to the anchors' span: with equal anchors it is the size; with stretched
//              anchors a negative size insets the rectangle.
//   pivot      the point of the rectangle (0..1 of its own size) that sits at the anchored
//              position, which is measured from the anchors' point at the same fraction.
//
// An object under a Canvas without a UiRect takes its parent's rectangle whole. All values are
// reference pixels of the canvas's own reference resolution, fitted into 1280 × 720.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/ui_layer.h"

#include <optional>

namespace ho {

class Registry;

class Canvas : public ComponentOf<Canvas> {
public:
    vec2 reference_resolution{1280.0f, 720.0f};
    // Canvases draw in ascending order; equal ones in the order they were made.
    int sort_order = 0;

    // The canvas's rectangle on the 1280 × 720 reference canvas, and reference pixels per pixel
    // of its own resolution.
    Rect root_rect() const;
    float scale() const;

    void awake() override;
    // Touches are turned into clicks here, before the game's own updates read the result.
    void update() override;
};

class UiRect : public ComponentOf<UiRect> {
public:
    vec2 anchor_min{0.5f, 0.5f};
    vec2 anchor_max{0.5f, 0.5f};
    vec2 anchored_position{0.0f};
    vec2 size{100.0f, 100.0f};
    vec2 pivot{0.5f, 0.5f};

    // This rectangle inside `parent`; `scale` turns the fields' pixels into the parent's.
    Rect place_in(const Rect& parent, float scale = 1.0f) const;
};

// The rectangle `object` covers on the reference canvas, or nothing when no Canvas is above it.
std::optional<Rect> ui_rect_of(const Object& object);
// The Canvas at the root of the UI tree `object` is in (the nearest one above it, itself included).
Canvas* canvas_of(const Object& object);

void register_ui_rect(Registry& registry);

}  // namespace ho
