#pragma once
// An RGBA8 image the renderer samples as a mesh's main texture. Textures are plain data shared
// through std::shared_ptr and uploaded on first use (and again after mark_changed()); the builders
// below make the game's procedural ones from code.

#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ho {

class Texture {
public:
    // A `width` × `height` image of one colour.
    Texture(int width, int height, const vec4& fill = vec4(1.0f));
    Texture(const Texture& other);
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows from the top, four bytes a pixel.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }

    vec4 pixel(int x, int y) const;
    // Out-of-range pixels are ignored.
    void set_pixel(int x, int y, const vec4& color);

    // Nearest-texel sampling keeps hard pixel edges; otherwise the texture is smoothed and mipmapped.
    bool pixelated = false;
    bool repeat = true;

    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }
    void mark_changed() { ++version_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
};

namespace texture_builder {

// `cells` × `cells` squares alternating between `a` and `b`.
std::shared_ptr<Texture> checker(int size, int cells, const vec4& a, const vec4& b);
// Value noise between `a` and `b`, tileable, the same for the same seed.
std::shared_ptr<Texture> noise(int size, float frequency, const vec4& a, const vec4& b, std::uint32_t seed = 1);
// Vertical streaks, like bark or planks.
std::shared_ptr<Texture> stripes(int size, int count, const vec4& a, const vec4& b, std::uint32_t seed = 1);

// A texture known by name: "white", "checker", "noise", "grass", "bark", "stone". Null for others.
std::shared_ptr<Texture> named(std::string_view name);

}  // namespace texture_builder

}  // namespace ho
