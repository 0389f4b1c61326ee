#pragma once
// Geometry as the game authors it: per-vertex positions, normals, colours and texture coordinates and
// a triangle list. A mesh is plain data shared through std::shared_ptr; the renderer uploads it the
// first time it is drawn and again whenever its version moves on, so code that edits a mesh in place
// calls mark_changed() afterwards.
//
// A draw-only mesh is one nothing reads back once it is built, such as the woodland's scenery. Its
// data then need not be kept twice: the renderer that uploads it takes it, leaving the arrays empty
// (the bounds and counts stay), and hands it back in packed form when it lets its GL buffers go, so
// a later renderer, in another context, can draw the mesh too. Only while one renderer holds it can
// no other draw it; the game has one at a time.
//
// Winding: for every triangle (a, b, c), cross(b - a, c - a) points out of the surface. The renderer
// knows what that means on screen; generators and hand-made meshes only have to agree on it.

#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ho {

struct PackedMesh;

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
    ~Mesh();

    std::vector<vec3> positions;
    // One per position; when empty the renderer works them out from the triangles.
    std::vector<vec3> normals;
    // One per position, or empty for white.
    std::vector<vec4> colors;
    // One per position, or empty for (0, 0).
    std::vector<vec2> uvs;
    std::vector<std::uint32_t> indices;

    // Set by whoever builds the mesh, before it is first drawn (see the top of this file).
    bool draw_only = false;
    // False once a draw-only mesh's data has gone into its packed form or to a renderer: the arrays
    // are empty then, and copies, assignments and append() find nothing in them (a copy shares the
    // packed form while no renderer holds it).
    bool has_arrays() const { return !packed_ && !hold_; }
    // For a draw-only mesh: lets go of the arrays now, before any renderer, keeping the packed form
    // (a fraction of their size) that a renderer uploads and takes. Nothing for other meshes.
    void pack();
    // The packed form while the mesh has one (null while it has its arrays or a renderer holds it).
    const PackedMesh* packed() const { return packed_.get(); }

    std::size_t vertex_count() const { return has_arrays() ? positions.size() : kept_.vertices; }
    std::size_t triangle_count() const { return has_arrays() ? indices.size() / 3 : kept_.triangles; }

    // Identifies this mesh's data for the renderer's caches; never reused within a run.
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }
    // Whatever a renderer or the packed form held of the old data is dropped: the arrays are the mesh.
    void mark_changed();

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
    friend class FrameRenderer;
    // A renderer's claim on a draw-only mesh's data: it points back at the mesh for as long as both
    // live, so the renderer can hand the data back when it lets its buffers go.
    struct Hold {
        Mesh* mesh = nullptr;
    };
    struct Kept {
        std::size_t vertices = 0;
        std::size_t triangles = 0;
        Bounds bounds;
    };
    // The data, uploaded from `uploaded`, now lives with the renderer that keeps `hold`.
    void hand_to(std::shared_ptr<Hold> hold, const PackedMesh& uploaded);
    // That renderer lets go: the data comes back packed.
    void hand_back(std::shared_ptr<const PackedMesh> packed);
    void let_go_of_arrays(const PackedMesh& data);
    void drop_hold();

    std::uint64_t id_;
    std::uint64_t version_ = 1;
    std::shared_ptr<const PackedMesh> packed_;
    std::shared_ptr<Hold> hold_;
    Kept kept_;
};

}  // namespace ho
