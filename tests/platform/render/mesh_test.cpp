// Meshes and the basic shapes: faces point outward (the renderer culls by it), closed shapes have
// no holes, shapes fill the size asked for, and the mesh operations keep those promises.

#include "platform/render/mesh.h"
#include "platform/render/mesh_builder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

using namespace ho;

namespace {

// Checks meshes by working out their geometry again from index order and comparing it with what
// the mesh stores or reports. Small helpers turn three consecutive indices into an unnormalised
// face normal and a centroid; they take the offset of a triangle's first index, so callers step by
// three, and they do no bounds checks. One parameterised test runs the same checks over a table of
// shapes. The later tests use a small quad, a lone triangle or boxes to exercise flattening,
// normal averaging, appending, validation and identity.
vec3 face_normal(const Mesh& m, std::size_t t) {
    const vec3& a = m.positions[m.indices[t]];
    const vec3& b = m.positions[m.indices[t + 1]];
    const vec3& c = m.positions[m.indices[t + 2]];
    return glm::cross(b - a, c - a);
}

vec3 centroid(const Mesh& m, std::size_t t) {
    return (m.positions[m.indices[t]] + m.positions[m.indices[t + 1]] + m.positions[m.indices[t + 2]]) / 3.0f;
}

using Point = std::tuple<long, long, long>;
// Rounds to steps of 1/10000, so corners stored more than once for flat shading compare equal
// despite float noise: 0.50001 and 0.5 both become 5000.
Point key(const vec3& p) {
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// Directed edges by position: a closed, consistently wound surface uses each edge once each way.
std::string hole_or_flip(const Mesh& m) {
    std::map<std::pair<Point, Point>, int> edges;
    for (std::size_t t = 0; t < m.indices.size(); t += 3)
        for (int i = 0; i < 3; ++i) {
            Point a = key(m.positions[m.indices[t + static_cast<std::size_t>(i)]]);
            // The remainder closes the loop, giving edges 0→1, 1→2 and 2→0.
            Point b = key(m.positions[m.indices[t + static_cast<std::size_t>((i + 1) % 3)]]);
            ++edges[{a, b}];
        }
    for (const auto& [edge, count] : edges) {
        // Two neighbours wound alike cross their shared edge in opposite directions. If one is
        // flipped, both run the same way and the count reaches 2.
        if (count != 1) return "an edge is used " + std::to_string(count) + " times the same way";
        if (!edges.count({edge.second, edge.first})) return "an edge has no face on its other side";
    }
    // An empty string means no fault was found. A mesh without triangles gets it too, so callers
    // must check separately that there are faces.
    return {};
}

struct ShapeCase {
    const char* name;
    vec3 size;
    int segments;
    // False selects the plane's rules: faces point up, height is zero and the edge check is
    // skipped, since border edges have a face on one side only.
    bool closed;
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, FacesPointOutwardAndFitTheSize) {
    const ShapeCase& c = GetParam();
    auto mesh = mesh_builder::named_shape(c.name, c.size, c.segments);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->problem(), "");
    ASSERT_GT(mesh->triangle_count(), 0u);
    // Fatal because the loop below reads normals through position indices.
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        vec3 n = face_normal(*mesh, t);
        // Fatal because normalising a zero-length normal below would divide by zero.
        ASSERT_GT(glm::length(n), 0.0f) << "triangle " << t / 3 << " has no area";
        // Convex shapes around the origin: outward is away from it. The plane faces up.
        vec3 outward = c.closed ? centroid(*mesh, t) : vec3_up;
        EXPECT_GT(glm::dot(n, outward), 0.0f) << c.name << " triangle " << t / 3 << " faces inward";
        // Flat shading: each corner carries the face's own normal.
        for (int i = 0; i < 3; ++i) {
            // 0.999 allows about 2.5 degrees between unit vectors; a stored normal noticeably
            // shorter than unit length fails as well.
            EXPECT_GT(glm::dot(mesh->normals[mesh->indices[t + static_cast<std::size_t>(i)]], glm::normalize(n)), 0.999f);
        }
    }
    if (c.closed) {
        EXPECT_EQ(hole_or_flip(*mesh), "");
    }
    Bounds b = mesh->bounds();
    const vec3 expected = c.closed ? c.size : vec3(c.size.x, 0.0f, c.size.z);
    // Round shapes touch their box at the ends; around, a few segments fall a little short of it
    // (a hexagon is cos 30° as wide across its flats) but never stick out.
    EXPECT_NEAR(b.max.y - b.min.y, expected.y, 1e-4f);
    // Only x and z get the slack. A six-sided cylinder 0.5 wide measures about 0.433 across its
    // flats, just above the 0.43 allowed here.
    for (int axis : {0, 2}) {
        EXPECT_LE(b.max[axis] - b.min[axis], expected[axis] + 1e-4f);
        EXPECT_GE(b.max[axis] - b.min[axis], expected[axis] * 0.86f);
    }
    // Some slack is needed because a ring with an odd number of sides, like the seven-sided
    // cone's, does not reach equally far both ways.
    EXPECT_LT(glm::length(b.center()), 0.05f * glm::length(c.size)) << "shapes are centred on their origin";
}

// The index keeps test names unique where a shape appears more than once, as in sphere1 and
// sphere2.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest,
                         ::testing::Values(ShapeCase{"box", {1.0f, 2.0f, 3.0f}, 0, true},
                                           ShapeCase{"sphere", {2.0f, 2.0f, 2.0f}, 2, true},
                                           ShapeCase{"sphere", {1.0f, 3.0f, 1.0f}, 0, true},
                                           ShapeCase{"cylinder", {0.5f, 3.0f, 0.5f}, 6, true},
                                           ShapeCase{"cylinder", {1.0f, 1.0f, 1.0f}, 32, true},
                                           ShapeCase{"cone", {1.5f, 2.0f, 1.5f}, 7, true},
                                           ShapeCase{"capsule", {1.0f, 3.0f, 1.0f}, 8, true},
                                           ShapeCase{"capsule", {1.0f, 1.0f, 1.0f}, 8, true},
                                           ShapeCase{"plane", {10.0f, 0.0f, 4.0f}, 5, false}),
                         [](const auto& info) { return std::string(info.param.name) + std::to_string(info.index); });

TEST(MeshBuilder, UnknownShapeNameGivesNothing) {
    EXPECT_EQ(mesh_builder::named_shape("teapot"), nullptr);
    EXPECT_FALSE(mesh_builder::is_shape_name("teapot"));
    EXPECT_TRUE(mesh_builder::is_shape_name("capsule"));
}

TEST(MeshBuilder, SegmentsAndSubdivisionsSetTheFaceCount) {
    // Six sides of two triangles plus two caps of six make 24.
    EXPECT_EQ(mesh_builder::cylinder(1.0f, 1.0f, 6).triangle_count(), 6u * 4u);  // sides are quads, caps fans
    EXPECT_EQ(mesh_builder::cone(1.0f, 1.0f, 5).triangle_count(), 5u * 2u);
    EXPECT_EQ(mesh_builder::icosphere(1.0f, 0).triangle_count(), 20u);
    // Each subdivision splits a triangle into four: 20, 80, 320.
    EXPECT_EQ(mesh_builder::icosphere(1.0f, 2).triangle_count(), 320u);
    EXPECT_EQ(mesh_builder::plane({1.0f, 1.0f}, 4).triangle_count(), 32u);
}

TEST(MeshBuilder, ColourArgumentColoursEveryVertex) {
    const vec4 bark{0.4f, 0.3f, 0.2f, 1.0f};
    Mesh m = mesh_builder::cylinder(1.0f, 1.0f, 5, bark);
    // Without this size check the loop below would pass on an empty colour array.
    ASSERT_EQ(m.colors.size(), m.positions.size());
    for (const vec4& c : m.colors) EXPECT_EQ(c, bark);
    EXPECT_TRUE(mesh_builder::box().colors.empty()) << "white needs no colours stored";
}

// Two upward-facing triangles sharing vertices 0 and 2. Each corner has a different colour so
// tests can follow where it goes; normals are left empty.
Mesh shared_quad() {
    Mesh m;
    m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    m.colors = {vec4(1, 0, 0, 1), vec4(0, 1, 0, 1), vec4(0, 0, 1, 1), vec4(1, 1, 1, 1)};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

TEST(Mesh, FlattenGivesEachTriangleItsOwnCornersAndFaceNormal) {
    Mesh m = shared_quad();
    const auto version = m.version();
    m.flatten();
    EXPECT_EQ(m.vertex_count(), 6u);
    EXPECT_EQ(m.triangle_count(), 2u);
    EXPECT_GT(m.version(), version);
    for (const vec3& n : m.normals) EXPECT_NEAR(glm::dot(n, vec3_up), 1.0f, 1e-6f);
    // Corner attributes follow their corners.
    EXPECT_EQ(m.colors[0], vec4(1, 0, 0, 1));
    // Corners are expected in index order 0, 1, 2, 0, 2, 3, so new corner 4 is old vertex 2 (blue)
    // and corner 5 is old vertex 3 (white).
    EXPECT_EQ(m.colors[4], vec4(0, 0, 1, 1));
    EXPECT_EQ(m.colors[5], vec4(1, 1, 1, 1));
}

TEST(Mesh, RecalculatedNormalsAverageTheFacesAtAVertex) {
    Mesh m = shared_quad();
    m.recalculate_normals();
    for (const vec3& n : m.normals) EXPECT_NEAR(glm::dot(n, vec3_up), 1.0f, 1e-6f);
    // A box with shared corners: every corner normal leans out along its diagonal.
    Mesh box = mesh_builder::box();
    Mesh welded;
    std::map<Point, std::uint32_t> seen;
    for (std::uint32_t i : box.indices) {
        // The size is read before the push, so a new key maps to the slot its position is about to
        // fill; a repeated key keeps its first index.
        auto [it, fresh] = seen.try_emplace(key(box.positions[i]), static_cast<std::uint32_t>(welded.positions.size()));
        if (fresh) welded.positions.push_back(box.positions[i]);
        welded.indices.push_back(it->second);
    }
    ASSERT_EQ(welded.vertex_count(), 8u);
    welded.recalculate_normals();
    // The threshold catches averages that count triangles equally: a corner with two triangles on
    // one face and one on each other face would lean towards (2, 1, 1), a dot product of only
    // about 0.94.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_GT(glm::dot(welded.normals[i], glm::normalize(welded.positions[i])), 0.99f);
}

TEST(Mesh, AppendMovesTheAddedPartAndKeepsFacesOutwardWhenMirrored) {
    Mesh combined = mesh_builder::box();
    const std::size_t first = combined.vertex_count();
    combined.append(mesh_builder::box(), glm::translate(mat4(1.0f), vec3(0, 2, 0)));
    // The scale applies before the translation. Negating one axis reverses the winding, so the
    // appended triangles must have their corner order turned back to pass the checks below.
    combined.append(mesh_builder::box(), glm::translate(mat4(1.0f), vec3(0, -2, 0)) * glm::scale(mat4(1.0f), vec3(-1, 1, 1)));
    EXPECT_EQ(combined.problem(), "");
    EXPECT_EQ(combined.vertex_count(), first * 3);
    Bounds b = combined.bounds();
    EXPECT_NEAR(b.min.y, -2.5f, 1e-5f);
    EXPECT_NEAR(b.max.y, 2.5f, 1e-5f);
    const vec3 centres[] = {vec3(0), vec3(0, 2, 0), vec3(0, -2, 0)};
    for (std::size_t t = 0; t < combined.indices.size(); t += 3) {
        // The three boxes have equal index counts and are expected in append order, so dividing by
        // one box's share picks its centre: with 36 indices each, offsets 36 to 71 give 1.
        const vec3& centre = centres[t / (combined.indices.size() / 3)];
        EXPECT_GT(glm::dot(face_normal(combined, t), centroid(combined, t) - centre), 0.0f) << "triangle " << t / 3;
        // Stored normals are checked apart from the winding, since mirroring could leave one right
        // and the other wrong.
        EXPECT_GT(glm::dot(combined.normals[combined.indices[t]], centroid(combined, t) - centre), 0.0f);
    }
}

TEST(Mesh, AppendFillsAttributesOnlyOneSideHad) {
    Mesh plain;
    plain.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    plain.indices = {0, 1, 2};
    plain.append(mesh_builder::box(vec3(1.0f), vec4(1, 0, 0, 1)));
    EXPECT_EQ(plain.problem(), "");
    ASSERT_EQ(plain.colors.size(), plain.vertex_count());
    // Vertices that had no colour become white once the appended part brings colours, and their
    // missing normals come from their own face.
    EXPECT_EQ(plain.colors[0], vec4(1.0f));
    EXPECT_EQ(plain.colors.back(), vec4(1, 0, 0, 1));
    EXPECT_NEAR(glm::dot(plain.normals[0], vec3_up), 1.0f, 1e-6f);
}

TEST(Mesh, ProblemsNameWhatIsWrong) {
    struct Case {
        const char* name;
        void (*spoil)(Mesh&);
        const char* says;
    };
    const Case cases[] = {
        {"partial triangle", [](Mesh& m) { m.indices.pop_back(); }, "whole triangles"},
        {"index past the end", [](Mesh& m) { m.indices[4] = 99; }, "past the"},
        {"colours short", [](Mesh& m) { m.colors.pop_back(); }, "colours"},
        {"normals long", [](Mesh& m) { m.normals.push_back(vec3_up); }, "normals"},
        {"uvs short", [](Mesh& m) { m.uvs.resize(1); }, "texture coordinates"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh, valid mesh with every attribute filled, so the reported
        // problem can only come from its own damage.
        Mesh m = shared_quad();
        m.recalculate_normals();
        m.uvs.assign(m.vertex_count(), vec2(0.0f));
        ASSERT_EQ(m.problem(), "");
        c.spoil(m);
        // Matches a fragment rather than the whole message; an empty message fails too.
        EXPECT_NE(m.problem().find(c.says), std::string::npos) << c.name << ": " << m.problem();
    }
}

TEST(Mesh, CopiesAreNewMeshesAndMovesKeepTheirIdentity) {
    Mesh a = mesh_builder::box();
    Mesh b = a;
    EXPECT_NE(a.id(), b.id()) << "a copy must be uploaded on its own";
    const auto id = a.id();
    Mesh c = std::move(a);
    EXPECT_EQ(c.id(), id);
    // Reading the moved-from mesh is deliberate: it must have taken a different id.
    EXPECT_NE(a.id(), id) << "the emptied mesh must not pass for the moved data";
    const auto version = b.version();
    // Compares b with its own earlier version, not with c's.
    b = c;
    EXPECT_GT(b.version(), version) << "assigned data must be uploaded again";
}

}  // namespace
