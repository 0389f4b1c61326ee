#include "platform/render/screenshot.h"

#include "platform/core/log.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/gl_context.h"

namespace ho {
namespace {
// Smooth edges are worth four samples for a single picture, even in software.
constexpr int screenshot_samples = 4;
}  // namespace

std::optional<PixelImage> capture_world(World& world, int width, int height, std::string* error) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        if (error) *error = "a screenshot needs a size between 1x1 and 16384x16384";
        return std::nullopt;
    }
    auto gl = OffscreenGl::create(error);
    if (!gl) return std::nullopt;
    std::optional<PixelImage> picture;
    {
        // GL objects go before their context does.
        auto renderer = FrameRenderer::create(gl->profile(), error);
        if (!renderer) return std::nullopt;
        auto target = OffscreenTarget::create(width, height, screenshot_samples, error);
        if (!target) return std::nullopt;
        renderer->render(world, target->target());
        picture = target->read();
    }
    return picture;
}

bool render_screenshot(World& world, const std::string& png_path, int width, int height) {
    std::string error;
    auto picture = capture_world(world, width, height, &error);
    if (!picture) {
        log_error("screenshot '{}' not taken: {}", png_path, error);
        return false;
    }
    if (!write_png(*picture, png_path, &error)) {
        log_error("screenshot not written: {}", error);
        return false;
    }
    return true;
}

}  // namespace ho
