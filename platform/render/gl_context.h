#pragma once
// Making an SDL window with a GL context: desktop GL 3.3 core where it is offered, else OpenGL ES
// 3.0 (phones, some embedded drivers). Both run the same shaders, written in what GLES 3.0 has, with
// only the version line swapped. Shared by the game window and the offscreen screenshot context.

#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <string>

namespace ho {

enum class GlProfile { desktop, es };

// Starts SDL's video subsystem (counted: every successful call needs one stop_video()) on `driver`,
// or on SDL's own choice when it is empty. Where the machine shows no display at all that choice is
// SDL's offscreen driver, which gives a real GL context through EGL with nothing on screen. When
// video is already running, it stays on the driver it has.
bool start_video(const std::string& driver, std::string* error);
void stop_video();

struct GlWindowRequest {
    std::string title = "Hollow Oak";
    int width = 1280;
    int height = 720;
    Uint32 flags = 0;  // SDL window flags on top of SDL_WINDOW_OPENGL
    int msaa_samples = 0;
    int depth_bits = 24;
    // Only this kind of context (tests of the GLES path on a desktop); otherwise desktop GL first.
    std::optional<GlProfile> only;
};

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlProfile profile = GlProfile::desktop;
};

// The window with its context made current, or an empty GlWindow and the reason in `error`.
GlWindow create_gl_window(const GlWindowRequest& request, std::string* error);
void destroy_gl_window(GlWindow& window);

// A GL context with no visible window, for drawing into framebuffers of our own: the headless
// screenshot, tests and benchmarks. Whatever context was current before comes back when it goes.
class OffscreenGl {
public:
    static std::unique_ptr<OffscreenGl> create(std::string* error, std::optional<GlProfile> only = std::nullopt);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    GlProfile profile() const { return gl_.profile; }

private:
    OffscreenGl() = default;
    GlWindow gl_;
    SDL_Window* previous_window_ = nullptr;
    SDL_GLContext previous_context_ = nullptr;
    bool video_started_ = false;
};

}  // namespace ho
