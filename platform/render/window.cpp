/*
 * Owns the SDL window, its GL context and the open controllers, and turns SDL's events into input
 * and window events. Polling starts a frame: it clears the waited flag, then sends each event
 * through handle_event, which updates the window's state before telling the callback. Presenting
 * ends the frame by swapping buffers and sleeping until the next due time. Creation and
 * destruction mirror each other, with flags recording which SDL subsystems were started.
 */
#include "platform/render/window.h"

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/offscreen_target.h"

#include "platform/render/gl_api.h"

#include <algorithm>

namespace ho {

const char* to_string(WindowEvent event) {
    switch (event) {
    case WindowEvent::quit: return "quit";
    case WindowEvent::focus_lost: return "focus_lost";
    case WindowEvent::focus_gained: return "focus_gained";
    case WindowEvent::resized: return "resized";
    case WindowEvent::minimized: return "minimized";
    case WindowEvent::restored: return "restored";
    case WindowEvent::entered_background: return "entered_background";
    case WindowEvent::entered_foreground: return "entered_foreground";
    case WindowEvent::fullscreen_changed: return "fullscreen_changed";
    }
    return "?";
}

// An empty result and false differ: the optional holding false means resume, so callers must check
// that there is a value before reading it. Losing focus alone does not pause.
std::optional<bool> application_pause_for(WindowEvent event) {
    switch (event) {
    case WindowEvent::minimized:
    case WindowEvent::entered_background: return true;
    case WindowEvent::restored:
    case WindowEvent::entered_foreground: return false;
    default: return std::nullopt;
    }
}

std::unique_ptr<Window> Window::create(const WindowOptions& options) {
    // The window object exists before anything is started, so an early return runs the destructor,
    // which uses the flags to stop only what had started. The constructor is private, which rules
    // out std::make_unique.
    std::unique_ptr<Window> window(new Window());
    std::string error;
    if (!start_video(options.video_driver, &error)) {
        log_error("no window: {}", error);
        return nullptr;
    }
    window->video_started_ = true;
    // Controllers are welcome but not needed; a machine without them still gets a window.
    window->controllers_started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!window->controllers_started_) log_warning("no game controllers: {}", SDL_GetError());

    GlWindowRequest request;
    request.title = options.title;
    // Sizes below 1 become 1, and negative sample or depth counts become 0.
    request.width = std::max(options.width, 1);
    request.height = std::max(options.height, 1);
    request.msaa_samples = std::max(options.msaa_samples, 0);
    request.depth_bits = std::max(options.depth_bits, 0);
    request.flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) request.flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) request.flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    request.flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window->gl_ = create_gl_window(request, &error);
    if (!window->gl_.context) {
        log_error("no window: {}", error);
        return nullptr;
    }
    window->fullscreen_ = options.fullscreen;
    // The swap interval belongs to the current GL context, so this has to follow the creation of
    // the context.
    window->set_vsync(options.vsync);
    window->set_frame_rate_cap(options.frame_rate_cap);
    window->refresh_size();
    // Picks up controllers that are already plugged in. SDL may also announce them as added later;
    // open_controller recognises those by instance id.
    if (window->controllers_started_)
        for (int i = 0; i < SDL_NumJoysticks(); ++i) window->open_controller(i);
    log_info("window {}x{} on {} with {} {}", window->width_, window->height_, SDL_GetCurrentVideoDriver(),
             window->gl_.profile == GlProfile::es ? "GLES" : "GL",
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return window;
}

void Window::set_icon(const PixelImage& image) {
    if (!gl_.window || image.width <= 0 || image.height <= 0) return;
    // The surface borrows the image's pixels instead of copying them, and the pitch assumes rows
    // packed at four bytes a pixel, so a 32 × 32 icon needs 4096 bytes. SDL keeps its own copy of
    // the icon, which is why the surface can be freed straight after.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                              image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log_warning("window icon: {}", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(gl_.window, surface);
    SDL_FreeSurface(surface);
}

// The order matters: listeners run while the GL context still exists, controllers close before
// their subsystem quits, and the GL window goes before video stops.
Window::~Window() {
    // Listeners may remove themselves while being told.
    auto listeners = close_listeners_;
    for (auto& [id, listener] : listeners)
        if (listener) listener();
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
    controllers_.clear();
    destroy_gl_window(gl_);
    if (controllers_started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (video_started_) stop_video();
}

// Keeps the cached size and the input translator's in step, so pointer positions are read against
// the size the window has now.
void Window::refresh_size() {
    SDL_GetWindowSize(gl_.window, &width_, &height_);
    input_.set_window_size(width_, height_);
}

// On a high-DPI screen this can be larger than width() and height(): a 1280 × 720 window at double
// scale has 2560 × 1440 pixels.
void Window::drawable_size(int* width, int* height) const { SDL_GL_GetDrawableSize(gl_.window, width, height); }

void Window::set_vsync(bool on) {
    // Adaptive vsync where offered: a late frame shows at once instead of waiting a whole refresh.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) {
        vsync_ = true;
        return;
    }
    // Reached when vsync is turned off or the adaptive kind is refused. If SDL refuses this
    // interval too, vsync() reports false.
    vsync_ = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 ? on : false;
}

void Window::make_current() { SDL_GL_MakeCurrent(gl_.window, gl_.context); }

int Window::add_close_listener(std::function<void()> listener) {
    int id = next_listener_id_++;
    close_listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Window::remove_close_listener(int id) {
    // Ids are handed out in rising order and not reused by a removal, so an old id matches nothing
    // and removes nothing.
    std::erase_if(close_listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Window::emit(WindowEvent event) {
    if (callback_) callback_(event);
}

// Takes a device index, a place in SDL's current list that shifts as devices come and go. The
// instance id stays with the device while it is connected, so that is what tells whether it is
// already open.
void Window::open_controller(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (SDL_GameController* c : controllers_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(device_index)) {
        controllers_.push_back(c);
        log_info("game controller: {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed");
    }
}

void Window::close_controller(SDL_JoystickID id) {
    // The id is read before closing, because the handle is invalid afterwards; returning true then
    // drops the closed pointer from the list.
    std::erase_if(controllers_, [id](SDL_GameController* c) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != id) return false;
        SDL_GameControllerClose(c);
        return true;
    });
}

void Window::poll_events(Input* input) {
    waited_this_frame_ = false;
    if (input) {
        // The translator begins its frame before any event of this frame reaches it.
        input_.begin_frame(*input);
        // A locked cursor turns the mouse into pure travel, as a camera wants it.
        if (input->cursor_locked() != relative_mouse_) {
            relative_mouse_ = input->cursor_locked();
            SDL_SetRelativeMouseMode(relative_mouse_ ? SDL_TRUE : SDL_FALSE);
        }
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event, input);
}

void Window::set_fullscreen(bool on) {
    if (on == fullscreen_ || !gl_.window) return;
    // The size is saved before the switch, since afterwards SDL would report the fullscreen size.
    // A window created fullscreen has none saved, so the width stays 0 and the resize on the way
    // back is skipped.
    if (on) SDL_GetWindowSize(gl_.window, &windowed_width_, &windowed_height_);
    if (SDL_SetWindowFullscreen(gl_.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log_warning("the window cannot go {}: {}", on ? "fullscreen" : "back to a window", SDL_GetError());
        return;
    }
    // Without a window manager to remember it, the window keeps the screen's size on the way back.
    if (!on && windowed_width_ > 0) SDL_SetWindowSize(gl_.window, windowed_width_, windowed_height_);
    fullscreen_ = on;
    // The size is refreshed before the event goes out, so the callback already sees the new one. A
    // failed switch returns earlier, with the state unchanged and no event.
    refresh_size();
    emit(WindowEvent::fullscreen_changed);
}

bool Window::wait_for_event(int timeout_ms) {
    // Whatever waits is not the frame's own pacing: the next frame starts its schedule afresh.
    next_frame_due_ = 0;
    // With a null event pointer SDL leaves the event in the queue for the next poll_events. A
    // negative timeout becomes 0, which checks without sleeping.
    return SDL_WaitEventTimeout(nullptr, std::max(timeout_ms, 0)) == 1;
}

void Window::handle_event(const SDL_Event& event, Input* input) {
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
            // Holding F11 sends repeated key-downs; only the first toggles, or the window would
            // flip back and forth. None of these key-downs reach the game's input.
            if (!event.key.repeat) set_fullscreen(!fullscreen_);
            return;
        }
        if (input) input_.handle(event, *input);
        return;
    case SDL_QUIT:
        // Only records the wish and reports it; the window stays open until its owner destroys it.
        quit_requested_ = true;
        emit(WindowEvent::quit);
        return;
    case SDL_APP_WILLENTERBACKGROUND: emit(WindowEvent::entered_background); return;
    case SDL_APP_DIDENTERFOREGROUND: emit(WindowEvent::entered_foreground); return;
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device `which` is a device index, but for a removed one it is an instance
        // id, so the two handlers take different kinds of number.
        if (controllers_started_) open_controller(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_controller(event.cdevice.which);
        if (input) input_.handle(event, *input);
        return;
    case SDL_WINDOWEVENT:
        if (gl_.window && event.window.windowID != SDL_GetWindowID(gl_.window)) return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            // Keys let go while another window has the keyboard would otherwise stay held; SDL
            // also stops sending controller events to an unfocused app, so a pushed stick would too.
            if (input) {
                input_.release(*input, InputSource::keyboard_mouse);
                input_.release(*input, InputSource::gamepad);
            }
            emit(WindowEvent::focus_lost);
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            emit(WindowEvent::focus_gained);
            return;
        // SDL sends this for every size change, whether made by the user or by code, so the cached
        // size follows both.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            refresh_size();
            emit(WindowEvent::resized);
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (minimized_) return;
            minimized_ = true;
            emit(WindowEvent::minimized);
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // A minimised window may come back maximised, so both events count as restoring.
            // Maximising a window that was not minimised is no resume and stops here.
            if (!minimized_) return;
            minimized_ = false;
            emit(WindowEvent::restored);
            return;
        case SDL_WINDOWEVENT_CLOSE:
            quit_requested_ = true;
            emit(WindowEvent::quit);
            return;
        default: return;
        }
    default:
        if (input) input_.handle(event, *input);
        return;
    }
}

void Window::wait_frame() {
    // The renderer waits when it presents; an app loop that waits as well must not double the period.
    if (waited_this_frame_) return;
    waited_this_frame_ = true;
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    std::uint64_t now = SDL_GetPerformanceCounter();
    // With no cap and nothing shown, vsync does not pace us either; a minimised game still must
    // not spin a core.
    const int cap = frame_rate_cap_ > 0 ? frame_rate_cap_ : (minimized_ ? 30 : 0);
    if (cap <= 0) {
        // Keeps the due time current while uncapped, so a cap set later starts from the last
        // frame.
        next_frame_due_ = now;
        return;
    }
    // In counter ticks: a 1,000,000,000 Hz counter capped at 60 gives 16,666,666.
    const std::uint64_t period = frequency / static_cast<std::uint64_t>(cap);
    // After a stall the schedule starts again from now instead of rushing to catch up.
    if (next_frame_due_ == 0 || now > next_frame_due_ + period) next_frame_due_ = now;
    // Counts from the previous due time, not from now, so small delays do not add up: with due
    // 100, period 10 and now 103, the wait ends at 110 rather than 113.
    next_frame_due_ += period;
    ++paced_frames_;
    while (now < next_frame_due_) {
        const std::uint64_t left_ms = (next_frame_due_ - now) * 1000 / frequency;
        // Sleeps a millisecond short because SDL_Delay can overrun: with 16 ms left it asks for
        // 15, and the loop spins on the counter for the rest.
        if (left_ms > 1) SDL_Delay(static_cast<Uint32>(left_ms - 1));
        now = SDL_GetPerformanceCounter();
    }
}

void Window::present() {
    // The swap comes before the wait, so a finished picture is not held back by the cap.
    SDL_GL_SwapWindow(gl_.window);
    wait_frame();
}

}  // namespace ho
