// The settings' controls: each writes its key when the player moves it and not before, the
// buttons step their values round, and the labels show what the store holds.

#include "shell/settings_panel.h"

#include "platform/core/world.h"
#include "platform/prefs/prefs_service.h"
#include "shell/saved_progress.h"

#include <gtest/gtest.h>

namespace {

class SettingsControls : public ::testing::Test {
protected:
    // The card stays off while its sliders and labels are attached, so a test can store values
    // before open() brings the panel up.
    void SetUp() override {
        game::register_settings_panel(ho::Registry::global());
        ho::Object* card = world.create_object("Card");
        card->set_active(false);
        panel = card->add_component<game::SettingsPanel>();
        for (ho::Ref<ho::Slider>* slider : {&panel->sound, &panel->music, &panel->camera_speed})
            slider->reset(world.create_object("Slider")->add_component<ho::Slider>());
        // The range has to take in both the default speed of 1 and the 1.5 set below.
        panel->camera_speed->min_value = 0.25f;
        panel->camera_speed->max_value = 2.0f;
        for (ho::Ref<ho::Text>* label : {&panel->fullscreen_label, &panel->quality_label, &panel->camera_invert_label})
            label->reset(world.create_object("Label")->add_component<ho::Text>());
    }
    void open() {
        panel->object().set_active(true);
        world.run_frames(2);
    }
    // Asks whether the key exists at all, which a get cannot tell, since it gives a default for an
    // absent key.
    bool stored(const char* key) { return ho::prefs(world).has(key); }

    ho::World world;
    game::SettingsPanel* panel = nullptr;
};

// Filling the sliders and labels on opening must not count as the player moving them, or every
// default would be written to the store.
TEST_F(SettingsControls, UntouchedTheyShowTheDefaultsAndStoreNothing) {
    open();
    EXPECT_EQ(panel->sound->value(), 1.0f);
    EXPECT_EQ(panel->camera_speed->value(), 1.0f);
    EXPECT_EQ(panel->fullscreen_label->text, "OFF");
    EXPECT_EQ(panel->quality_label->text, "HIGH");
    EXPECT_EQ(panel->camera_invert_label->text, "OFF");
    for (const char* key : {"sound", "music", "camera_speed", "fullscreen", "quality", "camera_invert"})
        EXPECT_FALSE(stored(key)) << key;
}

TEST_F(SettingsControls, EachControlWritesItsKey) {
    auto p = game::progress(world);
    // Stored before the panel opens, because the slider takes its position from the store then.
    p.set(game::keys::music, 0.3f);
    open();
    EXPECT_FLOAT_EQ(panel->music->value(), 0.3f) << "the slider opens at the stored volume";
    panel->sound->set_value(0.4f);
    panel->music->set_value(0.9f);
    panel->camera_speed->set_value(1.5f);
    panel->toggle_fullscreen();
    panel->toggle_camera_invert();
    // Gives the panel a frame to pass the changes on before the store is read.
    world.run_frames(1);
    EXPECT_FLOAT_EQ(p.get(game::keys::sound), 0.4f);
    EXPECT_FLOAT_EQ(p.get(game::keys::music), 0.9f);
    EXPECT_FLOAT_EQ(p.get(game::keys::camera_speed), 1.5f);
    EXPECT_EQ(p.get(game::keys::fullscreen), 1);
    EXPECT_EQ(p.get(game::keys::camera_invert), 1);
    EXPECT_EQ(panel->fullscreen_label->text, "ON");
    EXPECT_EQ(panel->camera_invert_label->text, "ON");

    // Quality was untouched and so stood at HIGH; the first press wraps round to LOW, and the
    // fourth wraps again.
    for (const char* shown : {"LOW", "MEDIUM", "HIGH", "LOW"}) {
        panel->next_quality();
        EXPECT_EQ(panel->quality_label->text, shown);
    }
    // The last press left LOW, which is stored as 0.
    EXPECT_EQ(p.get(game::keys::quality), 0);
}

}  // namespace
