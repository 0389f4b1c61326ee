// The typed text and the sliding panels, on real UI objects and a mixer that only advances when
// told to, so every typing sound played is still counted as a voice.

#include "shell/text_typer.h"
#include "shell/ui_slide_in.h"

#include "platform/audio/audio_components.h"
#include "platform/core/world.h"
#include "platform/ui/ui_rect.h"

#include <gtest/gtest.h>

namespace {

// Wires a label, its typer and a speaker before the label is shown. Counting voices counts
// letters, because the mixer's clock does not move by itself and so no sound ends.
class TypedText : public ::testing::Test {
protected:
    void SetUp() override {
        game::register_text_typer(ho::Registry::global());
        mixer.use_clock_by_hand();
        // Long enough never to end while the test runs: each letter's sound stays a voice.
        mixer.clips().add(ho::AudioClip::create("tap", 1, ho::Mixer::preferred_rate, std::vector<float>(48000, 0.1f)));
        speaker = world.create_object("Speaker")->add_component<ho::AudioSource>();
        // A sound started by the speaker itself would add a voice to the count.
        speaker->play_on_awake = false;
        label_object = world.create_object("Label");
        label_object->set_active(false);
        label = label_object->add_component<ho::Text>();
        typer = label_object->add_component<game::text_typer>();
        typer->audio_source.reset(speaker);
        typer->type_sound = "tap";
        typer->letterPause = 0.125f;
    }
    // The words go on the label before it is switched on, since the typer takes them from there
    // and types them back letter by letter.
    void show(const std::string& words) {
        label->text = words;
        label_object->set_active(true);
    }
    // Frames of 1/64 s, so the pause is exactly eight of them.
    void frames(int n) { world.run_frames(n, 1.0 / 64.0); }

    ho::World world;
    // Taken from world, so world has to be declared above it.
    ho::Mixer& mixer = world.service<ho::Mixer>();
    ho::AudioSource* speaker = nullptr;
    ho::Object* label_object = nullptr;
    ho::Text* label = nullptr;
    game::text_typer* typer = nullptr;
};

// A letter takes one frame and the pause: nine frames.
TEST_F(TypedText, EachLetterComesAFramePlusThePauseAfterTheLastWithItsSound) {
    show("a b c");
    frames(1);
    EXPECT_EQ(label->text, "a") << "the first letter on the first frame";
    EXPECT_EQ(mixer.playing_count(), 1);
    // The five characters arrive in frames 1, 10, 19, 28 and 37. This runs up to frame 36, one
    // short of the last.
    frames(4 * 9 - 1);
    EXPECT_EQ(label->text, "a b ") << "the last letter (n - 1) x (frame + pause) after the first";
    frames(1);
    EXPECT_EQ(label->text, "a b c");
    EXPECT_EQ(mixer.playing_count(), 5) << "a sound for every character, the spaces too";
    frames(60);
    EXPECT_EQ(mixer.playing_count(), 5);
}

TEST_F(TypedText, APausedGameHoldsTheTypingAndShowingItAgainDoesNotRetype) {
    show("abc");
    // The b is due in frame 10 and the c nine frames later. The 100 frames at scale zero count for
    // nothing, so nine are still needed after them.
    frames(10);
    EXPECT_EQ(label->text, "ab");
    world.set_time_scale(0.0f);
    frames(100);
    EXPECT_EQ(label->text, "ab");
    world.set_time_scale(1.0f);
    frames(9);
    EXPECT_EQ(label->text, "abc");

    label_object->set_active(false);
    label_object->set_active(true);
    frames(30);
    EXPECT_EQ(label->text, "abc");
    // Typing again would have added voices to the three already counted.
    EXPECT_EQ(mixer.playing_count(), 3);
}

TEST_F(TypedText, AnEmptyTextStaysEmptyAndSilent) {
    show("");
    frames(20);
    EXPECT_EQ(label->text, "");
    EXPECT_EQ(mixer.playing_count(), 0);
}

// A panel resting at (40, 0) on a canvas, hidden until show() so that the slide type is set before
// the slide begins.
class SlidingPanel : public ::testing::Test {
protected:
    void SetUp() override {
        game::register_ui_slide_in(ho::Registry::global());
        ho::Object* canvas = world.create_object("Canvas");
        canvas->add_component<ho::Canvas>();
        panel = world.create_object("Panel", canvas);
        panel->set_active(false);
        rect = panel->add_component<ho::UiRect>();
        rect->anchored_position = {40.0f, 0.0f};
        slide = panel->add_component<game::UI_SlideIn>();
        slide->smooth = 0.3f;
    }
    void show(game::SlideType type) {
        slide->slideType = type;
        panel->set_active(true);
    }
    ho::vec2 at() const { return rect->anchored_position; }
    void frames(int n) { world.run_frames(n); }

    ho::World world;
    ho::Object* panel = nullptr;
    ho::UiRect* rect = nullptr;
    game::UI_SlideIn* slide = nullptr;
};

// Our UI's y grows downward: "from the top" starts a screen height above the rest line.
TEST_F(SlidingPanel, EachEdgeStartsAScreenAwayAndEasesIn) {
    struct Case {
        game::SlideType type;
        ho::vec2 start;
    };
    // Vertically the start is 720 from rest. Sideways it is 1320 either side of zero, not of the
    // rest position at 40: 1360 away on the left, 1280 on the right.
    const Case cases[] = {{game::SlideType::FromTop, {40.0f, -720.0f}},
                          {game::SlideType::FromBottom, {40.0f, 720.0f}},
                          {game::SlideType::FromLeft, {-1320.0f, 0.0f}},
                          {game::SlideType::FromRight, {1320.0f, 0.0f}}};
    // 0.09 * 2.4 = 0.216, the share of the gap closed in the first frame: a panel from the top
    // goes from -720 to -564.48.
    const float s = 0.3f * 0.3f * (3.0f - 2.0f * 0.3f);  // the smooth-step of 0.3
    for (const auto& c : cases) {
        show(c.type);
        EXPECT_NEAR(at().x, c.start.x, 1e-3f);
        EXPECT_NEAR(at().y, c.start.y, 1e-3f);
        frames(1);
        const ho::vec2 rest{40.0f, 0.0f};
        const ho::vec2 expected = c.start + (rest - c.start) * s;
        EXPECT_NEAR(at().x, expected.x, 1e-3f);
        EXPECT_NEAR(at().y, expected.y, 1e-3f);
        // The panel has to settle before it is hidden, because a vertical slide measures its next
        // start from where the panel stands.
        frames(300);
        EXPECT_NEAR(at().x, 40.0f, 1e-2f);
        EXPECT_NEAR(at().y, 0.0f, 1e-2f);
        panel->set_active(false);
    }
}

TEST_F(SlidingPanel, ShownAgainMidSlideItStartsFromWhereItStopped) {
    show(game::SlideType::FromTop);
    frames(3);
    const float stopped = at().y;
    panel->set_active(false);
    panel->set_active(true);
    // The screen height is taken from where the panel stands, not from its original rest line:
    // stopped at -300, it would start again at -1020.
    EXPECT_NEAR(at().y, stopped - 720.0f, 1e-3f);
}

TEST_F(SlidingPanel, ClosingSendsAVerticalPanelUpAndLeavesASidewaysOne) {
    show(game::SlideType::FromBottom);
    frames(300);
    slide->CloseWindow();
    frames(300);
    // That is -900, a quarter more than a screen height above the original line, and upwards even
    // though this panel came from the bottom.
    EXPECT_NEAR(at().y, -1.25f * 720.0f, 1e-1f);
    // Shown again, it comes in towards the raised rest line.
    panel->set_active(false);
    panel->set_active(true);
    frames(300);
    EXPECT_NEAR(at().y, -900.0f, 1e-1f);
}

TEST_F(SlidingPanel, ClosingLeavesASidewaysPanelWhereItIs) {
    show(game::SlideType::FromLeft);
    frames(300);
    slide->CloseWindow();
    frames(300);
    // Closing moves neither axis here; x only has to be back at rest after easing, while y must be
    // exactly what it was.
    EXPECT_NEAR(at().x, 40.0f, 1e-2f);
    EXPECT_EQ(at().y, 0.0f);
}

TEST_F(SlidingPanel, WithoutSmoothingItStaysWhereItStarted) {
    // The smooth-step of 0 is 0, so no frame closes any of the gap and the panel stays exactly at
    // its start.
    slide->smooth = 0.0f;
    show(game::SlideType::FromRight);
    frames(100);
    EXPECT_EQ(at(), ho::vec2(1320.0f, 0.0f));
}

}  // namespace
