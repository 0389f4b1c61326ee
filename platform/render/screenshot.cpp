#include "platform/render/screenshot.h"

#include "platform/core/log.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"

#include <algorithm>

namespace ho {
namespace {
// Smooth edges are worth four samples for a single picture, even in software.
constexpr int screenshot_samples = 4;
// The picture is drawn a band of rows at a time, whose multisampled colour and depth stay under
// this: drawn whole, a large picture's would cost more than the level it shows, and the software
// rasteriser holds fewer triangles at a time for a band.
constexpr std::size_t band_bytes = 4u << 20;
}  // namespace

std::optional<PixelImage> capture_world(World& world, int width, int height, std::string* error) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        if (error) *error = "a screenshot needs a size between 1x1 and 16384x16384";
        return std::nullopt;
    }
    // A software context's libraries, shaders and framebuffers come on top of all the world holds:
    // the draw-only meshes pack what they hold before it is made, and hand even that to GL before
    // the framebuffer is.
    pack_draw_only_meshes(world);
    auto gl = OffscreenGl::create(error);
    if (!gl) return std::nullopt;
    std::optional<PixelImage> picture;
    {
        // GL objects go before their context does.
        auto renderer = FrameRenderer::create(gl->profile(), error, world.service<RenderSettings>().quality);
        if (!renderer) return std::nullopt;
        renderer->prepare_in_steps(world);
        const int rows = band_rows(width, height, screenshot_samples, band_bytes);
        auto target = OffscreenTarget::create(width, rows, screenshot_samples, error);
        if (!target) return std::nullopt;
        picture.emplace();
        picture->width = width;
        picture->height = height;
        picture->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
        renderer->render_in_bands(world, target->target(), height, [&](int top) {
            const PixelImage band = target->read();
            std::copy(band.rgba.begin(), band.rgba.end(),
                      picture->rgba.begin() + static_cast<std::ptrdiff_t>(row_bytes * static_cast<std::size_t>(top)));
        });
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
