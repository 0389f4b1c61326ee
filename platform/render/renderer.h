#pragma once
// The game window's renderer: a world service that draws the world into the attached window in
// the frame's draw step and presents it. The picture is drawn with the world's RenderQuality into a
// multisampled target of the renderer's own, whole or (under a software rasteriser) a band of rows
// at a time, and copied into the window. Without a window (headless play) it draws nothing and
// makes no GL objects; headless pictures come from render_screenshot.
//
//   auto window = ho::Window::create(options);
//   world.service<ho::Renderer>().attach(window.get());
//   while (!window->quit_requested()) {
//       window->poll_events(&world.service<ho::Input>());
//       world.step(delta);            // draws and presents in the draw step
//   }

#include "platform/core/world.h"
#include "platform/render/frame_renderer.h"

#include <memory>
#include <optional>
#include <string>

namespace ho {

class OffscreenTarget;
class Window;

class Renderer : public Subsystem {
public:
    explicit Renderer(World& world) : world_(world) {}
    ~Renderer() override;

    // Draws into `window` from the next frame on; null stops drawing and lets go of the GL objects.
    // False, after an error line, when the renderer's shaders or shadow map cannot be made.
    bool attach(Window* window);
    Window* window() const { return window_; }

    // While paused (the app unfocused, say) frames are neither drawn nor presented.
    void set_paused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // The next drawn frame is also written to `png_path`, read before it is presented.
    void request_screenshot(std::string png_path) { pending_screenshot_ = std::move(png_path); }
    bool screenshot_pending() const { return pending_screenshot_.has_value(); }
    // True once a requested screenshot could not be taken or written (after its error line).
    bool screenshot_failed() const { return screenshot_failed_; }
    // Draws the world as it is now and writes it, without presenting (for the last frame at quit).
    bool capture(const std::string& png_path);

    void draw() override;
    void before_quit() override;

    // What the last drawn frame held.
    const FrameStats& stats() const;

private:
    void detach();
    bool draw_frame();
    // The target the window's picture is drawn in, made again when the window's size changes; null
    // (after an error line, once) when none can be made.
    OffscreenTarget* picture_target(int width, int height);

    World& world_;
    Window* window_ = nullptr;
    int close_listener_ = 0;
    std::unique_ptr<FrameRenderer> frame_;
    std::unique_ptr<OffscreenTarget> target_;
    int target_picture_height_ = 0;
    bool reported_no_target_ = false;
    std::optional<std::string> pending_screenshot_;
    bool screenshot_failed_ = false;
    bool paused_ = false;
};

}  // namespace ho
