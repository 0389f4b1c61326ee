#pragma once
// The game's window: an SDL window with a GL 3.3 core context (GLES 3.0 where desktop GL is not
// offered), vsync and an optional frame-rate cap. Each frame, before the world steps, the app calls
// poll_events(): input goes to the touch-controls layer, and what happens to the window and the app
// (focus, size, minimising, going to the background, quitting) to the event callback, which the
// app forwards to the world (see application_pause_for).

#include "platform/input/sdl_input.h"
#include "platform/render/gl_context.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ho {

class Input;
struct PixelImage;

struct WindowOptions {
    std::string title = "Hollow Oak";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool fullscreen = false;
    bool hidden = false;
    bool vsync = true;
    int frame_rate_cap = 0;  // frames a second, 0 for none
    // The window's own framebuffer. The game's renderer draws into a target of its own, with the
    // samples and depth its quality asks for, and copies the picture in: both stay 0 for it.
    int msaa_samples = 0;
    int depth_bits = 0;
    // An SDL video driver to use ("offscreen" draws with nothing on screen); empty: SDL's choice,
    // or offscreen when the machine has no display.
    std::string video_driver;
};

enum class WindowEvent {
    quit,
    focus_lost,
    focus_gained,
    resized,
    minimized,
    restored,
    entered_background,  // the phone is about to put the app behind others
    entered_foreground,
    fullscreen_changed,  // F11, or set_fullscreen
};

const char* to_string(WindowEvent event);

// Whether the event pauses (true) or resumes (false) the application, for
// World::notify_application_pause; nothing for events that do neither.
std::optional<bool> application_pause_for(WindowEvent event);

class Window {
public:
    using EventCallback = std::function<void(WindowEvent)>;

    // Null, after an error line, when no window with a GL context can be made.
    static std::unique_ptr<Window> create(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Takes in every pending event. `input` may be null (nothing reads the controls yet).
    void poll_events(Input* input);
    // One event, as poll_events handles it.
    void handle_event(const SDL_Event& event, Input* input);
    void set_event_callback(EventCallback callback) { callback_ = std::move(callback); }

    bool quit_requested() const { return quit_requested_; }
    bool focused() const { return focused_; }
    bool minimized() const { return minimized_; }
    // As big as the screen (its desktop mode, so no display mode is changed), or the window it was.
    // F11 turns it either way. Says so to the event callback when it changed.
    void set_fullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // Sleeps until an event is pending or `timeout_ms` has passed; true when one is pending. A game
    // with nothing to move waits here instead of drawing frames nobody needs.
    bool wait_for_event(int timeout_ms);
    // Window units (what mouse and touch positions use), and the pixels drawn into.
    int width() const { return width_; }
    int height() const { return height_; }
    void drawable_size(int* width, int* height) const;

    // The picture the desktop shows for the window (its title bar, the task switcher).
    void set_icon(const PixelImage& image);

    void set_vsync(bool on);
    bool vsync() const { return vsync_; }
    void set_frame_rate_cap(int frames_per_second) { frame_rate_cap_ = frames_per_second > 0 ? frames_per_second : 0; }
    int frame_rate_cap() const { return frame_rate_cap_; }

    // Shows the drawn frame, then waits out the rest of the frame when a cap is set.
    void present();
    // Waits as present() would, without showing anything (nothing was drawn, e.g. minimised).
    // A frame (from one poll_events to the next) is waited for once, however often this is called.
    void wait_frame();
    // Frame periods the cap has scheduled so far.
    std::uint64_t paced_frames() const { return paced_frames_; }

    GlProfile profile() const { return gl_.profile; }
    SDL_Window* sdl_window() const { return gl_.window; }
    void make_current();
    SdlInput& input_translator() { return input_; }

    // Called just before the window and its GL context go, so GL objects can be let go in time.
    int add_close_listener(std::function<void()> listener);
    void remove_close_listener(int id);

private:
    Window() = default;
    void emit(WindowEvent event);
    void open_controller(int device_index);
    void close_controller(SDL_JoystickID id);
    void refresh_size();

    GlWindow gl_;
    bool video_started_ = false;
    bool controllers_started_ = false;
    std::vector<SDL_GameController*> controllers_;
    SdlInput input_;
    EventCallback callback_;
    std::vector<std::pair<int, std::function<void()>>> close_listeners_;
    int next_listener_id_ = 1;
    bool quit_requested_ = false;
    bool focused_ = true;
    bool minimized_ = false;
    bool fullscreen_ = false;
    int windowed_width_ = 0;  // the size to come back to from fullscreen
    int windowed_height_ = 0;
    bool relative_mouse_ = false;
    bool vsync_ = false;
    int frame_rate_cap_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t next_frame_due_ = 0;
    std::uint64_t paced_frames_ = 0;
    bool waited_this_frame_ = false;
};

}  // namespace ho
