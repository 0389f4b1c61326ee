#pragma once
// Basic shapes, built faceted (every face has its own vertices and normal) for the flat low-poly
// look. Every shape is centred on its origin; a size is the shape's full extent along an axis, so
// a box of size 1 fits the unit cube. Heights run along Y, planes face +Y.

#include "platform/core/math.h"
#include "platform/render/mesh.h"

#include <memory>
#include <string_view>

namespace ho::mesh_builder {

inline constexpr vec4 white{1.0f, 1.0f, 1.0f, 1.0f};

Mesh box(const vec3& size = vec3(1.0f), const vec4& color = white);
// An icosahedron cut `subdivisions` times (0: 20 faces, 1: 80, 2: 320), on a sphere of `diameter`.
Mesh icosphere(float diameter = 1.0f, int subdivisions = 1, const vec4& color = white);
// Upright, `segments` sides around.
Mesh cylinder(float diameter = 1.0f, float height = 1.0f, int segments = 10, const vec4& color = white);
// Base at -height/2, tip at +height/2.
Mesh cone(float diameter = 1.0f, float height = 1.0f, int segments = 10, const vec4& color = white);
// Upright; `height` is the whole length including both round ends (at least the diameter).
Mesh capsule(float diameter = 1.0f, float height = 2.0f, int segments = 10, int cap_rings = 3,
             const vec4& color = white);
// A grid on the XZ plane facing +Y, `segments` squares along each side; texture coordinates run
// 0..1 across it.
Mesh plane(const vec2& size = vec2(10.0f), int segments = 1, const vec4& color = white);

// The shape known by `name` ("box", "sphere", "cylinder", "cone", "capsule", "plane"), fitted into
// `size` (x, y, z extents; a plane uses x and z), with `segments` around or across (0: the shape's
// own default). Null for an unknown name.
std::shared_ptr<Mesh> named_shape(std::string_view name, const vec3& size = vec3(1.0f), int segments = 0);
bool is_shape_name(std::string_view name);

}  // namespace ho::mesh_builder
