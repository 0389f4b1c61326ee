// The game window on SDL's offscreen driver: what SDL reports reaches the app's callback and the
// controls, and the Renderer draws the world into it, presents, and reads the frame back the right
// way up when a screenshot is asked for.

#include "render_test_support.h"

#include "platform/input/input.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/window.h"

#include <vector>

using namespace ho;
using namespace render_test;

namespace {

class WindowTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        WindowOptions options;
        options.width = 320;
        options.height = 180;
        options.hidden = true;
        options.video_driver = "offscreen";
        options.msaa_samples = 0;
        window = Window::create(options);
        ASSERT_TRUE(window) << ::testing::PrintToString(log.texts());
        window->set_event_callback([this](WindowEvent e) { events.push_back(e); });
        // Whatever the driver said about the new window is not what the tests send.
        window->poll_events(&input());
        events.clear();
    }
    void TearDown() override {
        window.reset();
        RenderTest::TearDown();
    }

    Input& input() { return world.service<Input>(); }

    SDL_Event window_event(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(id);
        e.window.windowID = SDL_GetWindowID(window->sdl_window());
        return e;
    }
    static SDL_Event plain(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }
    void push_and_poll(SDL_Event e) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        window->poll_events(&input());
    }

    std::unique_ptr<Window> window;
    std::vector<WindowEvent> events;
};

TEST_F(WindowTest, WindowAndAppEventsReachTheCallbackThroughTheQueue) {
    struct Case {
        const char* name;
        SDL_Event event;
        WindowEvent expected;
        std::optional<bool> pauses;
    };
    const Case cases[] = {
        {"focus lost", window_event(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent::focus_lost, std::nullopt},
        {"focus gained", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent::focus_gained, std::nullopt},
        {"minimised", window_event(SDL_WINDOWEVENT_MINIMIZED), WindowEvent::minimized, true},
        {"restored", window_event(SDL_WINDOWEVENT_RESTORED), WindowEvent::restored, false},
        {"to the background", plain(SDL_APP_WILLENTERBACKGROUND), WindowEvent::entered_background, true},
        {"back to the foreground", plain(SDL_APP_DIDENTERFOREGROUND), WindowEvent::entered_foreground, false},
        {"quit", plain(SDL_QUIT), WindowEvent::quit, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        push_and_poll(c.event);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], c.expected) << to_string(events[0]);
        EXPECT_EQ(application_pause_for(events[0]), c.pauses);
    }
    EXPECT_TRUE(window->quit_requested());
}

TEST_F(WindowTest, StateFollowsTheEventsAndOtherWindowsAreIgnored) {
    push_and_poll(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(window->focused());
    push_and_poll(window_event(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(window->minimized());
    push_and_poll(window_event(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_EQ(std::count(events.begin(), events.end(), WindowEvent::minimized), 1) << "minimised once, told once";
    SDL_Event elsewhere = window_event(SDL_WINDOWEVENT_RESTORED);
    elsewhere.window.windowID += 100;
    push_and_poll(elsewhere);
    EXPECT_TRUE(window->minimized()) << "another window's restore is not ours";
    push_and_poll(window_event(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(window->minimized());
    EXPECT_FALSE(window->quit_requested());
}

TEST_F(WindowTest, LosingFocusLetsGoOfHeldKeysAndSticks) {
    SDL_Event w{};
    w.type = SDL_KEYDOWN;
    w.key.keysym.scancode = SDL_SCANCODE_W;
    push_and_poll(w);
    SDL_Event pushed{};
    pushed.type = SDL_CONTROLLERAXISMOTION;
    pushed.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    pushed.caxis.value = 32767;
    push_and_poll(pushed);
    input().begin_frame();
    ASSERT_EQ(input().axis("Vertical"), 1.0f);
    ASSERT_EQ(input().axis("Horizontal"), 1.0f);
    ASSERT_TRUE(input().key(KeyCode::W));
    // The key comes up while another window has the keyboard: SDL never tells us.
    push_and_poll(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    input().begin_frame();
    EXPECT_EQ(input().axis("Vertical"), 0.0f);
    EXPECT_EQ(input().axis("Horizontal"), 0.0f);
    EXPECT_FALSE(input().key(KeyCode::W));
}

TEST_F(WindowTest, ResizingUpdatesTheSizeAndWhereTouchesLand) {
    SDL_SetWindowSize(window->sdl_window(), 400, 200);
    window->poll_events(&input());
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->height(), 200);
    EXPECT_NE(std::find(events.begin(), events.end(), WindowEvent::resized), events.end());
    // 400 × 200 is wider than the canvas: its left edge sits in from the window's.
    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    touch.tfinger.x = 0.0f;
    touch.tfinger.y = 0.0f;
    push_and_poll(touch);
    input().begin_frame();
    ASSERT_EQ(input().touches().size(), 1u);
    EXPECT_LT(input().touches()[0].x, -50.0f);
    EXPECT_NEAR(input().touches()[0].y, 0.0f, 1e-3f);
}

TEST_F(WindowTest, RendererDrawsIntoTheWindowAndReadsTheFrameBackUpright) {
    add_box("Red box", {0.0f, 0.5f, 0.0f}, {0.85f, 0.12f, 0.1f, 1.0f});
    Renderer& renderer = world.service<Renderer>();
    ASSERT_TRUE(renderer.attach(window.get()));
    renderer.request_screenshot(png_path("window"));
    world.step(1.0 / 60.0);
    EXPECT_FALSE(renderer.screenshot_pending());
    EXPECT_EQ(renderer.stats().camera, camera);
    EXPECT_EQ(renderer.stats().drawn, 2);
    EXPECT_TRUE(renderer.stats().shadow_pass);
    EXPECT_EQ(renderer.stats().uploaded_bytes, 0u) << "all uploaded ahead, in steps";
    auto image = load_png(png_path("window"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(image->height, 180);
    Region box = find(*image, reddish);
    EXPECT_GT(box.count, 200);
    EXPECT_NEAR(box.mean_x, 0.5f, 0.06f);
    EXPECT_NEAR(box.mean_y, 0.5f, 0.12f);
    EXPECT_TRUE(greenish(mean_color(*image, 0.0f, 0.9f, 1.0f, 1.0f))) << "ground at the bottom";
}

// The window's picture is drawn into a multisampled target of the renderer's own, under a
// software rasteriser a band of rows at a time, and copied in: what shows is what a screenshot of
// the same world shows, smooth edges and all.
TEST_F(WindowTest, TheWindowShowsWhatAScreenshotShows) {
    add_box("Red box", {0.0f, 0.5f, 0.0f}, {0.85f, 0.12f, 0.1f, 1.0f});
    add_box("Blue box", {1.5f, 0.8f, -1.0f}, {0.12f, 0.22f, 0.9f, 1.0f}, {0.6f, 1.6f, 0.6f});
    // Bands of a few rows: many of them, the last overlapping the one before.
    world.service<RenderSettings>().quality.software_band_bytes = 70u << 10;
    Renderer& renderer = world.service<Renderer>();
    ASSERT_TRUE(renderer.attach(window.get()));
    renderer.request_screenshot(png_path("window"));
    world.step(1.0 / 60.0);
    auto shown = load_png(png_path("window"));
    ASSERT_TRUE(shown);
    std::string error;
    auto captured = capture_world(world, 320, 180, &error);
    ASSERT_TRUE(captured) << error;
    int differing = 0;
    for (std::size_t i = 0; i < shown->rgba.size() && i < captured->rgba.size(); i += 4)
        for (std::size_t k = 0; k < 3; ++k)
            if (std::abs(int(shown->rgba[i + k]) - int(captured->rgba[i + k])) > 2) {
                ++differing;
                break;
            }
    EXPECT_LT(differing, 10);
    if (differing >= 10) write_png(*captured, png_path("captured"), &error);
    EXPECT_GT(find(*shown, reddish).count, 200);
    EXPECT_GT(find(*shown, bluish).count, 50);
}

TEST_F(WindowTest, NothingIsDrawnWhileMinimisedOrPaused) {
    Renderer& renderer = world.service<Renderer>();
    ASSERT_TRUE(renderer.attach(window.get()));
    push_and_poll(window_event(SDL_WINDOWEVENT_MINIMIZED));
    renderer.request_screenshot(png_path("minimised"));
    world.step(1.0 / 60.0);
    EXPECT_TRUE(renderer.screenshot_pending());
    push_and_poll(window_event(SDL_WINDOWEVENT_RESTORED));
    renderer.set_paused(true);
    world.step(1.0 / 60.0);
    EXPECT_TRUE(renderer.screenshot_pending());
    renderer.set_paused(false);
    world.step(1.0 / 60.0);
    EXPECT_FALSE(renderer.screenshot_pending());
    EXPECT_TRUE(std::filesystem::exists(png_path("minimised")));
}

TEST_F(WindowTest, AScreenshotAskedForButNeverDrawnIsTakenAtQuit) {
    Renderer& renderer = world.service<Renderer>();
    ASSERT_TRUE(renderer.attach(window.get()));
    push_and_poll(window_event(SDL_WINDOWEVENT_MINIMIZED));
    renderer.request_screenshot(png_path("at_quit"));
    world.step(1.0 / 60.0);
    world.quit();
    EXPECT_TRUE(std::filesystem::exists(png_path("at_quit")));
}

TEST_F(WindowTest, WindowClosedBeforeTheRendererLeavesItHarmless) {
    Renderer& renderer = world.service<Renderer>();
    ASSERT_TRUE(renderer.attach(window.get()));
    world.step(1.0 / 60.0);
    window.reset();
    EXPECT_EQ(renderer.window(), nullptr);
    world.step(1.0 / 60.0);
    EXPECT_FALSE(renderer.capture(png_path("gone")));
    EXPECT_TRUE(log.contains("no window to draw in"));
}

// The renderer paces the frame when it presents; an app loop that waits too must not make the
// capped frame twice as long. Counted in scheduled periods, not timed.
TEST_F(WindowTest, AFrameIsPacedOnceHoweverOftenItIsWaitedFor) {
    Renderer& renderer = world.service<Renderer>();
    ASSERT_TRUE(renderer.attach(window.get()));
    window->set_frame_rate_cap(1000);
    const auto before = window->paced_frames();
    for (int frame = 0; frame < 3; ++frame) {
        window->poll_events(&input());
        world.step(1.0 / 60.0);  // draws, presents and waits
        window->wait_frame();    // as an app loop might
    }
    EXPECT_EQ(window->paced_frames() - before, 3u);
    // A frame the renderer skipped is still paced, once.
    push_and_poll(window_event(SDL_WINDOWEVENT_MINIMIZED));
    world.step(1.0 / 60.0);
    window->wait_frame();
    EXPECT_EQ(window->paced_frames() - before, 4u);
}

TEST_F(WindowTest, WithoutAWindowTheRendererMakesNothing) {
    Renderer& renderer = world.service<Renderer>();
    world.step(1.0 / 60.0);
    EXPECT_EQ(renderer.window(), nullptr);
    EXPECT_EQ(renderer.stats().draw_calls, 0);
    EXPECT_TRUE(renderer.attach(nullptr));
}

// A virtual controller plugged in after the window opened: the window opens it, and its buttons
// and sticks come through as the gamepad's controls.
TEST_F(WindowTest, ControllerPluggedInReportsThroughTheGamepad) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) GTEST_SKIP() << "SDL's controller subsystem is not running here";
    // A hidden window never has the keyboard, and SDL keeps controller events from unfocused apps.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    window->poll_events(&input());
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr) << "the window did not open the controller";
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32767);
    window->poll_events(&input());
    input().begin_frame();
    EXPECT_TRUE(input().key(KeyCode::Space));
    EXPECT_NEAR(input().axis("Vertical"), 1.0f, 1e-4f);

    SDL_JoystickDetachVirtual(device);
    window->poll_events(&input());
    input().begin_frame();
    EXPECT_FALSE(input().key(KeyCode::Space)) << "an unplugged controller holds nothing";
    EXPECT_EQ(input().axis("Vertical"), 0.0f);
}

}  // namespace
