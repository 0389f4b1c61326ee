#pragma once
// A mesh in the form the renderer's vertex buffers hold it: 16 to 28 bytes a vertex where the
// authored arrays take 44 or more, and for flat faces of one colour each about a vertex a face
// instead of three (see `normals`). The same bytes go into GL and come back out of it, so a mesh
// whose arrays are gone can still be drawn by another renderer.

#include "platform/core/math.h"
#include "platform/render/mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ho {

// A vertex unpacked: the position as authored, the normal in ten bits an axis
// (GL_INT_2_10_10_10_REV, normalised), the colour in a byte a channel, the texture coordinates.
struct PackedVertex {
    vec3 position{0.0f};
    std::uint32_t normal = 0;
    std::uint8_t color[4] = {255, 255, 255, 255};
    vec2 uv{0.0f};
};

struct PackedMesh {
    enum class Indices : std::uint8_t { none, u16, u32 };

    // Without normals when every face is flat and of one colour, as the woodland's are: the lit
    // shader works a face's normal out from its plane on screen, which is the same, and takes its
    // colour from its last corner, so corners at one place can share a vertex. The faceted look
    // then costs about a vertex a face instead of three.
    bool normals = true;
    // Texture coordinates only for a mesh that has them.
    bool textured = false;
    Indices index_type = Indices::none;
    std::uint32_t vertex_count = 0;
    // The corners drawn: the indices, or the vertices in order when there are none.
    std::uint32_t element_count = 0;
    Bounds bounds;
    std::vector<std::uint8_t> vertices;  // vertex_count × vertex_size()
    std::vector<std::uint8_t> indices;   // element_count × index_size(); empty for Indices::none

    // Where each attribute lies in a vertex: the position first, then the normal, colour and
    // texture coordinates that are there.
    static constexpr std::size_t position_offset = 0;
    static constexpr std::size_t normal_offset = 12;
    std::size_t color_offset() const { return normals ? 16 : 12; }
    std::size_t uv_offset() const { return color_offset() + 4; }
    std::size_t vertex_size() const { return uv_offset() + (textured ? 8 : 0); }
    std::size_t index_size() const { return index_type == Indices::u16 ? 2 : index_type == Indices::u32 ? 4 : 0; }
    std::size_t bytes() const { return vertices.size() + indices.size(); }
    bool empty() const { return element_count == 0; }

    // `mesh` as the renderer draws it: normals worked out when it has none, white where it has no
    // colours. Vertices each used by one corner are put in the corners' order and need no indices.
    // The triangles are the same, in the same order, though a face may start at another corner.
    // A mesh that cannot be drawn (Mesh::problem) or has no triangles packs to an empty one.
    static PackedMesh pack(const Mesh& mesh);
    // The same without the bytes.
    PackedMesh layout() const;

    // The `i`th vertex; what the mesh does not store reads as the defaults above.
    PackedVertex vertex(std::size_t i) const;
    // The vertex the `i`th corner uses.
    std::uint32_t index(std::size_t i) const;
};

std::uint32_t pack_normal(const vec3& normal);
vec3 unpack_normal(std::uint32_t packed);

}  // namespace ho
