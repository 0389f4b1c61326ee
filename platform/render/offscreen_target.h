#pragma once
// A framebuffer of our own to draw a frame into, multisampled when asked, with the colour
// resolved into a plain one for reading back. Lives in the GL context current when it was made.

#include "platform/render/frame_renderer.h"

#include "platform/render/gl_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ho {

// An RGBA8 picture, rows from the top.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    vec4 at(int x, int y) const;
};

class OffscreenTarget {
public:
    static std::unique_ptr<OffscreenTarget> create(int width, int height, int samples, std::string* error);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    RenderTarget target() const { return {draw_framebuffer_, width_, height_}; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Resolves the samples and reads the picture.
    PixelImage read();
    // Resolves the samples and copies the picture into `framebuffer` (0: the window's), its bottom
    // left corner at (x, y) there.
    void copy_to(GLuint framebuffer, int x, int y);

private:
    OffscreenTarget() = default;
    void resolve();
    int width_ = 0;
    int height_ = 0;
    GLuint draw_framebuffer_ = 0;
    GLuint resolve_framebuffer_ = 0;  // the same as the draw one without multisampling
    GLuint color_ = 0;
    GLuint depth_ = 0;
    GLuint resolve_color_ = 0;
};

// Rows of a band `width` pixels wide whose colour and depth, `samples` of each a pixel, take at most
// `most_bytes` (a row at least), evened out so that the bands of a `height`-row picture are alike.
int band_rows(int width, int height, int samples, std::size_t most_bytes);

// The bound read framebuffer's pixels, turned so that the first row is the top of the picture.
PixelImage read_framebuffer(GLuint framebuffer, int width, int height);
bool write_png(const PixelImage& image, const std::string& path, std::string* error);

}  // namespace ho
