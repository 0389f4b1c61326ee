/*
 * Keeps RGBA8 images in main memory and fills them with procedural patterns. Texture converts
 * between float colours and bytes on access; the builders make a square one, walk its pixels and
 * mix two colours by a cell test or by hashed value noise. The named recipes build a new texture
 * on each call, so a caller that wants to share one must keep the pointer. Writing pixels does not
 * raise the version, so mark_changed() has to follow edits made after an upload.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ho {
namespace {

// Starts at 1, which leaves 0 free to mean no texture. The atomic counter keeps ids distinct
// across threads; relaxed order is enough because no other data depends on it.
std::uint64_t next_texture_id() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

// Clamps before scaling so the cast cannot overflow, and rounds to nearest: 0.5 becomes 127.5 and
// then 128.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Unsigned overflow wraps by definition, so the result is the same on every platform. The shifts
// carry high bits down into the low 16 that lattice() uses.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float lattice(int x, int y, int period, std::uint32_t seed) {
    // The second modulo handles negative cells: with period 8, -1 gives -1, then 7. The period
    // must be above zero.
    auto wrap = [period](int v) { return static_cast<std::uint32_t>(((v % period) + period) % period); };
    return static_cast<float>(hash(wrap(x), wrap(y), seed) & 0xffffu) / 65535.0f;
}

// Smooth value noise that tiles every `period` lattice cells.
float value_noise(float x, float y, int period, std::uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0);
    float fy = y - static_cast<float>(y0);
    // Smoothstep makes the slope zero at the cell borders, which hides creases between cells; 0.25
    // becomes about 0.16.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

}  // namespace

// Sizes below 1 become 1, so the pixel buffer is never empty.
Texture::Texture(int width, int height, const vec4& fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), id_(next_texture_id()) {
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    const std::uint8_t rgba[4] = {to_byte(fill.r), to_byte(fill.g), to_byte(fill.b), to_byte(fill.a)};
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = rgba[i % 4];
}

// The copy takes its own id, so anything keyed on ids can tell it from the source, and its version
// starts again at 1.
Texture::Texture(const Texture& other)
    : pixelated(other.pixelated),
      repeat(other.repeat),
      width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels_),
      id_(next_texture_id()) {}

// Outside the image this reads as transparent black; it does not wrap, whatever `repeat` says.
vec4 Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return vec4(0.0f);
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
    return vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture::set_pixel(int x, int y, const vec4& color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
    p[0] = to_byte(color.r);
    p[1] = to_byte(color.g);
    p[2] = to_byte(color.b);
    p[3] = to_byte(color.a);
}

namespace texture_builder {

std::shared_ptr<Texture> checker(int size, int cells, const vec4& a, const vec4& b) {
    auto t = std::make_shared<Texture>(size, size);
    cells = std::max(cells, 1);
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) {
            // Multiplying first spreads the cells evenly when the size is not a multiple of them.
            // At size 64 with 8 cells, x = 7 is in cell 0 and x = 8 in cell 1.
            int cx = x * cells / t->width();
            int cy = y * cells / t->height();
            t->set_pixel(x, y, ((cx + cy) % 2 == 0) ? a : b);
        }
    return t;
}

std::shared_ptr<Texture> noise(int size, float frequency, const vec4& a, const vec4& b, std::uint32_t seed) {
    auto t = std::make_shared<Texture>(size, size);
    // Rounded to a whole number of cells, since only then does the right edge continue into the
    // left one. The finer octave has four times the cells and four times the period for the same
    // reason.
    int period = std::max(1, static_cast<int>(std::lround(frequency)));
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) {
            float u = static_cast<float>(x) / static_cast<float>(t->width()) * static_cast<float>(period);
            float v = static_cast<float>(y) / static_cast<float>(t->height()) * static_cast<float>(period);
            // Two octaves: broad patches with a little grain.
            float n = value_noise(u, v, period, seed) * 0.7f + value_noise(u * 4.0f, v * 4.0f, period * 4, seed + 7) * 0.3f;
            t->set_pixel(x, y, a + (b - a) * n);
        }
    return t;
}

std::shared_ptr<Texture> stripes(int size, int count, const vec4& a, const vec4& b, std::uint32_t seed) {
    auto t = std::make_shared<Texture>(size, size);
    count = std::max(count, 1);
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) {
            float u = static_cast<float>(x) / static_cast<float>(t->width()) * static_cast<float>(count);
            // Only two cells down against `count` across stretches the noise into streaks: at size
            // 64 and count 6 a cell is about 11 pixels wide and 32 high.
            float v = static_cast<float>(y) / static_cast<float>(t->height()) * 2.0f;
            float n = value_noise(u, v, count, seed);
            t->set_pixel(x, y, a + (b - a) * n);
        }
    return t;
}

std::shared_ptr<Texture> named(std::string_view name) {
    if (name == "white") return std::make_shared<Texture>(4, 4, vec4(1.0f));
    if (name == "checker") return checker(64, 8, vec4(1.0f), vec4(0.75f, 0.75f, 0.75f, 1.0f));
    // The natural ones are light, so the material colour tints them rather than darkens them.
    if (name == "noise") return noise(128, 8.0f, vec4(0.8f, 0.8f, 0.8f, 1.0f), vec4(1.0f));
    if (name == "grass") return noise(128, 6.0f, vec4(0.82f, 0.9f, 0.75f, 1.0f), vec4(1.0f, 1.0f, 0.92f, 1.0f), 3);
    if (name == "bark") return stripes(64, 6, vec4(0.7f, 0.62f, 0.55f, 1.0f), vec4(1.0f), 5);
    if (name == "stone") return noise(128, 10.0f, vec4(0.75f, 0.75f, 0.78f, 1.0f), vec4(1.0f), 9);
    return nullptr;
}

}  // namespace texture_builder
}  // namespace ho
