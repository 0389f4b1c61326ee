#pragma once
// The player's settings as controls: the effects' and (optionally) the music's volume, the camera's
// speed on sliders; fullscreen, the picture's quality and the inverted camera on buttons that step
// them, each showing its value on a label. The menu's settings screen and the level's pause card
// carry one each. A control writes its key the moment it changes and never before, so a player who
// touches nothing leaves the store as it was.

#include "platform/core/registry.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace game {

class SettingsPanel : public ho::ComponentOf<SettingsPanel> {
public:
    ho::Ref<ho::Slider> sound;
    ho::Ref<ho::Slider> music;  // the pause card's; the menu's music slider is Menu_Code's
    ho::Ref<ho::Slider> camera_speed;
    ho::Ref<ho::Text> fullscreen_label;
    ho::Ref<ho::Text> quality_label;
    ho::Ref<ho::Text> camera_invert_label;

    void start() override;
    void update() override;

    void toggle_fullscreen();
    void next_quality();
    void toggle_camera_invert();

private:
    void show_values();
    void carry_sliders();

    float shown_sound_ = 1.0f;
    float shown_music_ = 0.0f;
    float shown_camera_speed_ = 1.0f;
};

void register_settings_panel(ho::Registry& registry);

}  // namespace game
