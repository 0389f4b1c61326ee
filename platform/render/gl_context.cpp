/*
 * Starts SDL video, opens a window with a GL context on it, and wraps the two into a hidden
 * context that puts back whatever was current before. Video is counted, so a successful
 * start_video() needs its own stop_video(), and it has to be running before create_gl_window() is
 * called. Failures come back as a false, empty or null result, with the reason written to the
 * caller's string. OffscreenGl keeps the order: remember the current context, start video, make
 * the window, then undo it in reverse.
 */
#include "platform/render/gl_context.h"

#include "platform/render/gl_api.h"
#include <fmt/format.h>

#include <cstdlib>

namespace ho {
namespace {

// Only whether the variables exist is tested, so one set to an empty string still counts as a
// display. Platforms other than desktop Linux are taken to have one.
bool machine_has_display() {
#if defined(__linux__) && !defined(__ANDROID__)
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

// Callers may pass null when they don't want the reason.
void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

struct ContextAttempt {
    GlProfile profile;
    int major;
    int minor;
    int mask;
};

}  // namespace

bool start_video(const std::string& driver, std::string* error) {
    // SDL counts subsystem starts, so this adds a use that stop_video() later takes away without
    // ending video for the other users.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Already running on some driver: another window and context will do on it.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        set_error(error, fmt::format("SDL video: {}", SDL_GetError()));
        return false;
    }
    const bool forced = !driver.empty();
    // Override priority makes the caller's driver win even over an SDL_VIDEODRIVER set in the
    // environment; the offscreen fallback below gives way to that variable.
    if (forced)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    else if (!machine_has_display() && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The choice holds for this start only; a window made later picks its driver afresh.
    if (forced) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (result != 0) {
        set_error(error, fmt::format("SDL video: {}", SDL_GetError()));
        return false;
    }
    return true;
}

void stop_video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

GlWindow create_gl_window(const GlWindowRequest& request, std::string* error) {
    static constexpr ContextAttempt attempts[] = {
#ifndef __EMSCRIPTEN__
        {GlProfile::desktop, 3, 3, SDL_GL_CONTEXT_PROFILE_CORE},
#endif
        // In the browser this is WebGL 2.
        {GlProfile::es, 3, 0, SDL_GL_CONTEXT_PROFILE_ES},
    };
    // Gathers the reason for each failed try, so the final message explains them all and not just
    // the last.
    std::string reasons;
    for (const ContextAttempt& attempt : attempts) {
        if (request.only && *request.only != attempt.profile) continue;
        // Multisampling is a nicety: a driver that refuses it still gets a window without.
        for (int samples : {request.msaa_samples, 0}) {
            // These attributes are global to SDL and outlast a failed try, so each one starts from
            // the defaults.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.mask);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depth_bits);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
            SDL_Window* window =
                SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width,
                                 request.height, SDL_WINDOW_OPENGL | request.flags);
            if (!window) {
                reasons += fmt::format("{}window: {}", reasons.empty() ? "" : "; ", SDL_GetError());
                // Zero samples is the last try for this profile. A request for 4 tries 4, then 0;
                // a request for 0 stops here instead of repeating itself.
                if (samples == 0) break;
                continue;
            }
            SDL_GLContext context = SDL_GL_CreateContext(window);
            if (!context) {
                reasons += fmt::format("{}GL{} {}.{}: {}", reasons.empty() ? "" : "; ",
                                       attempt.profile == GlProfile::es ? " ES" : "", attempt.major, attempt.minor,
                                       SDL_GetError());
                // The next try needs a new window, since the pixel format is chosen from the
                // attributes when the window is made.
                SDL_DestroyWindow(window);
                if (samples == 0) break;
                continue;
            }
            SDL_GL_MakeCurrent(window, context);
            return GlWindow{window, context, attempt.profile};
        }
    }
    set_error(error, std::string(request.only ? (*request.only == GlProfile::es ? "no GLES 3.0 context: " : "no GL 3.3 context: ")
                                              : "no GL 3.3 or GLES 3.0 context: ") +
                         reasons);
    return {};
}

// Takes an empty or half-filled GlWindow too, and clears it so that a second call does nothing.
void destroy_gl_window(GlWindow& window) {
    if (window.context) SDL_GL_DeleteContext(window.context);
    if (window.window) SDL_DestroyWindow(window.window);
    window = {};
}

std::unique_ptr<OffscreenGl> OffscreenGl::create(std::string* error, std::optional<GlProfile> only) {
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl());
    // Must be read before create_gl_window(), which makes the new context current.
    gl->previous_window_ = SDL_GL_GetCurrentWindow();
    gl->previous_context_ = SDL_GL_GetCurrentContext();
    // With a display already in use the hidden window goes on it; otherwise the offscreen driver.
    // A page has one display, its canvas, and draws offscreen into targets of its own on it.
#ifdef __EMSCRIPTEN__
    const char* driver = "";
#else
    const char* driver = "offscreen";
#endif
    if (!start_video(driver, error)) return nullptr;
    gl->video_started_ = true;
    GlWindowRequest request;
    request.title = "Hollow Oak (offscreen)";
    request.width = 16;
    request.height = 16;
    request.flags = SDL_WINDOW_HIDDEN;
    request.only = only;
    gl->gl_ = create_gl_window(request, error);
    // Returning here runs the destructor, which restores the earlier context and gives back the
    // video start.
    if (!gl->gl_.context) return nullptr;
    return gl;
}

OffscreenGl::~OffscreenGl() {
    destroy_gl_window(gl_);
    if (previous_context_) SDL_GL_MakeCurrent(previous_window_, previous_context_);
    // Comes last, as the windows and contexts above belong to the video subsystem.
    if (video_started_) stop_video();
}

}  // namespace ho
