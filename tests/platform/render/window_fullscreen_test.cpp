// F11 on a real X server (Xvfb, which the project's setup installs): the window goes as big as the
// screen and comes back to its own size, and the app hears of each change. The offscreen driver has
// no screen to fill, so this is the one window test that needs a display server.

#include "platform/core/log.h"
#include "platform/render/window.h"
#include "sdl_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An Xvfb of its own on a free display number, gone with the object.
class VirtualScreen {
public:
    static constexpr int width = 1600, height = 900;

    VirtualScreen() {
        for (int display = 90 + ::getpid() % 100; display < 400 && pid_ <= 0; display += 7) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            if (std::filesystem::exists(socket)) continue;
            start(display);
            for (int tries = 0; tries < 100 && !std::filesystem::exists(socket); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::filesystem::exists(socket)) name_ = ":" + std::to_string(display);
        }
    }
    ~VirtualScreen() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // Empty when no server could be started.
    const std::string& name() const { return name_; }

private:
    void start(int display) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const std::string number = ":" + std::to_string(display);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        ::execlp("Xvfb", "Xvfb", number.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
        ::_exit(127);
    }

    pid_t pid_ = -1;
    std::string name_;
};

bool xvfb_installed() { return std::system("command -v Xvfb > /dev/null 2>&1") == 0; }

TEST(WindowFullscreen, F11TurnsTheWindowFullscreenAndBackOnAnXServer) {
    if (!xvfb_installed()) GTEST_SKIP() << "no Xvfb: scripts/setup.sh installs it";
    VirtualScreen screen;
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
    const char* old_display = std::getenv("DISPLAY");
    const std::string kept = old_display ? old_display : "";
    ::setenv("DISPLAY", screen.name().c_str(), 1);
    {
        ho::LogCapture log;
        ho::WindowOptions options;
        options.width = 640;
        options.height = 360;
        options.video_driver = "x11";
        auto window = ho::Window::create(options);
        ASSERT_TRUE(window) << ::testing::PrintToString(log.texts());
        std::vector<ho::WindowEvent> events;
        window->set_event_callback([&](ho::WindowEvent e) { events.push_back(e); });

        auto press_f11 = [&] {
            for (bool down : {true, false}) {
                SDL_Event e = test::sdl_events::key(SDL_SCANCODE_F11, down);
                e.key.windowID = SDL_GetWindowID(window->sdl_window());
                ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            }
            // The server takes a moment to give the window its new size.
            for (int i = 0; i < 40; ++i) {
                window->poll_events(nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        };
        press_f11();
        EXPECT_TRUE(window->fullscreen());
        EXPECT_TRUE(SDL_GetWindowFlags(window->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
        EXPECT_EQ(window->width(), VirtualScreen::width);
        EXPECT_EQ(window->height(), VirtualScreen::height);
        press_f11();
        EXPECT_FALSE(window->fullscreen());
        EXPECT_EQ(window->width(), 640);
        EXPECT_EQ(window->height(), 360);
        EXPECT_EQ(std::count(events.begin(), events.end(), ho::WindowEvent::fullscreen_changed), 2);
    }
    if (old_display)
        ::setenv("DISPLAY", kept.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

}  // namespace
