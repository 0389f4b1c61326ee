/*
 * Keeps the settings controls and the preference store in step. start places the sliders from the
 * stored values and remembers what they show, and update writes a slider's key only when its value
 * differs from that memory. The buttons write their key at once from the current setting. Labels
 * are filled from the store again every frame, so they also follow changes made elsewhere.
 */
#include "shell/settings_panel.h"

#include "platform/core/world.h"
#include "shell/game_settings.h"
#include "shell/saved_progress.h"

namespace game {
namespace {

void set_text(const ho::Ref<ho::Text>& label, const char* text) {
    if (ho::Text* t = label.get()) t->text = text;
}

// Puts the slider at `value` and gives back what it shows, so a later move is told from it.
float place(const ho::Ref<ho::Slider>& ref, float value) {
    ho::Slider* slider = ref.get();
    // Without a slider the value comes back unchanged; carry_sliders checks for the slider itself,
    // so it is then never compared.
    if (!slider) return value;
    slider->set_value(value);
    return slider->value();
}

}  // namespace

// Each shown value must be recorded before the first update. A slider placed at 0.4 against the
// initial shown_sound_ of 1 would otherwise count as a move and be written.
void SettingsPanel::start() {
    const GameSettings settings = read_game_settings(world());
    shown_sound_ = place(sound, settings.sound);
    shown_camera_speed_ = place(camera_speed, settings.camera_speed);
    shown_music_ = place(music, progress(world()).get(keys::music));
    show_values();
}

void SettingsPanel::update() {
    carry_sliders();
    show_values();
}

void SettingsPanel::carry_sliders() {
    auto p = progress(world());
    if (const ho::Slider* s = sound.get(); s && s->value() != shown_sound_) p.set(keys::sound, shown_sound_ = s->value());
    if (const ho::Slider* s = music.get(); s && s->value() != shown_music_) p.set(keys::music, shown_music_ = s->value());
    if (const ho::Slider* s = camera_speed.get(); s && s->value() != shown_camera_speed_)
        p.set(keys::camera_speed, shown_camera_speed_ = s->value());
}

void SettingsPanel::show_values() {
    const GameSettings settings = read_game_settings(world());
    set_text(fullscreen_label, settings.fullscreen ? "ON" : "OFF");
    set_text(quality_label, quality_name(settings.quality));
    set_text(camera_invert_label, settings.camera_invert ? "ON" : "OFF");
}

void SettingsPanel::toggle_fullscreen() {
    // Flips the setting as read_game_settings reports it, not the raw key, so the result agrees
    // with the label.
    progress(world()).set(keys::fullscreen, read_game_settings(world()).fullscreen ? 0 : 1);
    show_values();
}

void SettingsPanel::next_quality() {
    // Steps 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0.
    const int next = (static_cast<int>(read_game_settings(world()).quality) + 1) % 3;
    progress(world()).set(keys::quality, next);
    show_values();
}

void SettingsPanel::toggle_camera_invert() {
    progress(world()).set(keys::camera_invert, read_game_settings(world()).camera_invert ? 0 : 1);
    show_values();
}

void register_settings_panel(ho::Registry& registry) {
    registry.add<SettingsPanel>("SettingsPanel")
        .field("sound", &SettingsPanel::sound)
        .field("music", &SettingsPanel::music)
        .field("camera_speed", &SettingsPanel::camera_speed)
        .field("fullscreen_label", &SettingsPanel::fullscreen_label)
        .field("quality_label", &SettingsPanel::quality_label)
        .field("camera_invert_label", &SettingsPanel::camera_invert_label)
        .op("toggle_fullscreen", &SettingsPanel::toggle_fullscreen)
        .op("next_quality", &SettingsPanel::next_quality)
        .op("toggle_camera_invert", &SettingsPanel::toggle_camera_invert);
}

}  // namespace game
