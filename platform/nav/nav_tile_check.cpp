/*
 * Checks whether a run of bytes is a well-formed single-tile Detour mesh and, if not, describes
 * the first fault it meets. The header is judged first, since its counts decide where each array
 * begins. The offsets computed from them must then add up to exactly the number of bytes given.
 * Only after that are vertices, polygons with their detail meshes, and the bounding tree read by
 * offset, so the later checks rely on the earlier ones having passed.
 */
#include "platform/nav/nav_tile_check.h"

#include <DetourNavMesh.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <iterator>

namespace ho {
namespace {

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

// Each array starts where the padded one before it ends, in the order Detour stores them. The
// counts must not be negative, because the cast would turn them into huge sizes. Off-mesh
// connections get no room here, which is why header_fault demands that there are none.
NavTileLayout nav_tile_layout(const dtMeshHeader& h) {
    auto count = [](int n) { return static_cast<std::size_t>(n); };
    NavTileLayout at;
    at.verts = padded(sizeof(dtMeshHeader));
    at.polys = at.verts + padded(sizeof(float) * 3 * count(h.vertCount));
    at.links = at.polys + padded(sizeof(dtPoly) * count(h.polyCount));
    at.detail_meshes = at.links + padded(sizeof(dtLink) * count(h.maxLinkCount));
    at.detail_verts = at.detail_meshes + padded(sizeof(dtPolyDetail) * count(h.detailMeshCount));
    at.detail_tris = at.detail_verts + padded(sizeof(float) * 3 * count(h.detailVertCount));
    at.bv_nodes = at.detail_tris + padded(4 * count(h.detailTriCount));
    at.end = at.bv_nodes + padded(sizeof(dtBVNode) * count(h.bvNodeCount));
    return at;
}

namespace {

// The bytes need not be aligned for the structures they hold, so each is copied out.
template <typename T>
T read_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // No bounds check is made here: the caller must know that `offset` plus the size of T stays
    // within the bytes.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

bool finite(const float* values, std::size_t count) {
    return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

// The header's own numbers: counts Detour sizes arrays by, and bounds it divides and quantises by.
std::optional<std::string> header_fault(const dtMeshHeader& h) {
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not a mesh of this version";
    const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    // The upper limit also keeps later sums of two counts within an int.
    if (std::any_of(std::begin(counts), std::end(counts), [](int n) { return n < 0 || n > (1 << 24); }) ||
        h.polyCount == 0 || h.detailMeshCount != h.polyCount || h.offMeshConCount != 0 || h.maxLinkCount == 0)
        return "its counts are out of range";
    // One tile at the grid's origin: Detour steps to neighbouring cells, which must not overflow.
    if (h.x != 0 || h.y != 0 || h.layer != 0) return "it is not a single tile at the origin";
    const float numbers[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bmin[0], h.bmin[1], h.bmin[2],
                             h.bmax[0], h.bmax[1], h.bmax[2], h.bvQuantFactor};
    // This comes before the range tests because comparisons with NaN are false, so a NaN would
    // pass them.
    if (!finite(numbers, std::size(numbers))) return "its bounds are not finite";
    // Height (axis 1) may be flat, but X and Z need a real extent. With a factor of 4, a span of
    // 100 quantises to 400 and passes; 20000 gives 80000 and is refused.
    for (int axis = 0; axis < 3; ++axis) {
        // A query's bounds are quantised into 16 bits across the tile.
        const double span = static_cast<double>(h.bmax[axis]) - h.bmin[axis];
        if (span < 0.0 || (axis != 1 && span <= 0.0) || span * h.bvQuantFactor > 65535.0)
            return "its bounds are out of range";
    }
    // A zero or negative factor keeps the product above under its limit, so it needs its own test.
    if (h.bvQuantFactor <= 0.0f) return "its bounds are out of range";
    return std::nullopt;
}

// A neighbour entry is 0 (a wall), another polygon's index plus one, or a tile-border mark with its side.
bool neighbour_ok(unsigned short nei, int poly_count) {
    if (nei & DT_EXT_LINK) return (nei & ~DT_EXT_LINK) < 8;
    // Equality is allowed because of the plus one: in a mesh of 10 polygons, entry 10 means
    // polygon 9.
    return nei <= poly_count;
}

std::optional<std::string> polygon_fault(const dtMeshHeader& h, const dtPoly& poly, int index) {
    if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
        return fmt::format("polygon {} has {} corners", index, poly.vertCount);
    // The corner count was bounded above, so `j` stays inside the fixed-size `verts` and `neis`
    // arrays.
    for (int j = 0; j < poly.vertCount; ++j) {
        if (poly.verts[j] >= h.vertCount) return fmt::format("polygon {} names corner {} of {}", index, poly.verts[j], h.vertCount);
        if (!neighbour_ok(poly.neis[j], h.polyCount))
            return fmt::format("polygon {} links to polygon {} of {}", index, poly.neis[j] - 1, h.polyCount);
    }
    return std::nullopt;
}

// A polygon's detail triangles name its own corners first, then its run of detail vertices.
std::optional<std::string> detail_fault(const std::vector<std::uint8_t>& bytes, const NavTileLayout& at,
                                        const dtMeshHeader& h, const dtPoly& poly, const dtPolyDetail& detail,
                                        int index) {
    // Summed in 64 bits, since a base near the 32-bit limit would wrap to a small end and pass:
    // 4294967295 + 2 would become 1.
    const std::uint64_t vert_end = std::uint64_t{detail.vertBase} + detail.vertCount;
    const std::uint64_t tri_end = std::uint64_t{detail.triBase} + detail.triCount;
    if (vert_end > static_cast<std::uint64_t>(h.detailVertCount) || tri_end > static_cast<std::uint64_t>(h.detailTriCount))
        return fmt::format("polygon {}'s detail ({} triangles from {}) lies outside the mesh", index, detail.triCount,
                           detail.triBase);
    // With 5 polygon corners and 2 detail vertices, the valid indices are 0 to 6. A triangle's
    // fourth byte is not an index, so it is not compared.
    const int corners = poly.vertCount + detail.vertCount;
    for (std::uint64_t t = detail.triBase; t < tri_end; ++t) {
        const std::uint8_t* tri = bytes.data() + at.detail_tris + 4 * t;
        if (tri[0] >= corners || tri[1] >= corners || tri[2] >= corners)
            return fmt::format("polygon {}'s detail triangle {} names a corner it does not have", index, t);
    }
    return std::nullopt;
}

// Leaves name polygons; other nodes jump forward past their subtree, never beyond the tree's end.
std::optional<std::string> tree_fault(const std::vector<std::uint8_t>& bytes, const NavTileLayout& at, const dtMeshHeader& h) {
    for (int n = 0; n < h.bvNodeCount; ++n) {
        const auto node = read_at<dtBVNode>(bytes, at.bv_nodes + sizeof(dtBVNode) * static_cast<std::size_t>(n));
        const bool leaf = node.i >= 0;
        // A negative `i` is a jump length: node 10 with -5 goes on to node 15. Landing exactly on
        // the node count is allowed, as that ends the walk. The 64-bit subtraction keeps the most
        // negative `i` from overflowing.
        if (leaf ? node.i >= h.polyCount : std::int64_t{n} - node.i > h.bvNodeCount)
            return fmt::format("bounding node {} points outside the tree", n);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> nav_tile_fault(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < sizeof(dtMeshHeader)) return "too short for a mesh";
    const auto h = read_at<dtMeshHeader>(bytes, 0);
    if (auto fault = header_fault(h)) return fault;
    const NavTileLayout at = nav_tile_layout(h);
    // Exact equality refuses surplus bytes as well as missing ones, and keeps every array read
    // below within the buffer.
    if (at.end != bytes.size()) return "its size does not match its counts";
    // One counter runs through both vertex arrays: with 100 mesh vertices, `v` = 103 reads detail
    // vertex 3. Each vertex is three floats, 12 bytes.
    for (int v = 0; v < h.vertCount + h.detailVertCount; ++v) {
        const std::size_t offset = v < h.vertCount ? at.verts + 12 * static_cast<std::size_t>(v)
                                                   : at.detail_verts + 12 * static_cast<std::size_t>(v - h.vertCount);
        const auto corner = read_at<std::array<float, 3>>(bytes, offset);
        if (!finite(corner.data(), 3)) return "a corner is not finite";
    }
    for (int p = 0; p < h.polyCount; ++p) {
        const auto poly = read_at<dtPoly>(bytes, at.polys + sizeof(dtPoly) * static_cast<std::size_t>(p));
        // The same index serves both arrays because the header check requires one detail mesh per
        // polygon.
        const auto detail = read_at<dtPolyDetail>(bytes, at.detail_meshes + sizeof(dtPolyDetail) * static_cast<std::size_t>(p));
        // Runs before the detail check, which uses the polygon's corner count.
        if (auto fault = polygon_fault(h, poly, p)) return fault;
        if (auto fault = detail_fault(bytes, at, h, poly, detail, p)) return fault;
    }
    return tree_fault(bytes, at, h);
}

}  // namespace ho
