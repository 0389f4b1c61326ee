#pragma once
// Geometry as the game authors it: per-vertex positions, normals, colours and texture coordinates and
// a triangle list. A mesh is plain data shared through std::shared_ptr; the renderer uploads it the
// first time it is drawn and again whenever its version moves on, so code that edits a mesh in place
// calls mark_changed() afterwards.
//
// Winding: for every triangle (a, b, c), cross(b - a, c - a) points out of the surface. The renderer
// knows what that means on screen; generators and hand-made meshes only have to agree on it.

#include "platform/core/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ho {

struct Bounds {
    vec3 min{0.0f};
    vec3 max{0.0f};
    vec3 center() const { return (min + max) * 0.5f; }
    vec3 extents() const { return (max - min) * 0.5f; }
};

class Mesh {
public:
    Mesh();
    // A copy is a new mesh: it is uploaded on its own and may be changed without touching the original.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;

    std::vector<vec3> positions;
    // One per position; when empty the renderer works them out from the triangles.
    std::vector<vec3> normals;
    // One per position, or empty for white.
    std::vector<vec4> colors;
    // One per position, or empty for (0, 0).
    std::vector<vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::size_t vertex_count() const { return positions.size(); }
    std::size_t triangle_count() const { return indices.size() / 3; }

    // Identifies this mesh's data for the renderer's caches; never reused within a run.
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }
    void mark_changed() { ++version_; }

    // Smooth normals: at each vertex, the faces sharing it, weighted by their angle there.
    void recalculate_normals();
    // Gives every triangle vertices of its own and the face's normal: the faceted low-poly look
    // whatever the source mesh shared.
    void flatten();
    // Every vertex takes `color`.
    void set_color(const vec4& color);
    // Adds `other`, moved by `transform`, as more triangles of this mesh (a trunk and its crown
    // become one mesh, one draw).
    void append(const Mesh& other, const mat4& transform = mat4(1.0f));

    Bounds bounds() const;
    // Empty when the mesh can be drawn; otherwise what is wrong with it.
    std::string problem() const;

private:
    std::uint64_t id_;
    std::uint64_t version_ = 1;
};

}  // namespace ho
