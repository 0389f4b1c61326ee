#pragma once
// Slides a UI panel into place from beyond one edge of the screen each time the panel is shown;
// CloseWindow sends a panel that came in from the top or bottom away upwards.
//
// Our UI's y grows downward, so "from the top" starts a screen height above the rest position
// (y − H) and "from the bottom" a screen height below it; closing raises the rest line to 1.25
// screen heights above the top edge. Each frame the sliding coordinate covers a smooth-step share
// (3t² − 2t³ of `smooth`) of what is left, so the glide eases out and depends on the frame rate.

#include "platform/core/registry.h"
#include "platform/ui/ui_rect.h"

namespace game {

enum class SlideType { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };

class UI_SlideIn : public ho::ComponentOf<UI_SlideIn> {
public:
    SlideType slideType = SlideType::FromBottom;
    ho::Ref<ho::UiRect> rectObject;
    ho::vec2 anchoredPosition{0.0f};
    ho::vec2 startingPosition{0.0f};
    float smooth = 0.0f;
    ho::vec2 tempPosition{0.0f};

    void awake() override;
    void on_enable() override;
    void update() override;

    void OpenWindow();
    void CloseWindow();

private:
    // The screen's size in the canvas's own units, which the rectangle's position is measured in.
    ho::vec2 screen_size() const;
    bool slides_vertically() const { return slideType == SlideType::FromBottom || slideType == SlideType::FromTop; }
};

void register_ui_slide_in(ho::Registry& registry);

}  // namespace game
