#pragma once
// A button: when clicked (by a touch, the mouse or the headless script's `press`), it calls the
// operations bound to it in the scene file, in order.
//
//   "on_click": [{"target": "Level Screen", "call": "Play_Screen.Onclick_Playscreen", "arg": 1}]

#include "platform/core/component.h"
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

    // Calls every binding; one whose target or component is missing is reported and skipped.
    void click();
    // True when one binding calls `class_name.operation` (with `arg`, when one is given).
    bool bound_to(std::string_view class_name, std::string_view operation,
                  const std::optional<std::string>& arg_text = std::nullopt) const;
    // Active in the hierarchy, enabled and interactable: what a press needs.
    bool clickable() const { return interactable && is_active_and_enabled(); }
};

// The first clickable button bound to `class_name.operation` among the loaded scenes, or null.
Button* find_bound_button(World& world, std::string_view class_name, std::string_view operation,
                          const std::optional<std::string>& arg_text = std::nullopt);

void register_button(Registry& registry);

}  // namespace ho
