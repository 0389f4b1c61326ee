#pragma once
// A button: when clicked (by a touch, the mouse standing in for one, or the headless script's
// `press`), it calls the operations bound to it in the scene file, in order. A touch clicks it when
// it goes down and comes up inside the button; while the finger is on it, its Image is drawn
// tinted by `pressed_tint`, and by `disabled_tint` while it cannot be clicked.
//
//   "on_click": [{"target": "Level Screen", "call": "Play_Screen.Onclick_Playscreen", "arg": 1}]

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <optional>
#include <string>
#include <vector>

namespace ho {

struct ButtonBinding {
    Ref<Object> target;
    std::string class_name;
    std::string operation;
    OpArg arg;
};

class Button : public ComponentOf<Button> {
public:
    bool interactable = true;
    std::vector<ButtonBinding> on_click;
    vec4 pressed_tint{0.72f, 0.72f, 0.72f, 1.0f};
    vec4 disabled_tint{0.6f, 0.6f, 0.6f, 0.6f};
    // Shown exactly while the button is not interactable (a lock on a level not yet open).
    Ref<Object> disabled_badge;

    // Calls every binding; one whose target or component is missing is reported and skipped.
    void click();
    // True when one binding calls `class_name.operation` (with `arg`, when one is given).
    bool bound_to(std::string_view class_name, std::string_view operation,
                  const std::optional<std::string>& arg_text = std::nullopt) const;
    // Active in the hierarchy, enabled and interactable: what a press needs.
    bool clickable() const { return interactable && is_active_and_enabled(); }
    // A finger is down on the button and still inside it; kept by the UI system.
    bool pressed() const { return pressed_ && clickable(); }
    void set_pressed(bool pressed) { pressed_ = pressed; }
    // The tint its Image is drawn with now.
    vec4 tint() const;

    void late_update() override;

private:
    bool pressed_ = false;
};

// The first clickable button bound to `class_name.operation` among the loaded scenes, or null.
Button* find_bound_button(World& world, std::string_view class_name, std::string_view operation,
                          const std::optional<std::string>& arg_text = std::nullopt);

void register_button(Registry& registry);

}  // namespace ho
