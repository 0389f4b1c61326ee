#include "app/game_icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {
namespace {

using ho::vec2;
using ho::vec3;
using ho::vec4;

// A shape as a signed distance in the icon's unit square (y down): below zero is inside.
struct Shape {
    enum Kind { circle, ellipse, box } kind;
    vec2 centre;
    vec2 size;  // radius (circle: x), radii (ellipse), half extents (box)
    float corner = 0.0f;
    vec4 colour;

    float distance(vec2 p) const {
        const vec2 d = p - centre;
        switch (kind) {
            case circle: return glm::length(d) - size.x;
            case ellipse: {
                // Close enough for edges a pixel wide: the distance in the circle the ellipse stretches.
                const vec2 q = d / size;
                return (glm::length(q) - 1.0f) * std::min(size.x, size.y);
            }
            case box: {
                const vec2 q = glm::abs(d) - size + corner;
                return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - corner;
            }
        }
        return 1.0f;
    }
};

const vec4 bark{0.45f, 0.30f, 0.18f, 1.0f};
const vec4 bark_dark{0.33f, 0.21f, 0.12f, 1.0f};
const vec4 leaves{0.18f, 0.45f, 0.21f, 1.0f};
const vec4 leaves_light{0.29f, 0.58f, 0.27f, 1.0f};
const vec4 fur{0.80f, 0.38f, 0.13f, 1.0f};
const vec4 fur_light{0.90f, 0.50f, 0.20f, 1.0f};
const vec4 belly{0.97f, 0.86f, 0.68f, 1.0f};
const vec4 ink{0.08f, 0.06f, 0.05f, 1.0f};

// A smooth curve through p1 and p2 (Catmull-Rom), t from 0 to 1 between them.
vec2 through(vec2 p0, vec2 p1, vec2 p2, vec2 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// The tail: circles along its curl, thickest in the middle, a lighter stroke down its middle.
void add_tail(std::vector<Shape>& shapes) {
    const vec2 path[] = {{0.27f, 0.82f}, {0.15f, 0.66f}, {0.13f, 0.46f}, {0.20f, 0.32f}, {0.31f, 0.30f}, {0.33f, 0.38f}};
    const float radii[] = {0.06f, 0.085f, 0.095f, 0.085f, 0.06f, 0.04f};
    const int last = static_cast<int>(std::size(path)) - 1;
    constexpr int steps = 12;
    for (const auto& [colour, thickness] : {std::pair{fur, 1.0f}, std::pair{fur_light, 0.55f}})
        for (int i = 0; i < last; ++i)
            for (int s = 0; s < steps; ++s) {
                const float t = static_cast<float>(s) / steps;
                const vec2 centre = through(path[std::max(i - 1, 0)], path[i], path[i + 1], path[std::min(i + 2, last)], t);
                const float radius = glm::mix(radii[i], radii[i + 1], t) * thickness;
                shapes.push_back({Shape::circle, centre, {radius, 0.0f}, 0.0f, colour});
            }
}

// Back to front.
std::vector<Shape> icon_shapes() {
    std::vector<Shape> s;
    s.push_back({Shape::ellipse, {0.5f, 1.02f}, {0.75f, 0.17f}, 0.0f, {0.16f, 0.36f, 0.17f, 1.0f}});
    s.push_back({Shape::box, {0.71f, 0.62f}, {0.13f, 0.42f}, 0.04f, bark});
    s.push_back({Shape::ellipse, {0.71f, 0.93f}, {0.22f, 0.07f}, 0.0f, bark});
    s.push_back({Shape::box, {0.79f, 0.62f}, {0.03f, 0.36f}, 0.03f, bark_dark});
    // The hollow and the light in it.
    s.push_back({Shape::ellipse, {0.70f, 0.56f}, {0.065f, 0.10f}, 0.0f, {0.12f, 0.07f, 0.04f, 1.0f}});
    s.push_back({Shape::ellipse, {0.70f, 0.59f}, {0.042f, 0.062f}, 0.0f, {1.0f, 0.74f, 0.32f, 1.0f}});
    // The crown over everything behind the squirrel.
    s.push_back({Shape::circle, {0.64f, 0.14f}, {0.21f, 0.0f}, 0.0f, leaves});
    s.push_back({Shape::circle, {0.88f, 0.20f}, {0.17f, 0.0f}, 0.0f, leaves});
    s.push_back({Shape::circle, {0.42f, 0.08f}, {0.15f, 0.0f}, 0.0f, leaves});
    s.push_back({Shape::circle, {0.58f, 0.10f}, {0.11f, 0.0f}, 0.0f, leaves_light});
    s.push_back({Shape::circle, {0.84f, 0.13f}, {0.09f, 0.0f}, 0.0f, leaves_light});
    // The squirrel, sitting and facing the oak.
    add_tail(s);
    s.push_back({Shape::ellipse, {0.37f, 0.70f}, {0.12f, 0.155f}, 0.0f, fur});
    s.push_back({Shape::ellipse, {0.41f, 0.73f}, {0.06f, 0.10f}, 0.0f, belly});
    s.push_back({Shape::ellipse, {0.41f, 0.87f}, {0.08f, 0.028f}, 0.0f, fur});
    s.push_back({Shape::ellipse, {0.40f, 0.405f}, {0.026f, 0.05f}, 0.0f, fur});
    s.push_back({Shape::circle, {0.43f, 0.50f}, {0.085f, 0.0f}, 0.0f, fur});
    s.push_back({Shape::ellipse, {0.48f, 0.53f}, {0.045f, 0.035f}, 0.0f, fur_light});
    s.push_back({Shape::circle, {0.455f, 0.485f}, {0.015f, 0.0f}, 0.0f, ink});
    s.push_back({Shape::circle, {0.515f, 0.52f}, {0.011f, 0.0f}, 0.0f, ink});
    // An acorn held to its chest.
    s.push_back({Shape::ellipse, {0.47f, 0.66f}, {0.032f, 0.04f}, 0.0f, {0.55f, 0.35f, 0.16f, 1.0f}});
    s.push_back({Shape::ellipse, {0.47f, 0.63f}, {0.036f, 0.016f}, 0.0f, {0.36f, 0.24f, 0.12f, 1.0f}});
    return s;
}

// The evening sky behind it all, lighter toward the horizon.
vec4 sky(vec2 p) { return glm::mix(vec4{0.20f, 0.34f, 0.52f, 1.0f}, vec4{0.93f, 0.70f, 0.45f, 1.0f}, p.y); }

const Shape frame{Shape::box, {0.5f, 0.5f}, {0.5f, 0.5f}, 0.18f, {}};

// Premultiplied colour of one sample point.
vec4 sample(const std::vector<Shape>& shapes, vec2 p) {
    if (frame.distance(p) > 0.0f) return vec4(0.0f);
    vec4 colour = sky(p);
    for (const Shape& shape : shapes)
        if (shape.distance(p) < 0.0f) colour = shape.colour;
    return colour;
}

}  // namespace

ho::PixelImage paint_game_icon(int size) {
    ho::PixelImage image;
    if (size <= 0) return image;
    image.width = image.height = size;
    image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const std::vector<Shape> shapes = icon_shapes();
    // Small icons need more samples a pixel for smooth edges; large ones have edges to spare.
    const int grid = size <= 64 ? 4 : 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            vec4 sum(0.0f);
            for (int j = 0; j < grid; ++j)
                for (int i = 0; i < grid; ++i) {
                    const vec2 p{(x + (i + 0.5f) / grid) / size, (y + (j + 0.5f) / grid) / size};
                    const vec4 c = sample(shapes, p);
                    sum += vec4(vec3(c) * c.a, c.a);
                }
            sum /= static_cast<float>(grid * grid);
            const vec3 straight = sum.a > 0.0f ? vec3(sum) / sum.a : vec3(0.0f);
            std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(std::lround(std::clamp(straight[k], 0.0f, 1.0f) * 255.0f));
            px[3] = static_cast<std::uint8_t>(std::lround(std::clamp(sum.a, 0.0f, 1.0f) * 255.0f));
        }
    return image;
}

}  // namespace game
