// Meshes packed for the GPU draw the same triangles as the arrays they came from: every corner in
// the same place, the same winding, the colours, normals and texture coordinates the shader reads;
// flat faces of one colour share corners, and a draw-only mesh keeps its counts and bounds while
// the packed form or a renderer holds its data.

#include "platform/render/mesh_builder.h"
#include "platform/render/packed_mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

using namespace ho;

namespace {

unsigned next(unsigned& seed) { return seed = seed * 1664525u + 1013904223u; }

// Each face its own colour, as the woodland's are.
Mesh with_face_colors(Mesh m, unsigned seed = 3) {
    m.colors.resize(m.positions.size());
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const vec4 c(static_cast<float>(next(seed) >> 24) / 255.0f, static_cast<float>(next(seed) >> 24) / 255.0f,
                     static_cast<float>(next(seed) >> 24) / 255.0f, 1.0f);
        for (int k = 0; k < 3; ++k) m.colors[m.indices[t + static_cast<std::size_t>(k)]] = c;
    }
    return m;
}

// Corners at the same place made one, as a smooth mesh has them.
Mesh welded(const Mesh& m) {
    Mesh out;
    std::map<std::tuple<float, float, float>, std::uint32_t> seen;
    for (std::uint32_t i : m.indices) {
        const vec3& p = m.positions[i];
        auto [it, fresh] = seen.try_emplace({p.x, p.y, p.z}, static_cast<std::uint32_t>(out.positions.size()));
        if (fresh) out.positions.push_back(p);
        out.indices.push_back(it->second);
    }
    return out;
}

// `count` triangles standing apart, sharing no corner, like tufts of grass.
Mesh lone_triangles(int count) {
    Mesh m;
    for (int i = 0; i < count; ++i) {
        const vec3 at(static_cast<float>(i) * 0.5f, 0.0f, 0.0f);
        for (const vec3& corner : {vec3(0.0f), vec3(0.1f, 0.3f, 0.0f), vec3(0.2f, 0.0f, 0.0f)}) {
            m.indices.push_back(static_cast<std::uint32_t>(m.positions.size()));
            m.positions.push_back(at + corner);
        }
    }
    m.flatten();
    return with_face_colors(std::move(m));
}

std::array<std::uint8_t, 4> bytes_of(const vec4& c) {
    auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

bool same_bits(const vec3& a, const vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What is wrong with `packed` as a drawing of `mesh`, or nothing: triangle by triangle, the corners
// in the same places turned at most to start elsewhere, and what the shader reads of each.
std::string differences(const Mesh& mesh, const PackedMesh& packed) {
    if (packed.element_count != mesh.indices.size()) return "a different number of corners";
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const std::string face = "face " + std::to_string(t / 3) + ": ";
        std::uint32_t corner[3], original[3];
        for (std::size_t k = 0; k < 3; ++k) {
            corner[k] = packed.index(t + k);
            original[k] = mesh.indices[t + k];
            if (corner[k] >= packed.vertex_count) return face + "an index past the vertices";
        }
        int turn = -1;
        for (int r = 0; r < 3 && turn < 0; ++r) {
            bool all = true;
            for (int k = 0; k < 3; ++k)
                all = all && same_bits(packed.vertex(corner[k]).position, mesh.positions[original[(k + r) % 3]]);
            if (all) turn = r;
        }
        if (turn < 0) return face + "its corners moved or its winding turned";
        for (int k = 0; k < 3; ++k) {
            const PackedVertex v = packed.vertex(corner[k]);
            const std::uint32_t o = original[(k + turn) % 3];
            if (!mesh.uvs.empty() && v.uv != mesh.uvs[o]) return face + "texture coordinates differ";
            const auto want = bytes_of(mesh.colors.empty() ? vec4(1.0f) : mesh.colors[o]);
            // Without normals only the last corner's colour is read, for the whole face.
            const bool read = packed.normals || k == 2;
            if (read && !std::equal(want.begin(), want.end(), v.color)) return face + "a colour differs";
            if (packed.normals && glm::length(unpack_normal(v.normal) - safe_normalize(mesh.normals[o])) > 0.003f)
                return face + "a normal differs";
        }
    }
    return {};
}

TEST(PackedMesh, DrawsTheSameTrianglesInEveryLayout) {
    Mesh smooth = welded(mesh_builder::icosphere(1.0f, 2));
    smooth.recalculate_normals();
    Mesh shaded_within_faces = mesh_builder::icosphere(1.0f, 1);
    for (std::size_t i = 0; i < shaded_within_faces.positions.size(); ++i)
        shaded_within_faces.colors.push_back(vec4(shaded_within_faces.positions[i] * 0.5f + 0.5f, 1.0f));
    Mesh no_normals = welded(mesh_builder::box());
    Mesh big = welded(mesh_builder::plane(vec2(10.0f), 260));  // 261² vertices, past what 16 bits index
    for (vec3& p : big.positions) p.y = 0.2f * std::sin(p.x * 3.0f) * std::cos(p.z * 2.0f);
    big.recalculate_normals();

    struct Case {
        const char* name;
        Mesh mesh;
        bool normals;
        PackedMesh::Indices indices;
        std::size_t vertex_size;
    } cases[] = {
        {"flat faces of their own colours", with_face_colors(mesh_builder::icosphere(1.0f, 2)), false,
         PackedMesh::Indices::u16, 24},
        {"a flat grid of their own colours", with_face_colors(mesh_builder::plane(vec2(4.0f), 12)), false,
         PackedMesh::Indices::u16, 24},
        {"flat faces of one colour, textured", mesh_builder::box(), false, PackedMesh::Indices::u16, 24},
        {"lone faces, nothing to share", lone_triangles(40), false, PackedMesh::Indices::none, 16},
        {"smooth normals", smooth, true, PackedMesh::Indices::u16, 20},
        {"colours that change across a face", shaded_within_faces, true, PackedMesh::Indices::none, 28},
        {"normals worked out", no_normals, true, PackedMesh::Indices::u16, 20},
        {"more vertices than 16 bits index", big, true, PackedMesh::Indices::u32, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.mesh.problem(), "");
        const PackedMesh packed = PackedMesh::pack(c.mesh);
        EXPECT_EQ(packed.normals, c.normals);
        EXPECT_EQ(packed.index_type, c.indices);
        EXPECT_EQ(packed.vertex_size(), c.vertex_size);
        EXPECT_EQ(packed.vertices.size(), packed.vertex_count * packed.vertex_size());
        EXPECT_EQ(packed.indices.size(), packed.element_count * packed.index_size());
        const Bounds b = c.mesh.bounds();
        EXPECT_EQ(packed.bounds.min, b.min);
        EXPECT_EQ(packed.bounds.max, b.max);
        // Compared with the normals the renderer works out for a mesh that has none.
        Mesh with_normals = c.mesh;
        if (with_normals.normals.empty()) with_normals.recalculate_normals();
        EXPECT_EQ(differences(with_normals, packed), "");
    }
}

TEST(PackedMesh, FlatFacesOfOneColourTakeAboutAVertexAFace) {
    const Mesh grid = with_face_colors(mesh_builder::plane(vec2(20.0f), 40));
    const PackedMesh packed = PackedMesh::pack(grid);
    ASSERT_FALSE(packed.normals);
    const std::size_t faces = grid.triangle_count();
    EXPECT_LE(packed.vertex_count, faces + faces / 10);
    // Against three vertices a face in corner order.
    EXPECT_LT(packed.bytes(), faces * 3 * packed.vertex_size() / 2);
    // Cannot be drawn, or nothing to draw: nothing packed.
    Mesh broken = grid;
    broken.indices.pop_back();
    EXPECT_TRUE(PackedMesh::pack(broken).empty());
    EXPECT_TRUE(PackedMesh::pack(Mesh()).empty());
}

TEST(PackedMesh, NormalsKeepTheirDirectionInTenBitsAnAxis) {
    const vec3 directions[] = {vec3_up, vec3_down, vec3_right, vec3_left, vec3_forward, vec3_back,
                               glm::normalize(vec3(1.0f, 1.0f, 1.0f)), glm::normalize(vec3(-0.3f, 0.9f, -0.1f)),
                               glm::normalize(vec3(0.001f, -1.0f, 0.02f)), vec3(0.0f, 5.0f, 0.0f)};
    for (const vec3& d : directions) {
        const vec3 back = unpack_normal(pack_normal(d));
        EXPECT_LT(glm::degrees(std::acos(std::min(1.0f, glm::dot(glm::normalize(back), glm::normalize(d))))), 0.2f)
            << d.x << ", " << d.y << ", " << d.z;
    }
    EXPECT_EQ(unpack_normal(pack_normal(vec3(0.0f))), vec3(0.0f));
}

TEST(Mesh, PackingADrawOnlyMeshKeepsItsCountsAndBounds) {
    Mesh m = with_face_colors(mesh_builder::icosphere(2.0f, 1));
    const std::size_t vertices = m.vertex_count(), triangles = m.triangle_count();
    const Bounds b = m.bounds();
    const auto version = m.version();

    Mesh other = m;
    other.pack();
    EXPECT_TRUE(other.has_arrays()) << "only a draw-only mesh is packed";

    Mesh broken = m;
    broken.draw_only = true;
    broken.indices.pop_back();
    broken.pack();
    EXPECT_TRUE(broken.has_arrays()) << "the renderer should still see what is wrong with it";

    m.draw_only = true;
    m.pack();
    EXPECT_FALSE(m.has_arrays());
    EXPECT_TRUE(m.positions.empty() && m.normals.empty() && m.colors.empty() && m.indices.empty());
    EXPECT_EQ(m.vertex_count(), vertices);
    EXPECT_EQ(m.triangle_count(), triangles);
    EXPECT_EQ(m.bounds().min, b.min);
    EXPECT_EQ(m.bounds().max, b.max);
    EXPECT_EQ(m.version(), version) << "the same data, drawn as before";

    // A copy draws the same; a move is the same mesh; a change means new arrays, which are empty.
    const Mesh copy = m;
    EXPECT_NE(copy.id(), m.id());
    EXPECT_FALSE(copy.has_arrays());
    EXPECT_EQ(copy.triangle_count(), triangles);
    const auto id = m.id();
    Mesh moved = std::move(m);
    EXPECT_EQ(moved.id(), id);
    EXPECT_FALSE(moved.has_arrays());
    EXPECT_EQ(moved.bounds().max, b.max);
    moved.mark_changed();
    EXPECT_TRUE(moved.has_arrays());
    EXPECT_EQ(moved.vertex_count(), 0u);
}

}  // namespace
