#pragma once
// A horizontal slider: a value between min_value and max_value, dragged by a finger along the
// slider's rectangle. Its look is made of other UI objects: `fill` is an Image whose fill amount
// follows the value, `handle` an object whose anchors move along the slider with it.
//
//   {"class": "Slider", "fields": {"value": 0.8, "fill": "Canvas/Volume/Fill", "handle": "Canvas/Volume/Knob"}}

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace ho {

class Image;
class Registry;

class Slider : public ComponentOf<Slider> {
public:
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool interactable = true;
    Ref<Image> fill;
    Ref<Object> handle;

    float value() const { return value_; }
    // Kept between min_value and max_value; NaN is refused. The fill and the handle follow at once.
    void set_value(float value);
    // 0 at min_value, 1 at max_value.
    float normalized() const;
    void set_normalized(float t);
    // Where a finger at `x` (reference pixels) puts the value, for the slider's rectangle.
    void drag_to(float x);

    bool draggable() const { return interactable && is_active_and_enabled(); }
    void awake() override { set_value(value_); }

private:
    friend void register_slider(Registry& registry);
    float value_ = 0.0f;
};

void register_slider(Registry& registry);

}  // namespace ho
