/*
 * Runs the retained UI from two ends: a pass added to the UiLayer draws it, and process_input
 * turns touches into presses, clicks and drags. Both start from root_canvases and walk each tree
 * with the same placement rule, so outside markers a touch is tested against the rectangle that is
 * drawn. A touch that lands on the UI is kept in grabs_ from its down to its up, and its later
 * events go to the grabbed control wherever the finger moves. The callbacks given to other
 * services check alive_ before they use this object.
 */
#include "platform/ui/ui_system.h"

#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/touch_stick.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/waypoint_marker.h"

#include <algorithm>
#include <cmath>

namespace ho {
namespace {

// An Image counts only while its raycast_target is set. A Button or Slider counts while enabled,
// even when it can't be clicked or dragged, so it still blocks what lies beneath it.
bool takes_touches(const Object& o) {
    if (const Image* image = o.get_component<Image>(); image && image->enabled() && image->raycast_target) return true;
    if (const Button* b = o.get_component<Button>(); b && b->enabled()) return true;
    if (const Slider* s = o.get_component<Slider>(); s && s->enabled()) return true;
    return false;
}

// The arrow is centred on the placement's point. With size 56, angle 0 and point (100, 100) the
// tip is (128, 100) and the back corners are (72, 125.2) and (72, 74.8).
void draw_arrow(UiCanvas& canvas, const MarkerPlacement& at, float size, const vec4& color) {
    const vec2 along{std::cos(at.angle), std::sin(at.angle)};
    const vec2 across{-along.y, along.x};
    const vec2 tip = at.point + along * (size * 0.5f);
    const vec2 back = at.point - along * (size * 0.5f);
    canvas.fill_triangle(tip, back + across * (size * 0.45f), back - across * (size * 0.45f), color);
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world), alive_(std::make_shared<bool>(true)) {
    // The pass may outlive this system as services go down in any order; it checks first.
    std::weak_ptr<bool> alive = alive_;
    pass_id_ = world.service<UiLayer>().add(
        [this, alive](UiCanvas& canvas) {
            if (auto a = alive.lock(); a && *a) draw(canvas);
        },
        pass_order);
    world.service<Input>().touch_controls().set_ui_claim([this, alive](const vec2& point) {
        // The flag is tested first because takes_touch uses this object, which may be gone by
        // then.
        auto a = alive.lock();
        return a && *a && takes_touch(point);
    });
}

// The touch controls keep the claim; it checks the same flag, so it answers "no" from now on.
UiSystem::~UiSystem() { *alive_ = false; }

std::vector<Canvas*> UiSystem::root_canvases() const {
    std::vector<Canvas*> roots;
    for (Canvas* c : world_.find_objects_of_type<Canvas>()) {
        if (!c->enabled()) continue;
        const Object* parent = c->object().parent();
        if (parent && canvas_of(*parent)) continue;  // drawn as part of the canvas above it
        roots.push_back(c);
    }
    // Stability keeps equal canvases in the order the world listed them: A, B, C with orders 1, 0,
    // 1 become B, A, C.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sort_order < b->sort_order; });
    return roots;
}

// Each parent is added before its children, so the last node in the list is the one drawn on top.
void UiSystem::collect_touch_nodes(Canvas& canvas, std::vector<Node>& nodes) const {
    std::function<void(Object&, const Rect&, float)> visit = [&](Object& o, const Rect& parent, float scale) {
        if (!o.active_in_hierarchy()) return;
        // An enabled marker takes its whole subtree out of touch handling; where it sits depends
        // on the camera and is worked out only in draw.
        if (const WaypointMarker* m = o.get_component<WaypointMarker>(); m && m->enabled()) return;
        Rect r = parent;
        if (const UiRect* ui = o.get_component<UiRect>()) r = ui->place_in(parent, scale);
        if (takes_touches(o)) nodes.push_back({&o, r});
        for (Object* child : o.children()) visit(*child, r, scale);
    };
    const Rect root = canvas.root_rect();
    // The canvas's own object is handled apart from visit, since its rectangle is the root itself
    // and is not placed in a parent.
    if (takes_touches(canvas.object())) nodes.push_back({&canvas.object(), root});
    for (Object* child : canvas.object().children()) visit(*child, root, canvas.scale());
}

std::vector<UiSystem::Node> UiSystem::touch_order() const {
    std::vector<Node> nodes;
    for (Canvas* c : root_canvases()) collect_touch_nodes(*c, nodes);
    return nodes;
}

// Canvases are tried from the topmost down, and the first with a usable control ends the search,
// so the focus can't reach controls on a canvas below it.
std::vector<UiFocus::Target> UiSystem::focus_targets() const {
    const std::vector<Canvas*> canvases = root_canvases();
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        std::vector<Node> nodes;
        collect_touch_nodes(**c, nodes);
        std::vector<UiFocus::Target> targets;
        for (const Node& n : nodes) {
            const Button* b = n.object->get_component<Button>();
            const Slider* s = n.object->get_component<Slider>();
            if ((b && b->enabled() && b->clickable()) || (s && s->enabled() && s->draggable()))
                targets.push_back({n.object, n.rect});
        }
        if (!targets.empty()) return targets;
    }
    return {};
}

// Walks the drawing order backwards; the first rectangle that contains the point decides, and
// nothing beneath it is asked.
UiSystem::Hit UiSystem::hit(const vec2& point) const {
    Hit out;
    const std::vector<Node> nodes = touch_order();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!it->rect.contains(point)) continue;
        // Set before any control is looked for, so a plain picture blocks the touch with both
        // pointers left null.
        out.blocked = true;
        // The nearest Button or Slider at or above what was touched answers it, clickable or not.
        for (Object* o = it->object; o; o = o->parent()) {
            Button* b = o->get_component<Button>();
            Slider* s = o->get_component<Slider>();
            if (b && b->enabled()) {
                // A button that can't be clicked still ends the search, so the touch doesn't fall
                // through to a control further up.
                if (b->clickable()) out.button = b;
                return out;
            }
            if (s && s->enabled()) {
                if (s->draggable()) out.slider = s;
                return out;
            }
            // Tested after the canvas object's own controls, so those can still answer, but
            // nothing above the canvas can.
            if (o->get_component<Canvas>()) break;
        }
        return out;
    }
    return out;
}

bool UiSystem::takes_touch(const vec2& point) const { return hit(point).blocked; }

bool UiSystem::holds_finger(int finger) const {
    return std::any_of(grabs_.begin(), grabs_.end(), [finger](const Grab& g) { return g.finger == finger; });
}

void UiSystem::process_input() {
    const int frame = world_.time().frame_count();
    // Several canvases may call this in one frame; the repeat calls stop here, or each touch would
    // be handled twice.
    if (frame == last_input_frame_) return;
    last_input_frame_ = frame;
    const Input* input = world_.find_service<Input>();
    if (!input) return;
    // Touches go first, so the focus targets gathered below already reflect what their clicks
    // changed.
    handle_touches(input->touches());
    // In play the arrows steer the squirrel; the focus is for the screens that shut play.
    if (!input->play_enabled())
        focus_.navigate(*input, focus_targets());
    else
        focus_.forget();
}

void UiSystem::handle_touches(const std::vector<TouchEvent>& touches) {
    for (const TouchEvent& touch : touches) {
        const vec2 at{touch.x, touch.y};
        auto grab = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.finger == touch.finger; });
        if (touch.phase == TouchPhase::down) {
            focus_.forget();
            if (grab != grabs_.end()) continue;  // a repeated down changes nothing
            const Hit h = hit(at);
            // A finger that goes down off the UI gets no grab, so its later events are skipped
            // even if it slides onto a button.
            if (!h.blocked) continue;
            grabs_.push_back({touch.finger, h.button, h.slider});
            if (h.button) h.button->set_pressed(true);
            if (h.slider) h.slider->drag_to(at.x);
            continue;
        }
        if (grab == grabs_.end()) continue;
        Button* button = grab->button.get();
        // Worked out anew for each event from the button's present rectangle: sliding off releases
        // the look of being pressed, sliding back restores it, and lifting outside gives no click.
        const bool inside = button && button->clickable() && [&] {
            const std::optional<Rect> r = ui_rect_of(button->object());
            return r && r->contains(at);
        }();
        if (button) button->set_pressed(inside);
        // Only x matters once a slider is grabbed, so the finger may stray above or below it and
        // still drag.
        if (Slider* slider = grab->slider.get(); slider && slider->draggable()) slider->drag_to(at.x);
        if (touch.phase == TouchPhase::up) {
            // Erased before the click: a bound operation may load a scene or touch the UI again.
            grabs_.erase(grab);
            if (button) button->set_pressed(false);
            if (inside) button->click();
        }
    }
    // A finger whose button went away is forgotten only when it lifts; nothing else to tidy.
}

// Two passes over every canvas: first what markers place over the world (a creature's bar, the
// waypoint), then the rest. A marker stands for something in the scene, so it lies under every
// panel, button and counter of the UI, whichever canvas it belongs to.
void UiSystem::draw(UiCanvas& canvas) {
    const Camera* camera = Camera::active(world_);
    enum class Pass { markers, rest };
    // The in_marker flag is passed by value, so it reaches a marker's descendants but not its
    // siblings.
    std::function<void(Object&, const Rect&, float, Pass, bool)> visit = [&](Object& o, const Rect& parent, float scale,
                                                                             Pass pass, bool in_marker) {
        if (!o.active_in_hierarchy()) return;
        Rect r = parent;
        if (const UiRect* ui = o.get_component<UiRect>()) r = ui->place_in(parent, scale);
        const Image* image = o.get_component<Image>();
        std::optional<vec4> marker_color;
        if (const WaypointMarker* marker = o.get_component<WaypointMarker>(); marker && marker->enabled()) {
            // The marker and its children were dealt with in the first pass.
            if (pass == Pass::rest) return;
            if (!camera) return;
            in_marker = true;
            const MarkerPlacement at = marker->place(*camera, canvas.fit());
            if (!at.shown) return;
            // Off screen the arrow stands in for the marker's image and children, which are not
            // drawn.
            if (!at.on_screen) {
                if (!marker->edge_arrow) return;
                draw_arrow(canvas, at, marker->arrow_size * scale, at.color.value_or(marker->arrow_color));
                return;
            }
            // Moves the rectangle's centre to the target and keeps its size: 80 wide at x 640
            // starts at 600. The children are placed in the moved rectangle and follow it.
            r.x = at.point.x - r.width * 0.5f;
            r.y = at.point.y - r.height * 0.5f;
            if (const Image* icon = marker->icon.get()) image = icon;
            marker_color = at.color;
        }
        // In the markers pass ordinary objects are not drawn, only walked through to reach markers
        // below them.
        if (pass == Pass::rest || in_marker) draw_node(canvas, o, image, r, marker_color);
        for (Object* child : o.children()) visit(*child, r, scale, pass, in_marker);
    };
    const std::vector<Canvas*> roots = root_canvases();
    for (Pass pass : {Pass::markers, Pass::rest})
        for (Canvas* c : roots) {
            const Rect root = c->root_rect();
            Object& o = c->object();
            // visit starts at the children, so the canvas object's own image and text are drawn
            // here, beneath them.
            if (pass == Pass::rest) {
                if (const Image* image = o.get_component<Image>(); image && image->enabled()) draw_image(canvas, *image, root);
                if (const Text* text = o.get_component<Text>()) draw_text(canvas, *text, root);
            }
            for (Object* child : o.children()) visit(*child, root, c->scale(), pass, false);
        }
    draw_focus_ring(canvas);
}

void UiSystem::draw_node(UiCanvas& canvas, const Object& o, const Image* image, const Rect& r,
                         const std::optional<vec4>& marker_color) {
    if (image && image->enabled()) {
        const Button* button = o.get_component<Button>();
        const vec4 tint = button && button->enabled() ? button->tint() : vec4(1.0f);
        // A marker's colour replaces the image's own, then the button's tint multiplies it: (1,
        // 0.5, 0, 1) by (0.5, 0.5, 0.5, 1) gives (0.5, 0.25, 0, 1).
        draw_image(canvas, *image, r, marker_color.value_or(image->color) * tint);
    }
    if (const Text* text = o.get_component<Text>()) draw_text(canvas, *text, r);
    if (const TouchStick* stick = o.get_component<TouchStick>(); stick && stick->enabled())
        stick->draw(canvas, world_.service<Input>().touch_controls());
}

void UiSystem::draw_focus_ring(UiCanvas& canvas) const {
    const Object* focused = focus_.focused();
    if (!focused || !focused->active_in_hierarchy()) return;
    // Where the focused thing is drawn now (a card may still be sliding in).
    const std::optional<Rect> at = ui_rect_of(*focused);
    if (!at) return;
    constexpr float gap = 5.0f, width = 5.0f;
    const vec4 gold{1.0f, 0.84f, 0.25f, 1.0f};
    // Grows the rectangle by 10 on each side: x 100, y 100, 200 × 50 becomes x 90, y 90, 220 × 70.
    const Rect r{at->x - gap - width, at->y - gap - width, at->width + 2 * (gap + width), at->height + 2 * (gap + width)};
    canvas.fill_rect({r.x, r.y, r.width, width}, gold);
    canvas.fill_rect({r.x, r.y + r.height - width, r.width, width}, gold);
    // The side bars run between the top and bottom ones, so the four meet at the corners without
    // overlapping.
    canvas.fill_rect({r.x, r.y + width, width, r.height - 2 * width}, gold);
    canvas.fill_rect({r.x + r.width - width, r.y + width, width, r.height - 2 * width}, gold);
}

}  // namespace ho
