/*
 * Generates the basic solids and a flat grid, faceted and centred on the origin. The solids feed
 * vertices and triangles into a Shape, which settles the winding, gives each face its own vertices
 * and applies the colour. Because of that, the generators can list corners in whichever direction
 * is handy, as long as the solid is convex around the origin. The plane has no inside and so
 * writes its own winding. named_shape picks a generator by name and stretches the result to the
 * size asked for.
 */
#include "platform/render/mesh_builder.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace ho::mesh_builder {
namespace {

constexpr float pi = 3.14159265358979f;

// Builds an indexed mesh whose triangles may come in either winding, then turns each so that it
// faces away from `center` (all the shapes here are convex around their origin) and facets it.
class Shape {
public:
    // Position and texture coordinate go in together, so the two arrays stay the same length; the
    // returned index is what triangle and quad take.
    std::uint32_t vertex(const vec3& p, const vec2& uv) {
        mesh_.positions.push_back(p);
        mesh_.uvs.push_back(uv);
        return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
    }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const vec3& pa = mesh_.positions[a];
        const vec3& pb = mesh_.positions[b];
        const vec3& pc = mesh_.positions[c];
        vec3 n = glm::cross(pb - pa, pc - pa);
        // The squared cross product is four times the squared area, so the limit drops triangles
        // smaller than about 5e-8 in area.
        if (glm::dot(n, n) < 1e-14f) return;  // a sliver at a pole adds nothing but trouble
        vec3 centroid = (pa + pb + pc) / 3.0f;
        // The centroid serves as the outward direction, which holds because the origin is inside
        // the shape. Corners (0, 1, 0), (1, 1, 0), (0, 1, 1) give the normal (0, -1, 0) and a dot
        // product of -1, so b and c swap and the face looks up.
        if (glm::dot(n, centroid) < 0.0f) std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }
    // The corners must go round the edge in order, since the cut runs from a to c. Each half finds
    // its own winding.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // Colour comes after flattening, because set_color fills one entry per position and flattening
    // changes how many there are. White leaves the colour array empty, which means the same. The
    // mesh is moved out, so the Shape is spent afterwards.
    Mesh finish(const vec4& color) {
        mesh_.flatten();
        if (color != white) mesh_.set_color(color);
        return std::move(mesh_);
    }

private:
    Mesh mesh_;
};

// A ring of `segments` points at height y; the first point is repeated at the end so the texture's
// seam has vertices of its own.
std::vector<std::uint32_t> ring(Shape& shape, float radius, float y, int segments, float v) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments);
        float a = t * 2.0f * pi;
        // Angle 0 lies on +Z and the ring turns toward +X: with 4 segments, point 0 is (0, y,
        // radius) and point 1 is (radius, y, 0).
        out.push_back(shape.vertex({std::sin(a) * radius, y, std::cos(a) * radius}, {t, v}));
    }
    return out;
}

void cap(Shape& shape, const std::vector<std::uint32_t>& rim, float radius, float y, int segments) {
    std::uint32_t center = shape.vertex({0.0f, y, 0.0f}, {0.5f, 0.5f});
    // The rim holds segments + 1 entries, so i + 1 stays in range without wrapping round.
    for (int i = 0; i < segments; ++i) shape.triangle(center, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>(i + 1)]);
}

}  // namespace

Mesh box(const vec3& size, const vec4& color) {
    Shape shape;
    const vec3 h = size * 0.5f;
    // Each face: its normal axis and two axes spanning it.
    const std::array<std::array<vec3, 3>, 6> faces = {{
        {vec3_right, vec3_up, vec3_forward},
        {vec3_left, vec3_up, vec3_forward},
        {vec3_up, vec3_right, vec3_forward},
        {vec3_down, vec3_right, vec3_forward},
        {vec3_forward, vec3_right, vec3_up},
        {vec3_back, vec3_right, vec3_up},
    }};
    // The centre and the two spans are scaled by the half size component by component: a size of
    // (2, 4, 6) gives h = (1, 2, 3). Some of these axis triples run clockwise seen from outside,
    // which Shape puts right.
    for (const auto& [n, u, v] : faces) {
        vec3 c = n * h;
        vec3 du = u * h;
        vec3 dv = v * h;
        std::uint32_t a = shape.vertex(c - du - dv, {0, 0});
        std::uint32_t b = shape.vertex(c + du - dv, {1, 0});
        std::uint32_t cc = shape.vertex(c + du + dv, {1, 1});
        std::uint32_t d = shape.vertex(c - du + dv, {0, 1});
        shape.quad(a, b, cc, d);
    }
    return shape.finish(color);
}

Mesh icosphere(float diameter, int subdivisions, const vec4& color) {
    // Each level multiplies the 20 faces by four, so 5 already means 20480 faces and, once
    // flattened, 61440 vertices.
    subdivisions = std::clamp(subdivisions, 0, 5);
    // The golden ratio; the points below are the twelve corners of an icosahedron before they are
    // brought onto the unit sphere.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<vec3> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<std::uint32_t, 3>> faces = {
        {0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
        {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (vec3& p : points) p = glm::normalize(p);
    for (int s = 0; s < subdivisions; ++s) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
        auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
            // Neighbouring triangles walk their common edge in opposite directions. Sorting the
            // pair gives both the same key, so the midpoint is made once: 12 points and 30 edges
            // become 42 points.
            auto key = std::minmax(a, b);
            auto [it, inserted] = midpoints.try_emplace(key, 0u);
            if (inserted) {
                // Normalising pushes the midpoint out onto the sphere; left on the edge, the finer
                // faces would lie flat in the old ones.
                points.push_back(glm::normalize(points[a] + points[b]));
                it->second = static_cast<std::uint32_t>(points.size() - 1);
            }
            return it->second;
        };
        std::vector<std::array<std::uint32_t, 3>> finer;
        for (const auto& [a, b, c] : faces) {
            std::uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one. They go into a new list because the loop
            // is still reading the old one.
            finer.push_back({a, ab, ca});
            finer.push_back({b, bc, ab});
            finer.push_back({c, ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces = std::move(finer);
    }
    Shape shape;
    const float radius = diameter * 0.5f;
    std::vector<std::uint32_t> ids;
    for (const vec3& p : points) {
        // u is 0.5 at +Z and 0.75 at +X, and v runs from 0 at the bottom to 1 at the top. The
        // clamp keeps a y that rounding took just past 1 from making asin return NaN.
        vec2 uv{0.5f + std::atan2(p.x, p.z) / (2.0f * pi), 0.5f + std::asin(std::clamp(p.y, -1.0f, 1.0f)) / pi};
        ids.push_back(shape.vertex(p * radius, uv));
    }
    for (const auto& [a, b, c] : faces) shape.triangle(ids[a], ids[b], ids[c]);
    return shape.finish(color);
}

Mesh cylinder(float diameter, float height, int segments, const vec4& color) {
    segments = std::max(segments, 3);
    Shape shape;
    const float r = diameter * 0.5f;
    const float h = height * 0.5f;
    auto bottom = ring(shape, r, -h, segments, 0.0f);
    auto top = ring(shape, r, h, segments, 1.0f);
    // Ten segments make 20 side triangles and 10 for each cap. The caps reuse the rim vertices,
    // yet the edge stays sharp because finish() separates the faces.
    for (int i = 0; i < segments; ++i) {
        auto k = static_cast<std::size_t>(i);
        shape.quad(bottom[k], bottom[k + 1], top[k + 1], top[k]);
    }
    cap(shape, bottom, r, -h, segments);
    cap(shape, top, r, h, segments);
    return shape.finish(color);
}

Mesh cone(float diameter, float height, int segments, const vec4& color) {
    segments = std::max(segments, 3);
    Shape shape;
    const float r = diameter * 0.5f;
    const float h = height * 0.5f;
    auto base = ring(shape, r, -h, segments, 0.0f);
    for (int i = 0; i < segments; ++i) {
        auto k = static_cast<std::size_t>(i);
        float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
        // Each side gets a tip vertex of its own, with u in the middle of its slice (0.125, 0.375
        // and so on for 4 segments), so the texture does not lean to one side.
        std::uint32_t tip = shape.vertex({0.0f, h, 0.0f}, {u, 1.0f});
        shape.triangle(base[k], base[k + 1], tip);
    }
    cap(shape, base, r, -h, segments);
    return shape.finish(color);
}

Mesh capsule(float diameter, float height, int segments, int cap_rings, const vec4& color) {
    segments = std::max(segments, 3);
    cap_rings = std::max(cap_rings, 1);
    Shape shape;
    const float r = diameter * 0.5f;
    // The height includes the round ends: diameter 1 and height 2 give r = 0.5 and a half body of
    // 0.5. A height below the diameter leaves no body, and the result is a sphere of that
    // diameter.
    const float half_body = std::max(height * 0.5f - r, 0.0f);
    const float total = half_body * 2.0f + diameter;
    // Rings from the bottom pole to the top pole; the two ends' equators bound the straight body.
    std::vector<std::vector<std::uint32_t>> rings;
    auto add_ring = [&](float ring_radius, float y) {
        rings.push_back(ring(shape, ring_radius, y, segments, total > 0.0f ? (y / total + 0.5f) : 0.5f));
    };
    // Starts one step above the pole and ends on the lower equator: with 3 cap rings the angles
    // are -60, -30 and 0 degrees.
    for (int i = 1; i <= cap_rings; ++i) {
        float a = -0.5f * pi + 0.5f * pi * static_cast<float>(i) / static_cast<float>(cap_rings);
        add_ring(std::cos(a) * r, std::sin(a) * r - half_body);
    }
    // Without a straight body the two equators coincide, and a second ring would only add a band
    // of no height.
    if (half_body > 0.0f) add_ring(r, half_body);
    // Stops short of the upper pole: 30 and 60 degrees for 3 cap rings. Rings are added in rising
    // order because the loop below joins each one to the next.
    for (int i = 1; i < cap_rings; ++i) {
        float a = 0.5f * pi * static_cast<float>(i) / static_cast<float>(cap_rings);
        add_ring(std::cos(a) * r, std::sin(a) * r + half_body);
    }
    for (std::size_t ri = 0; ri + 1 < rings.size(); ++ri)
        for (int i = 0; i < segments; ++i) {
            auto k = static_cast<std::size_t>(i);
            shape.quad(rings[ri][k], rings[ri][k + 1], rings[ri + 1][k + 1], rings[ri + 1][k]);
        }
    // The poles are single points closed with fans. With one cap ring and no body, the front and
    // back rings are the same and the fans alone make the shape.
    std::uint32_t south = shape.vertex({0.0f, -half_body - r, 0.0f}, {0.5f, 0.0f});
    std::uint32_t north = shape.vertex({0.0f, half_body + r, 0.0f}, {0.5f, 1.0f});
    for (int i = 0; i < segments; ++i) {
        auto k = static_cast<std::size_t>(i);
        shape.triangle(south, rings.front()[k], rings.front()[k + 1]);
        shape.triangle(north, rings.back()[k], rings.back()[k + 1]);
    }
    return shape.finish(color);
}

// Does not go through Shape: the plane contains the origin, so the centroid test would give 0 and
// could not tell up from down. size.y is the depth along z.
Mesh plane(const vec2& size, int segments, const vec4& color) {
    segments = std::max(segments, 1);
    Mesh mesh;
    const int n = segments + 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(segments);
            float v = static_cast<float>(z) / static_cast<float>(segments);
            mesh.positions.push_back({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y});
            mesh.uvs.push_back({u, v});
        }
    for (int z = 0; z < segments; ++z)
        for (int x = 0; x < segments; ++x) {
            // Vertices lie row by row, n to a row. With 2 segments n is 3, and the cell x = 1, z =
            // 1 has a = 4, b = 5, c = 7, d = 8.
            auto a = static_cast<std::uint32_t>(z * n + x);
            std::uint32_t b = a + 1;
            auto c = static_cast<std::uint32_t>(a + static_cast<std::uint32_t>(n));
            std::uint32_t d = c + 1;
            // (x, z) -> (x, z+1) -> (x+1, z+1) turns toward +Y.
            mesh.indices.insert(mesh.indices.end(), {a, c, d, a, d, b});
        }
    mesh.flatten();
    if (color != white) mesh.set_color(color);
    return mesh;
}

// Lists the same names that named_shape handles; a new shape has to be added in both places.
bool is_shape_name(std::string_view name) {
    return name == "box" || name == "sphere" || name == "cylinder" || name == "cone" || name == "capsule" ||
           name == "plane";
}

// A segment count of 0 or less picks the shape's default, and an unknown name gives null. For the
// sphere the count is the number of subdivisions, so its default of 2 means 320 faces.
std::shared_ptr<Mesh> named_shape(std::string_view name, const vec3& size, int segments) {
    // The shape is built for a unit size and stretched, so that only the segment count changes the
    // faces; a non-uniform stretch of a faceted mesh needs its normals worked out again.
    auto stretched = [&](Mesh mesh, const vec3& scale) {
        Mesh out;
        out.append(mesh, glm::scale(mat4(1.0f), scale));
        out.flatten();
        return std::make_shared<Mesh>(std::move(out));
    };
    if (name == "box") return std::make_shared<Mesh>(box(size));
    if (name == "sphere") return stretched(icosphere(1.0f, segments > 0 ? segments : 2), size);
    if (name == "cylinder") return stretched(cylinder(1.0f, 1.0f, segments > 0 ? segments : 10), size);
    if (name == "cone") return stretched(cone(1.0f, 1.0f, segments > 0 ? segments : 10), size);
    if (name == "capsule") {
        // The round ends stay round: the diameter is the smaller of x and z.
        float d = std::max(std::min(size.x, size.z), 1e-4f);
        Mesh m = capsule(d, std::max(size.y, d), segments > 0 ? segments : 10, 3);
        // The lower limit on d keeps these divisions finite when x or z is 0.
        return stretched(std::move(m), vec3(size.x / d, 1.0f, size.z / d));
    }
    if (name == "plane") return std::make_shared<Mesh>(plane({size.x, size.z}, segments > 0 ? segments : 1));
    return nullptr;
}

}  // namespace ho::mesh_builder
