#pragma once
// The retained UI's frame work, made by the first Canvas: it draws every active canvas in the UI
// layer's pass, and turns the frame's touches into button clicks and slider drags.
//
// Order: what waypoint markers place over the world first, under everything else; then canvases by
// sort_order, each tree depth first in child order, so parents are drawn first and later siblings
// over earlier ones. A touch goes to what is drawn on top under it: the topmost
// Image that takes touches, Button or Slider, and from there to the nearest Button or Slider at or
// above it. Hidden objects are neither drawn nor touched.

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/render/ui_layer.h"
#include "platform/ui/ui_focus.h"

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace ho {

class Button;
class Image;
class Canvas;
class Slider;
struct TouchEvent;

class UiSystem : public Subsystem {
public:
    // After the other UI passes, so the retained UI covers debug shapes drawn straight to the layer.
    static constexpr int pass_order = 100;

    explicit UiSystem(World& world);
    ~UiSystem() override;

    // Once a frame (the first Canvas's update calls it): takes the touches of this frame's input.
    void process_input();
    // The touches' work itself, in order.
    void handle_touches(const std::vector<TouchEvent>& touches);
    void draw(UiCanvas& canvas);

    // Whether a touch landing at `point` (reference pixels) is the UI's, so the on-screen stick
    // and camera drag can leave it alone.
    bool takes_touch(const vec2& point) const;
    // Whether `finger` went down on the UI and is still down.
    bool holds_finger(int finger) const;

    // What a touch at `point` goes to; both null when it lands on nothing or on a picture only.
    struct Hit {
        bool blocked = false;  // something of the UI is under the point
        Button* button = nullptr;
        Slider* slider = nullptr;
    };
    Hit hit(const vec2& point) const;

    // The keyboard's and controller's focus (see UiFocus); what it can reach: the clickable
    // buttons and draggable sliders of the topmost canvas that has any.
    UiFocus& focus() { return focus_; }
    std::vector<UiFocus::Target> focus_targets() const;

private:
    struct Node {
        Object* object;
        Rect rect;
    };
    struct Grab {
        int finger;
        Ref<Button> button;
        Ref<Slider> slider;
    };
    // The active canvases' objects in drawing order with their rectangles (markers left out).
    std::vector<Node> touch_order() const;
    std::vector<Canvas*> root_canvases() const;
    void draw_node(UiCanvas& canvas, const Object& o, const Image* image, const Rect& r,
                   const std::optional<vec4>& marker_color);
    // One root canvas's objects that take touches, in drawing order.
    void collect_touch_nodes(Canvas& canvas, std::vector<Node>& nodes) const;
    void draw_focus_ring(UiCanvas& canvas) const;

    World& world_;
    std::shared_ptr<bool> alive_;
    int pass_id_ = 0;
    int last_input_frame_ = -1;
    std::vector<Grab> grabs_;
    UiFocus focus_;
};

}  // namespace ho
