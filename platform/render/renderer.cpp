#include "platform/render/renderer.h"

#include "platform/core/log.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/render_settings.h"
#include "platform/render/window.h"

namespace ho {

Renderer::~Renderer() { detach(); }

void Renderer::detach() {
    if (!window_) return;
    window_->make_current();
    target_.reset();
    frame_.reset();
    window_->remove_close_listener(close_listener_);
    window_ = nullptr;
}

bool Renderer::attach(Window* window) {
    if (window == window_) return window_ == nullptr || frame_ != nullptr;
    detach();
    if (!window) return true;
    window->make_current();
    std::string error;
    frame_ = FrameRenderer::create(window->profile(), &error, world_.service<RenderSettings>().quality);
    if (!frame_) {
        log_error("the renderer cannot draw: {}", error);
        return false;
    }
    window_ = window;
    // The scene there is now goes up before anything of the first frame is made.
    frame_->prepare_in_steps(world_);
    // A window closed before the renderer goes takes the renderer's GL objects with it, in time.
    close_listener_ = window->add_close_listener([this, window] {
        // Another context may be current by now, and the draw-only meshes' data is read back from
        // this one's buffers.
        window->make_current();
        target_.reset();
        frame_.reset();
        window_ = nullptr;
    });
    return true;
}

bool Renderer::draw_frame() {
    if (!window_ || !frame_) return false;
    window_->make_current();
    int width = 0, height = 0;
    window_->drawable_size(&width, &height);
    if (width <= 0 || height <= 0) return false;
    // What is new (a scene's worth after a load) goes up ahead, in steps, as for a screenshot: the
    // frame would upload it all at once, while the packed data it replaces still counts.
    frame_->prepare_in_steps(world_);
    OffscreenTarget* target = picture_target(width, height);
    if (!target) return false;
    frame_->render_in_bands(world_, target->target(), height,
                            [&](int top) { target->copy_to(0, 0, height - top - target->height()); });
    return true;
}

OffscreenTarget* Renderer::picture_target(int width, int height) {
    if (target_ && target_->width() == width && target_picture_height_ == height) return target_.get();
    target_.reset();
    const RenderQuality& quality = world_.service<RenderSettings>().quality;
    const int rows = frame_->software_rasteriser()
                         ? band_rows(width, height, quality.msaa_samples, quality.software_band_bytes)
                         : height;
    std::string error;
    target_ = OffscreenTarget::create(width, rows, quality.msaa_samples, &error);
    // Smooth edges are a nicety: a GL that cannot make the samples still shows the game.
    if (!target_ && quality.msaa_samples > 0) target_ = OffscreenTarget::create(width, rows, 0, &error);
    if (!target_) {
        if (!reported_no_target_) log_error("the renderer cannot draw the window's picture: {}", error);
        reported_no_target_ = true;
        return nullptr;
    }
    target_picture_height_ = height;
    return target_.get();
}

void Renderer::draw() {
    if (!window_ || !frame_) return;
    if (paused_ || window_->minimized() || !draw_frame()) {
        window_->wait_frame();
        return;
    }
    if (pending_screenshot_) {
        std::string path = std::move(*pending_screenshot_);
        pending_screenshot_.reset();
        int width = 0, height = 0;
        window_->drawable_size(&width, &height);
        std::string error;
        if (!write_png(read_framebuffer(0, width, height), path, &error)) {
            log_error("screenshot not written: {}", error);
            screenshot_failed_ = true;
        }
    }
    window_->present();
}

bool Renderer::capture(const std::string& png_path) {
    if (!draw_frame()) {
        log_error("screenshot '{}' not taken: no window to draw in", png_path);
        screenshot_failed_ = true;
        return false;
    }
    int width = 0, height = 0;
    window_->drawable_size(&width, &height);
    std::string error;
    if (!write_png(read_framebuffer(0, width, height), png_path, &error)) {
        log_error("screenshot not written: {}", error);
        screenshot_failed_ = true;
        return false;
    }
    return true;
}

void Renderer::before_quit() {
    // Asked for but never drawn (the game quit first): the last state is the picture.
    if (pending_screenshot_ && window_) {
        std::string path = std::move(*pending_screenshot_);
        pending_screenshot_.reset();
        capture(path);
    }
}

const FrameStats& Renderer::stats() const {
    static const FrameStats none;
    return frame_ ? frame_->stats() : none;
}

}  // namespace ho
