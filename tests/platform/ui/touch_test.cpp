// Touches on buttons and sliders, through the world's frame as the game gets them: a touch that goes
// down and up inside a clickable button clicks it once; what is drawn on top takes the touch.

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

// Drives buttons and sliders by pushing touches into Input and stepping the world, then reads what
// reached this counter through the registry's named operations. The fixture registers those
// operations, builds the canvas and creates one counter that the test buttons share, so a test
// tells buttons apart by the number each passes. The helper that sends a touch also runs a frame,
// which means a tap takes two frames. Counts carry on within a test unless it resets them.
class ClickCounter : public ComponentOf<ClickCounter> {
public:
    int clicks = 0;
    int last = 0;
    void count() { ++clicks; }
    void record(int which) { last = which, ++clicks; }
};

class TouchTest : public UiWorldTest {
protected:
    void SetUp() override {
        // Bindings made by add_button name the class and operation as strings, so both are
        // registered before any button can be clicked.
        Registry::global().add<ClickCounter>("ClickCounter").op("count", &ClickCounter::count).op("record", &ClickCounter::record);
        register_ui_components(Registry::global());
        UiWorldTest::SetUp();
        input = &world.service<Input>();
        // Made after the base SetUp, which creates the scene that objects are added to. It sits
        // outside the canvas, so it takes no part in hit testing.
        counter = world.create_object("Counter")->add_component<ClickCounter>();
    }

    // A 200 × 100 button at `at` that records `which` when clicked.
    Button* add_button(Object& parent, const std::string& name, vec2 at, int which = 1) {
        // The box is pinned to the parent's top left, so `at` is in canvas pixels when the parent
        // fills the canvas.
        Object* o = add_box(parent, name, at, {200.0f, 100.0f});
        o->add_component<Image>();
        auto* b = o->add_component<Button>();
        // The last member is the argument handed to record, which is how `last` shows which button
        // was hit.
        b->on_click.push_back({Ref<Object>(&counter->object()), "ClickCounter", "record", which});
        return b;
    }

    // Steps once per touch, so the effect can be checked right after the call. Tests that need two
    // touches in one frame push them to input directly.
    void touch(float x, float y, TouchPhase phase, int finger = 0) {
        input->push_touch({x, y, phase, finger});
        world.step(1.0 / 60.0);
    }
    // Down and up may be at different points, but there is no move between them.
    void tap(vec2 down, vec2 up, int finger = 0) {
        touch(down.x, down.y, TouchPhase::down, finger);
        touch(up.x, up.y, TouchPhase::up, finger);
    }

    Input* input = nullptr;
    ClickCounter* counter = nullptr;
};

TEST_F(TouchTest, OnlyADownAndUpInsideAClickableButtonClicksIt) {
    struct Case {
        const char* name;
        vec2 down, up;
        std::function<void(Button&)> setup;
        int clicks;
    };
    // The button covers 100..300 by 100..200. The edge case goes down on its top left corner and
    // up on its bottom right one, so both borders count as inside.
    const Case cases[] = {
        {"down_and_up_inside", {150.0f, 150.0f}, {160.0f, 170.0f}, nullptr, 1},
        {"on_the_edge", {100.0f, 100.0f}, {300.0f, 200.0f}, nullptr, 1},
        {"down_outside", {50.0f, 150.0f}, {150.0f, 150.0f}, nullptr, 0},
        {"slid_off_before_up", {150.0f, 150.0f}, {350.0f, 150.0f}, nullptr, 0},
        {"not_interactable", {150.0f, 150.0f}, {150.0f, 150.0f}, [](Button& b) { b.interactable = false; }, 0},
        {"object_hidden", {150.0f, 150.0f}, {150.0f, 150.0f}, [](Button& b) { b.object().set_active(false); }, 0},
        {"button_disabled", {150.0f, 150.0f}, {150.0f, 150.0f}, [](Button& b) { b.set_enabled(false); }, 0},
        {"parent_hidden", {150.0f, 150.0f}, {150.0f, 150.0f}, [](Button& b) { b.object().parent()->set_active(false); }, 0},
        {"hidden_while_held", {150.0f, 150.0f}, {150.0f, 150.0f}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel has no UiRect and so takes the canvas's rectangle, which leaves the button at
        // (100, 100). It also gives the parent_hidden case a parent to hide without hiding the
        // canvas.
        Object* panel = canvas_object->create_child(std::string("Panel ") + c.name);
        Button* b = add_button(*panel, "Button", {100.0f, 100.0f});
        if (c.setup) c.setup(*b);
        counter->clicks = 0;
        touch(c.down.x, c.down.y, TouchPhase::down);
        // Has to happen between the two touches, so it can't be done by the case's setup, which
        // runs before the down.
        if (std::string_view(c.name) == "hidden_while_held") b->object().set_active(false);
        touch(c.up.x, c.up.y, TouchPhase::up);
        EXPECT_EQ(counter->clicks, c.clicks);
        // Removes this case's button before the next one is put in the same place, where the two
        // would compete for the touch.
        world.destroy(panel);
        world.step(1.0 / 60.0);
    }
}

TEST_F(TouchTest, PressedWhileTheFingerIsOnTheButtonAndOneClickPerTap) {
    Button* b = add_button(*canvas_object, "Button", {100.0f, 100.0f});
    touch(150.0f, 150.0f, TouchPhase::down);
    EXPECT_TRUE(b->pressed());
    // White is the tint that leaves the picture's colour unchanged.
    EXPECT_NE(b->tint(), vec4(1.0f)) << "a pressed button looks pressed";
    // x = 400 is past the button's right edge at 300. The press is let go but the finger still
    // belongs to the button, so sliding back presses it again.
    touch(400.0f, 150.0f, TouchPhase::move);
    EXPECT_FALSE(b->pressed()) << "slid off";
    touch(150.0f, 150.0f, TouchPhase::move);
    EXPECT_TRUE(b->pressed()) << "slid back on";
    EXPECT_EQ(counter->clicks, 0) << "nothing happens before the finger lifts";
    touch(150.0f, 150.0f, TouchPhase::up);
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(counter->clicks, 1);
    // Frames without touches, and an up with no down before it, click nothing more.
    world.run_frames(3);
    touch(150.0f, 150.0f, TouchPhase::up);
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(TouchTest, TwoFingersOnTwoButtonsEachClickTheirOwn) {
    add_button(*canvas_object, "Left", {100.0f, 100.0f}, 1);
    add_button(*canvas_object, "Right", {700.0f, 100.0f}, 2);
    // Both downs are queued before a single step, so two presses in the same frame are covered as
    // well.
    input->push_touch({150.0f, 150.0f, TouchPhase::down, 1});
    input->push_touch({750.0f, 150.0f, TouchPhase::down, 2});
    world.step(1.0 / 60.0);
    touch(750.0f, 150.0f, TouchPhase::up, 2);
    EXPECT_EQ(counter->last, 2);
    // Finger 1 lifts over the right button: it went down on the left one, so nothing clicks.
    touch(750.0f, 150.0f, TouchPhase::up, 1);
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(TouchTest, WhatIsDrawnOnTopTakesTheTouch) {
    // Later siblings are drawn over earlier ones: the second button covers the first where they overlap.
    add_button(*canvas_object, "Under", {100.0f, 100.0f}, 1);
    Button* over = add_button(*canvas_object, "Over", {200.0f, 150.0f}, 2);
    // The first button covers 100..300 by 100..200 and the second 200..400 by 150..250, so this
    // point lies in both.
    tap({250.0f, 170.0f}, {250.0f, 170.0f});
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_EQ(counter->last, 2);
    tap({120.0f, 120.0f}, {120.0f, 120.0f});
    EXPECT_EQ(counter->last, 1) << "outside the overlap the lower button is pressed";

    // Swapping them in the hierarchy swaps which is on top.
    over->object().set_parent(nullptr);
    over->object().set_parent(canvas_object);
    Object* under = canvas_object->find("Under");
    under->set_parent(nullptr);
    under->set_parent(canvas_object);
    tap({250.0f, 170.0f}, {250.0f, 170.0f});
    EXPECT_EQ(counter->last, 1);

    // A picture over both takes touches from them; a hidden one does not.
    Object* cover = add_box(*canvas_object, "Cover", {0.0f, 0.0f}, {1280.0f, 720.0f});
    // Half transparent and without a Button, yet it still takes the touch: neither see-through
    // colour nor a missing handler lets it pass to the buttons below.
    cover->add_component<Image>()->color = {0.0f, 0.0f, 0.0f, 0.5f};
    counter->clicks = 0;
    tap({250.0f, 170.0f}, {250.0f, 170.0f});
    EXPECT_EQ(counter->clicks, 0);
    // Asks the system directly, without a touch: true here because of the cover, though no button
    // would react.
    EXPECT_TRUE(world.service<UiSystem>().takes_touch({250.0f, 170.0f}));
    cover->set_active(false);
    tap({250.0f, 170.0f}, {250.0f, 170.0f});
    EXPECT_EQ(counter->clicks, 1);
    // With the cover hidden this point is outside both buttons, and the canvas itself has no
    // picture to catch it.
    EXPECT_FALSE(world.service<UiSystem>().takes_touch({1000.0f, 600.0f})) << "empty canvas lets touches through";
}

TEST_F(TouchTest, AButtonsOwnPictureAndChildrenPassTheTouchToIt) {
    Button* b = add_button(*canvas_object, "Button", {100.0f, 100.0f});
    // The icon spans 150..250 by 125..175, so the tap at (180, 140) lands on its picture first.
    // Unlike the cover that is a sibling, a child without a Button hands the touch up to its
    // parent's.
    Object* icon = add_box(b->object(), "Icon", {50.0f, 25.0f}, {100.0f, 50.0f});
    icon->add_component<Image>();
    tap({180.0f, 140.0f}, {180.0f, 140.0f});
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(TouchTest, HigherSortOrderCanvasIsOnTop) {
    Object* top_object = world.create_object("Top Canvas");
    // The other canvas keeps its default order. Its button is added last, so creation order alone
    // would not put Top in front.
    top_object->add_component<Canvas>()->sort_order = 1;
    add_button(*top_object, "Top", {100.0f, 100.0f}, 2);
    add_button(*canvas_object, "Bottom", {100.0f, 100.0f}, 1);
    tap({150.0f, 150.0f}, {150.0f, 150.0f});
    EXPECT_EQ(counter->last, 2);
}

TEST_F(TouchTest, SliderFollowsTheFingerAndMovesItsFillAndHandle) {
    Object* track = add_box(*canvas_object, "Volume", {100.0f, 100.0f}, {400.0f, 40.0f});
    auto* slider = track->add_component<Slider>();
    slider->min_value = 0.0f;
    slider->max_value = 10.0f;
    Object* fill = add_box(*track, "Fill", {0.0f, 0.0f}, {400.0f, 40.0f});
    // The slider reaches its fill and handle through references, not by child name, so they are
    // set before the first touch.
    slider->fill.reset(fill->add_component<Image>());
    Object* knob = add_box(*track, "Knob", {0.0f, 0.0f}, {40.0f, 40.0f});
    slider->handle.reset(knob);

    touch(200.0f, 120.0f, TouchPhase::down);
    // The track runs from x = 100 to 500: (200 - 100) / 400 = 0.25, and a quarter of the 0..10
    // range is 2.5.
    EXPECT_NEAR(slider->value(), 2.5f, 1e-3f);
    EXPECT_NEAR(slider->fill->fill_amount(), 0.25f, 1e-3f);
    // The handle is moved through its anchors, as a fraction of the track, and not by a pixel
    // position.
    EXPECT_NEAR(knob->get_component<UiRect>()->anchor_min.x, 0.25f, 1e-3f);
    // The share would be (900 - 100) / 400 = 2 and is held at 1. y = 300 is below the track, but a
    // held slider follows only x.
    touch(900.0f, 300.0f, TouchPhase::move);  // dragged past the end, and off the track
    EXPECT_NEAR(slider->value(), 10.0f, 1e-3f);
    // The position of the up still counts: the value drops to 0 in the same frame that ends the
    // drag.
    touch(0.0f, 300.0f, TouchPhase::up);
    EXPECT_NEAR(slider->value(), 0.0f, 1e-3f);
    touch(400.0f, 300.0f, TouchPhase::move);
    EXPECT_NEAR(slider->value(), 0.0f, 1e-3f) << "after the finger lifted, it moves nothing";

    slider->interactable = false;
    // x = 300 would give 5, so a value that stays at 0 shows the touch was ignored.
    touch(300.0f, 120.0f, TouchPhase::down);
    EXPECT_NEAR(slider->value(), 0.0f, 1e-3f);
}

}  // namespace
