/*
 * Hands one registry to each UI component's own register function in turn.
 */
#include "platform/ui/ui_components.h"

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/touch_stick.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/waypoint_marker.h"

namespace ho {

void register_ui_components(Registry& registry) {
    register_button(registry);
    register_image(registry);
    register_text(registry);
    // This call adds two classes, Canvas and UiRect, so Canvas has no line of its own here.
    register_ui_rect(registry);
    register_slider(registry);
    register_waypoint_marker(registry);
    register_touch_stick(registry);
}

}  // namespace ho
