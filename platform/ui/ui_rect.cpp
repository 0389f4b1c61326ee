/*
 * Works out where UI objects sit in reference pixels. A Canvas fits its own resolution into the
 * shared reference area, and ui_rect_of walks from an object up to its nearest Canvas, then back
 * down, letting each UiRect place itself inside the rectangle found so far. Nothing is cached, so
 * a changed anchor or size shows in the next call. A Canvas also passes its update on to
 * UiSystem's input.
 */
#include "platform/ui/ui_rect.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <vector>

namespace ho {

float Canvas::scale() const {
    if (!(reference_resolution.x > 0.0f) || !(reference_resolution.y > 0.0f)) return 1.0f;
    // The smaller ratio lets the whole canvas fit both ways; root_rect centres it in what is left
    // over.
    return std::min(CanvasFit::reference_width / reference_resolution.x, CanvasFit::reference_height / reference_resolution.y);
}

Rect Canvas::root_rect() const {
    const float s = scale();
    const vec2 res = reference_resolution.x > 0.0f && reference_resolution.y > 0.0f
                         ? reference_resolution
                         : vec2(CanvasFit::reference_width, CanvasFit::reference_height);
    const float w = res.x * s, h = res.y * s;
    return {(CanvasFit::reference_width - w) * 0.5f, (CanvasFit::reference_height - h) * 0.5f, w, h};
}

void Canvas::awake() {
    world().service<UiSystem>();
    // A paused player still uses the screens: their buttons, sliders and slides run on.
    object().set_runs_while_held(true);
}

void Canvas::update() { world().service<UiSystem>().process_input(); }

Rect UiRect::place_in(const Rect& parent, float scale) const {
    const float x0 = parent.x + anchor_min.x * parent.width, x1 = parent.x + anchor_max.x * parent.width;
    const float y0 = parent.y + anchor_min.y * parent.height, y1 = parent.y + anchor_max.y * parent.height;
    Rect r;
    // `size` adds to the anchored span: anchors 0 and 1 in a 200 wide parent with size -20 at
    // scale 1 give 180, and with pivot 0.5 a margin of 10 on each side.
    r.width = std::max(0.0f, (x1 - x0) + size.x * scale);
    r.height = std::max(0.0f, (y1 - y0) + size.y * scale);
    const vec2 anchor_point{x0 + pivot.x * (x1 - x0), y0 + pivot.y * (y1 - y0)};
    const vec2 pivot_point = anchor_point + anchored_position * scale;
    r.x = pivot_point.x - pivot.x * r.width;
    r.y = pivot_point.y - pivot.y * r.height;
    return r;
}

Canvas* canvas_of(const Object& object) {
    for (const Object* o = &object; o; o = o->parent())
        if (Canvas* c = o->get_component<Canvas>()) return c;
    return nullptr;
}

std::optional<Rect> ui_rect_of(const Object& object) {
    std::vector<const Object*> chain;
    const Canvas* canvas = nullptr;
    for (const Object* o = &object; o; o = o->parent()) {
        // The Canvas object stays out of the chain, so a UiRect on it is not applied.
        if ((canvas = o->get_component<Canvas>())) break;
        chain.push_back(o);
    }
    if (!canvas) return std::nullopt;
    Rect r = canvas->root_rect();
    const float s = canvas->scale();
    // Runs from the outermost object to the one asked about; one without a UiRect hands on its
    // parent's rectangle.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (const UiRect* ui = (*it)->get_component<UiRect>()) r = ui->place_in(r, s);
    return r;
}

void register_ui_rect(Registry& registry) {
    registry.add<Canvas>("Canvas")
        .field("reference_resolution", &Canvas::reference_resolution)
        .field("sort_order", &Canvas::sort_order);
    registry.add<UiRect>("UiRect")
        .field("anchor_min", &UiRect::anchor_min)
        .field("anchor_max", &UiRect::anchor_max)
        .field("anchored_position", &UiRect::anchored_position)
        .field("size", &UiRect::size)
        .field("pivot", &UiRect::pivot);
}

}  // namespace ho
