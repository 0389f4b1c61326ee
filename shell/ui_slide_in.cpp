/*
 * Keeps two positions for a panel: anchoredPosition is the target and startingPosition, despite
 * its name, is where the panel is now. awake reads both from the rectangle, OpenWindow throws the
 * current one off screen, and update draws it back towards the target. awake has to come before
 * on_enable, since OpenWindow does nothing without the rectangle.
 */
#include "shell/ui_slide_in.h"

#include "platform/ui/enum_field.h"
#include "shell/wiring.h"

#include <algorithm>

namespace game {

void UI_SlideIn::awake() {
    ho::UiRect* rect = require_on_object<ho::UiRect>(&object(), "UI_SlideIn");
    rectObject.reset(rect);
    if (rect) anchoredPosition = startingPosition = rect->anchored_position;
}

void UI_SlideIn::on_enable() { OpenWindow(); }

// Falls back to the standard reference size when there is no canvas or either side of its
// resolution is not positive.
ho::vec2 UI_SlideIn::screen_size() const {
    const ho::Canvas* canvas = ho::canvas_of(object());
    if (canvas && canvas->reference_resolution.x > 0.0f && canvas->reference_resolution.y > 0.0f)
        return canvas->reference_resolution;
    return {ho::CanvasFit::reference_width, ho::CanvasFit::reference_height};
}

void UI_SlideIn::OpenWindow() {
    ho::UiRect* rect = rectObject.get();
    if (!rect) return;
    const ho::vec2 screen = screen_size();
    // From where the panel is now: a panel shown again in mid-slide starts from there.
    switch (slideType) {
        // With a height of 1000 and y at 40, FromBottom gives 960 and FromTop -960.
        case SlideType::FromBottom: startingPosition.y = screen.y - startingPosition.y; break;
        case SlideType::FromTop: startingPosition.y = startingPosition.y - screen.y; break;
        case SlideType::FromLeft: startingPosition.x = -screen.x - startingPosition.x; break;
        case SlideType::FromRight: startingPosition.x = startingPosition.x + screen.x; break;
    }
    // Applied at once, so the panel does not wait for update to leave its place.
    rect->anchored_position = startingPosition;
}

void UI_SlideIn::update() {
    ho::UiRect* rect = rectObject.get();
    if (!rect) return;
    const float t = std::clamp(smooth, 0.0f, 1.0f);
    // A smooth of 0.2 gives 0.04 * 2.6 = 0.104, so 100 units of distance shrink to 89.6 in one
    // frame. At 0 the panel stays put, at 1 it jumps to the target.
    const float s = t * t * (3.0f - 2.0f * t);
    if (slides_vertically())
        startingPosition.y = startingPosition.y * (1.0f - s) + anchoredPosition.y * s;
    else
        startingPosition.x = startingPosition.x * (1.0f - s) + anchoredPosition.x * s;
    rect->anchored_position = startingPosition;
}

// Moves only the target; update does the travelling. A height of 1000 gives -1250.
void UI_SlideIn::CloseWindow() { anchoredPosition.y = -1.25f * screen_size().y; }

void register_ui_slide_in(ho::Registry& registry) {
    registry.add<UI_SlideIn>("UI_SlideIn")
        .custom_field(ho::ui_detail::enum_field("slideType", &UI_SlideIn::slideType,
                                                {{SlideType::FromBottom, "FromBottom"},
                                                 {SlideType::FromTop, "FromTop"},
                                                 {SlideType::FromLeft, "FromLeft"},
                                                 {SlideType::FromRight, "FromRight"}}))
        .field("smooth", &UI_SlideIn::smooth)
        .op("OpenWindow", &UI_SlideIn::OpenWindow)
        .op("CloseWindow", &UI_SlideIn::CloseWindow);
}

}  // namespace game
