// The UI by keys while play is shut: the first key shows the focus on the topmost screen's first
// control, arrows and Tab move it, Return or Space presses, left and right move a focused slider, a
// touch puts the focus away, and in play the keys are play's alone.

#include "ui_test_support.h"

#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

using namespace ho;
using namespace ui_test;

namespace {

// Records which button was pressed, in order. It is a registered component because a button's
// click names its receiver by object, class and operation.
class Presses : public ComponentOf<Presses> {
public:
    std::vector<int> pressed;
    void record(int which) { pressed.push_back(which); }
};

class FocusTest : public UiWorldTest {
protected:
    void SetUp() override {
        Registry::global().add<Presses>("Presses").op("record", &Presses::record);
        register_ui_components(Registry::global());
        UiWorldTest::SetUp();
        input = &world.service<Input>();
        // With play shut the keys go to the UI. The second test opens play again to see them
        // withheld.
        input->set_play_enabled(false);
        // Must come before the buttons, since add_button takes the address of this component's
        // object for each click.
        presses = world.create_object("Presses")->add_component<Presses>();
        // A column of three buttons, 1 2 3 from the top, and a volume slider to the right of 2.
        for (int i = 0; i < 3; ++i) add_button(*canvas_object, "Button " + std::to_string(i + 1), {100.0f, 100.0f + 150.0f * i}, i + 1);
        // Its y of 250 equals that of button 2 (100 + 150), which makes it the neighbour that the
        // right arrow finds from there.
        Object* s = add_box(*canvas_object, "Volume", {500.0f, 250.0f}, {300.0f, 60.0f});
        slider = s->add_component<Slider>();
        slider->set_value(0.5f);
        world.step(1.0 / 60.0);
    }

    void add_button(Object& parent, const std::string& name, vec2 at, int which) {
        Object* o = add_box(parent, name, at, {200.0f, 100.0f});
        o->add_component<Image>();
        auto* b = o->add_component<Button>();
        b->on_click.push_back({Ref<Object>(&presses->object()), "Presses", "record", which});
    }
    // Holds the key for one frame and releases it for another, so pressing the same key twice in a
    // row counts as two presses.
    void press(KeyCode key) {
        input->set_key(InputSource::script, key, true);
        world.step(1.0 / 60.0);
        input->set_key(InputSource::script, key, false);
        world.step(1.0 / 60.0);
    }
    std::string focused() {
        const Object* o = world.service<UiSystem>().focus().focused();
        return o ? o->name() : "none";
    }

    Input* input = nullptr;
    Presses* presses = nullptr;
    Slider* slider = nullptr;
};

TEST_F(FocusTest, KeysMoveTheFocusAndPressWhatItIsOn) {
    EXPECT_EQ(focused(), "none") << "no focus until a key asks for it";
    press(KeyCode::DownArrow);
    EXPECT_EQ(focused(), "Button 1") << "the first key only shows the focus";
    // Each row starts from the focus that the row before left, so the order matters. Up at the top
    // button stays there, and Tab goes down the column, on to the slider and round to the first
    // button.
    const std::pair<KeyCode, const char*> moves[] = {
        {KeyCode::DownArrow, "Button 2"}, {KeyCode::RightArrow, "Volume"}, {KeyCode::LeftArrow, "Volume"},
        {KeyCode::UpArrow, "Button 1"},   {KeyCode::UpArrow, "Button 1"},  {KeyCode::Tab, "Button 2"},
        {KeyCode::Tab, "Button 3"},       {KeyCode::Tab, "Volume"},        {KeyCode::Tab, "Button 1"},
    };
    for (const auto& [key, expected] : moves) {
        press(key);
        EXPECT_EQ(focused(), expected) << "after " << key_code_name(key);
    }
    // The single left press in the table took the value from 0.5 to 0.4.
    EXPECT_FLOAT_EQ(slider->value(), 0.4f) << "left on the focused slider moved it instead of the focus";
    // The table ends on button 1, so Return records 1, Down moves to button 2 and Space records 2.
    press(KeyCode::Return);
    press(KeyCode::DownArrow);
    press(KeyCode::Space);
    EXPECT_EQ(presses->pressed, (std::vector<int>{1, 2}));
}

TEST_F(FocusTest, ATouchPutsTheFocusAwayAndPlayKeepsTheKeys) {
    press(KeyCode::Tab);
    ASSERT_EQ(focused(), "Button 1");
    input->push_touch({900.0f, 600.0f, TouchPhase::down});
    world.step(1.0 / 60.0);
    EXPECT_EQ(focused(), "none");

    input->set_play_enabled(true);
    press(KeyCode::Tab);
    press(KeyCode::Return);
    EXPECT_EQ(focused(), "none");
    EXPECT_TRUE(presses->pressed.empty()) << "in play, Return and the arrows are the squirrel's";
}

TEST_F(FocusTest, TheFocusStaysOnTheTopmostScreen) {
    Object* dialog = world.create_object("Dialog");
    // The dialog gets a canvas of its own, and its higher sort_order puts it above the column of
    // buttons from SetUp.
    dialog->add_component<Canvas>()->sort_order = 5;
    add_button(*dialog, "Close", {540.0f, 500.0f}, 9);
    world.step(1.0 / 60.0);
    // The first Tab shows the focus on Close. The second Tab and Up find no other control on this
    // screen and stay, so Return records 9, a number that no button of the column uses.
    for (KeyCode key : {KeyCode::Tab, KeyCode::Tab, KeyCode::UpArrow, KeyCode::Return}) press(key);
    EXPECT_EQ(focused(), "Close");
    EXPECT_EQ(presses->pressed, (std::vector<int>{9}));
}

}  // namespace
