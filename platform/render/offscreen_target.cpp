/*
 * Gives drawing a framebuffer of its own and gets the finished picture out as bytes, as a copy in
 * another framebuffer, or as a PNG. With samples there are two framebuffers, a multisampled one
 * with depth and a plain one for colour; without, both handles name the same one. Reading and
 * copying resolve first, so they can follow the drawing directly. The framebuffer bindings changed
 * along the way end at 0, so a caller that goes on drawing must bind its target again.
 */
#include "platform/render/offscreen_target.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace ho {

vec4 PixelImage::at(int x, int y) const {
    // A point outside the picture reads as transparent black, so callers may sample past the
    // edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return vec4(0.0f);
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

std::unique_ptr<OffscreenTarget> OffscreenTarget::create(int width, int height, int samples, std::string* error) {
    std::unique_ptr<OffscreenTarget> t(new OffscreenTarget());
    t->width_ = std::max(width, 1);
    t->height_ = std::max(height, 1);
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    // More samples than the driver offers would be a GL error, so the count is lowered to its
    // limit. Zero asks for ordinary storage from the same multisample call.
    samples = std::clamp(samples, 0, static_cast<int>(max_samples));

    glGenRenderbuffers(1, &t->color_);
    glBindRenderbuffer(GL_RENDERBUFFER, t->color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, t->width_, t->height_);
    glGenRenderbuffers(1, &t->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, t->width_, t->height_);
    glGenFramebuffers(1, &t->draw_framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, t->draw_framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth_);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Only colour gets a plain counterpart; the depth is never resolved, so it cannot be read
    // through the resolve framebuffer.
    if (samples > 0 && complete) {
        glGenRenderbuffers(1, &t->resolve_color_);
        glBindRenderbuffer(GL_RENDERBUFFER, t->resolve_color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, t->width_, t->height_);
        glGenFramebuffers(1, &t->resolve_framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, t->resolve_framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->resolve_color_);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    } else {
        // One name in both handles is how resolve() and the destructor know that there is nothing
        // to resolve or to delete twice.
        t->resolve_framebuffer_ = t->draw_framebuffer_;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        if (error) *error = fmt::format("a {}x{} framebuffer with {} samples is not complete", width, height, samples);
        // Dropping `t` here runs the destructor, which frees whatever GL objects were already
        // made.
        return nullptr;
    }
    return t;
}

OffscreenTarget::~OffscreenTarget() {
    if (resolve_framebuffer_ != draw_framebuffer_) glDeleteFramebuffers(1, &resolve_framebuffer_);
    glDeleteFramebuffers(1, &draw_framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    if (resolve_color_) glDeleteRenderbuffers(1, &resolve_color_);
}

void OffscreenTarget::resolve() {
    if (resolve_framebuffer_ == draw_framebuffer_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_framebuffer_);
    // A multisampled blit cannot scale, so both rectangles are the same.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

PixelImage OffscreenTarget::read() {
    resolve();
    return read_framebuffer(resolve_framebuffer_, width_, height_);
}

void OffscreenTarget::copy_to(GLuint framebuffer, int x, int y) {
    // Resolved first, at the same place: GLES resolves samples only into the same rectangle.
    resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(0, 0, width_, height_, x, y, x + width_, y + height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The budget gives the tallest band, that gives the number of bands, and the height is then shared
// among them, rounded up. For 1000x1000 with 4 samples and 10000000 bytes, a row takes 32000
// bytes, 312 rows fit, 4 bands are needed and each gets 250 rows, instead of three of 312 and a
// thin last one.
int band_rows(int width, int height, int samples, std::size_t most_bytes) {
    height = std::max(height, 1);
    const std::size_t row = static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(std::max(samples, 1)) * 8;
    // Clamped while still a size_t, so a huge budget cannot overflow the int; a budget below one
    // row still gives one.
    const int most = static_cast<int>(std::clamp<std::size_t>(most_bytes / row, 1, static_cast<std::size_t>(height)));
    const int bands = (height + most - 1) / most;
    return (height + bands - 1) / bands;
}

PixelImage read_framebuffer(GLuint framebuffer, int width, int height) {
    PixelImage image;
    image.width = std::max(width, 0);
    image.height = std::max(height, 0);
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(image.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Rows must lie tightly packed, as `row` assumes. An alignment of 8 left by other code would
    // pad a 3 pixel row from 12 bytes to 16 and write past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    image.rgba.resize(bottom_up.size());
    // GL hands over the bottom row first, so row 0 of the image comes from the last row read.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&bottom_up[static_cast<std::size_t>(image.height - 1 - y) * row], row,
                    &image.rgba[static_cast<std::size_t>(y) * row]);
    // The window's alpha is whatever blending left there; a screenshot is opaque.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

namespace {

void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// The file as a whole, every step checked: a full disk shows only when the buffered bytes are
// written out, at the flush or the close.
bool write_whole_file(const std::string& path, const std::string& bytes, std::string* error) {
    // Cleared so that the message cannot quote an error left by some earlier call.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    // Closed even after a failed write, so the handle is not leaked.
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok && error) *error = fmt::format("cannot write '{}'{}{}", path, errno ? ": " : "", errno ? std::strerror(errno) : "");
    return ok;
}

}  // namespace

bool write_png(const PixelImage& image, const std::string& path, std::string* error) {
    if (image.width <= 0 || image.height <= 0) {
        if (error) *error = "the picture is empty";
        return false;
    }
    // Encoded in memory first, so a picture that fails to encode leaves a file already at `path`
    // untouched.
    std::string png;
    if (!stbi_write_png_to_func(append_bytes, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        if (error) *error = fmt::format("cannot encode '{}'", path);
        return false;
    }
    return write_whole_file(path, png, error);
}

}  // namespace ho
