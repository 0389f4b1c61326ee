/*
 * Turns source triangles into a single-tile Detour navigation mesh with Recast, and answers
 * nearest-point, path and reachability questions on it. A bake runs in a fixed order: check the
 * input, build and erode cells, mark volumes, move the cells to the source ground, split regions,
 * make polygons, then write one tile whose corners are laid on the ground again. A fresh bake and
 * bytes read back both end in from_tile, which hands Detour its own copy and numbers the connected
 * islands. A step that fails gives a null mesh, with an error line from the bake or an error
 * string from the byte loader. Polygon flags hold area bits, so the queries pass an area mask
 * straight to Detour's filter.
 */
#include "platform/nav/nav_mesh.h"

#include "platform/core/log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ho {

namespace {

// Recast hands out its intermediate stages as raw pointers, each with its own free function.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* value) : p(value) {}
    // Runs on every way out, so the bake steps can return early without freeing anything by hand.
    ~Owned() { Free(p); }
    // A copy would free the same pointer twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

// Search nodes of one query: enough for a path across the whole level.
constexpr int query_nodes = 4096;
// Sizes the stack buffers in find_path, for polygons and for corners alike. A route through more
// polygons loses its far end, so it no longer ends in the goal's polygon and is reported as
// partial.
constexpr int max_path_polygons = 512;

// Passing false turns off Recast's own log and timers; the bake steps report failures through
// log_error instead.
struct BakeContext : rcContext {
    BakeContext() : rcContext(false) {}
};

// Lengths in world units become whole cells, rounded against the agent: height and radius up,
// climb down. With cells 0.3 wide and 0.2 high, a radius of 0.4 takes 2 cells (1.33 up), a height
// of 1.1 takes 6 (5.5 up) and a climb of 0.5 takes 2 (2.5 down). The settings must have passed
// sane(), since the cell sizes are divisors here.
rcConfig recast_config(const NavGeometry& geometry, const NavBakeSettings& s) {
    rcConfig c{};
    c.cs = s.cell_size;
    c.ch = s.cell_height;
    c.walkableSlopeAngle = s.max_slope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agent_height / s.cell_height));
    c.walkableClimb = static_cast<int>(std::floor(s.max_climb / s.cell_height));
    c.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / s.cell_size));
    c.maxEdgeLen = static_cast<int>(12.0f / s.cell_size);
    c.maxSimplificationError = 1.3f;
    // Areas are divided by the area of one cell: with cells 0.25 wide, the 20 below becomes 20 /
    // 0.0625 = 320 cells.
    c.minRegionArea = static_cast<int>(s.min_region_area / (s.cell_size * s.cell_size));
    c.mergeRegionArea = static_cast<int>(20.0f / (s.cell_size * s.cell_size));
    c.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // A spacing under 0.9 of a cell becomes 0, which tells Recast to add no height samples beyond
    // the polygon's own corners. With 0.3 cells, anything below 0.27 does so.
    c.detailSampleDist = s.detail_sample_distance < 0.9f * s.cell_size ? 0.0f : s.detail_sample_distance;
    c.detailSampleMaxError = s.detail_max_error;
    const vec3 low = geometry.low(), high = geometry.high();
    rcVcopy(c.bmin, &low.x);
    rcVcopy(c.bmax, &high.x);
    // Room above the highest triangle for an agent standing on it.
    c.bmax[1] += s.agent_height;
    // Derives the grid's width and depth from the bounds and the cell size, so it has to follow
    // both.
    rcCalcGridSize(c.bmin, c.bmax, c.cs, &c.width, &c.height);
    return c;
}

// The isfinite tests keep NaN and infinity out of the float to int casts in recast_config. The
// region area and sample distance only have to be finite; a zero or negative sample distance ends
// up as 0 there.
bool sane(const NavBakeSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    return positive(s.cell_size) && positive(s.cell_height) && positive(s.agent_radius) && positive(s.agent_height) &&
           std::isfinite(s.max_climb) && s.max_climb >= 0.0f && std::isfinite(s.max_slope) && s.max_slope >= 0.0f &&
           s.max_slope <= 90.0f && std::isfinite(s.min_region_area) && std::isfinite(s.detail_sample_distance) &&
           positive(s.detail_max_error);
}

// Walkable triangles steeper than the slope limit are not walkable; obstacles stay obstacles.
std::vector<unsigned char> triangle_areas(const NavGeometry& g, float max_slope) {
    // The slope limit as the least upward share of a unit normal. A limit of 45° gives 0.707, so a
    // face tilted 50° (0.643) is dropped and one tilted 40° (0.766) stays.
    const float min_up = std::cos(glm::radians(max_slope));
    std::vector<unsigned char> areas = g.areas;
    for (std::size_t t = 0; t < areas.size(); ++t) {
        if (areas[t] == nav_area_none) continue;
        // Three indices to a triangle and three floats to a vertex: corner 1 of triangle 2 is
        // index 7, and if that names vertex 5, its floats start at 15.
        auto corner = [&](int k) {
            const int i = g.triangles[t * 3 + static_cast<std::size_t>(k)];
            return vec3(g.vertices[static_cast<std::size_t>(i) * 3], g.vertices[static_cast<std::size_t>(i) * 3 + 1],
                        g.vertices[static_cast<std::size_t>(i) * 3 + 2]);
        };
        const vec3 n = glm::cross(corner(1) - corner(0), corner(2) - corner(0));
        // A triangle without area has no normal. The test below is written as !(length > 0) so
        // that it catches both zero and NaN before the division.
        const float length = glm::length(n);
        // Either winding: the ground's triangles come from many sources.
        if (!(length > 0.0f) || std::abs(n.y) / length < min_up) areas[t] = nav_area_none;
    }
    return areas;
}

// Works on the eroded cells, so the agent's radius is not added round a volume that cuts ground
// out. Recast leaves cells that are already unwalkable alone: a volume can change or remove
// walkable ground but not create it, and where volumes overlap the later one wins unless an
// earlier one cut the cell out. The outline has to be convex.
void mark_volumes(BakeContext& ctx, const NavGeometry& g, rcCompactHeightfield& chf) {
    for (const NavGeometry::Volume& v : g.volumes) {
        if (v.outline.size() < 3) continue;
        std::vector<float> corners;
        // An outline point is a position across the ground, so its y is the world's z.
        for (const vec2& p : v.outline) corners.insert(corners.end(), {p.x, v.bottom, p.y});
        rcMarkConvexPolyArea(&ctx, corners.data(), static_cast<int>(v.outline.size()), v.bottom, v.top,
                             static_cast<unsigned char>(v.area), chf);
    }
}

// The walkable source triangles bucketed by where they lie across the ground, for laying the baked
// mesh back onto them: Recast's cells round every surface up to the next cell height and the top of
// a sloping cell, which would leave agents hovering a hand's breadth over the ground.
class GroundGrid {
public:
    // Fills one flat array by counting sort: count the triangles of each cell, sum the counts into
    // start offsets, then write the triangles in. Counts of 2, 0 and 3 give starts 0, 2, 2, 5.
    // Triangles that are obstacles or too steep are left out, so nothing is ever laid onto them.
    GroundGrid(const NavGeometry& g, const std::vector<unsigned char>& areas) : g_(g) {
        low_ = g.low();
        const vec3 high = g.high();
        // The extra column gives a point exactly on the high edge a cell of its own: a width of
        // 3.0 makes 4 columns, and x at the edge falls in column 3.
        columns_ = std::max(1, static_cast<int>(std::ceil((high.x - low_.x) / cell)) + 1);
        rows_ = std::max(1, static_cast<int>(std::ceil((high.z - low_.z) / cell)) + 1);
        // One entry longer than the number of cells, so that start_[cell + 1] also exists for the
        // last cell.
        std::vector<int> count(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) + 1, 0);
        auto each_cell = [&](std::size_t t, auto&& visit) {
            vec3 lo = corner(t, 0), hi = lo;
            for (int k = 1; k < 3; ++k) {
                lo = glm::min(lo, corner(t, k));
                hi = glm::max(hi, corner(t, k));
            }
            // Covers the triangle's bounding box, so a triangle may be listed in a cell it does
            // not really touch; height() sorts that out with its inside test.
            for (int r = row(lo.z); r <= row(hi.z); ++r)
                for (int c = column(lo.x); c <= column(hi.x); ++c) visit(static_cast<std::size_t>(r * columns_ + c));
        };
        // Counts go one slot ahead, which makes the running sum below yield each cell's start
        // rather than its end.
        for (std::size_t t = 0; t < areas.size(); ++t)
            if (areas[t] != nav_area_none) each_cell(t, [&](std::size_t cell_index) { ++count[cell_index + 1]; });
        for (std::size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
        // Copied before the fill, because the second pass uses count as write positions and moves
        // them on.
        start_ = count;
        triangles_.resize(static_cast<std::size_t>(count.back()));
        for (std::size_t t = 0; t < areas.size(); ++t)
            if (areas[t] != nav_area_none)
                each_cell(t, [&](std::size_t cell_index) {
                    triangles_[static_cast<std::size_t>(count[cell_index]++)] = static_cast<int>(t);
                });
    }

    // The highest ground under (x, z) between `y - below` and `y + above`, or `y` when there is none.
    float height(float x, float y, float z, float below, float above) const {
        // One cell is enough: a triangle is listed in each cell its bounding box reaches, so
        // whatever lies over or under the point is in the point's own cell.
        const std::size_t cell_index = static_cast<std::size_t>(row(z) * columns_ + column(x));
        float best = y;
        bool found = false;
        for (int i = start_[cell_index]; i < start_[cell_index + 1]; ++i) {
            const std::size_t t = static_cast<std::size_t>(triangles_[static_cast<std::size_t>(i)]);
            const vec3 a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
            // Twice the signed area of the triangle seen from above. It is near zero for a
            // vertical or degenerate triangle, which has no single height at (x, z) and would blow
            // up the divisions below.
            const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            if (std::abs(d) < 1e-9f) continue;
            // Barycentric weights of the point in the triangle seen from above; they sum to 1, and
            // all three are non-negative inside. Dividing by the signed d makes this hold for
            // either winding.
            const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            const float w = 1.0f - u - v;
            // A little slack, so a point on an edge shared by two triangles is not missed by both
            // through rounding.
            constexpr float edge = -1e-4f;
            if (u < edge || v < edge || w < edge) continue;
            // Weights 0.5, 0.25 and 0.25 on corner heights 1, 2 and 4 give 0.5 + 0.5 + 1 = 2.
            const float h = u * a.y + v * b.y + w * c.y;
            // The window keeps the search on its own storey. For y = 5, below = 0.8 and above =
            // 0.1, only ground from 4.2 to 5.1 counts, so neither a floor at 2 nor a bridge at 8
            // is taken.
            if (h < y - below || h > y + above || (found && h <= best)) continue;
            best = h;
            found = true;
        }
        return best;
    }

private:
    // Bucket size in world units, independent of Recast's cell size.
    static constexpr float cell = 1.0f;
    vec3 corner(std::size_t t, int k) const {
        const std::size_t i = static_cast<std::size_t>(g_.triangles[t * 3 + static_cast<std::size_t>(k)]) * 3;
        return vec3(g_.vertices[i], g_.vertices[i + 1], g_.vertices[i + 2]);
    }
    // Points outside the geometry's bounds are clamped into the border cells, so the lookup stays
    // within the arrays.
    int column(float x) const { return std::clamp(static_cast<int>((x - low_.x) / cell), 0, columns_ - 1); }
    int row(float z) const { return std::clamp(static_cast<int>((z - low_.z) / cell), 0, rows_ - 1); }

    // Held by reference: the geometry must outlive the grid, as it does within a bake.
    const NavGeometry& g_;
    vec3 low_{0.0f};
    int columns_ = 1, rows_ = 1;
    // The triangles of cell i are triangles_[start_[i]] up to, but not including,
    // triangles_[start_[i + 1]].
    std::vector<int> start_;
    std::vector<int> triangles_;
};

// How far above the ground Recast may have put a surface: spans round up to the next cell height, the
// detail mesh adds a cell height more, and corners take the highest of the cells round them, so the
// rise of the steepest walkable slope across two cells; and the detail mesh's error.
float surface_rise(const rcConfig& c) {
    // With ch 0.2, cs 0.3, a 45° limit and an error of 0.1 this is 0.4 + 0.6 + 0.1 = 1.1. The
    // slope is capped at 60° because the tangent grows without bound toward 90° and the search
    // window would reach other storeys.
    return 2.0f * c.ch + 2.0f * c.cs * std::tan(glm::radians(std::min(c.walkableSlopeAngle, 60.0f))) +
           c.detailSampleMaxError;
}

// The walkable cells' tops moved to the ground under their middles, so the detail mesh measures its
// error against the ground itself: left at their tops, which rise with the slope, the detail mesh
// would be true to a surface hovering by different heights in different places.
void lay_cells_on_ground(const GroundGrid& ground, const rcConfig& cfg, rcCompactHeightfield& chf) {
    // Runs on a finished compact heightfield, whose links between neighbouring cells were already
    // decided from the original heights; moving the spans does not connect or part anything.
    const float below = surface_rise(cfg), above = cfg.ch * 0.5f;
    for (int z = 0; z < chf.height; ++z)
        for (int x = 0; x < chf.width; ++x) {
            const rcCompactCell& cell = chf.cells[x + z * chf.width];
            for (unsigned int i = cell.index, end = cell.index + cell.count; i < end; ++i) {
                if (chf.areas[i] == RC_NULL_AREA) continue;
                rcCompactSpan& span = chf.spans[i];
                const float wx = chf.bmin[0] + (static_cast<float>(x) + 0.5f) * chf.cs;
                const float wz = chf.bmin[2] + (static_cast<float>(z) + 0.5f) * chf.cs;
                const float h = ground.height(wx, chf.bmin[1] + span.y * chf.ch, wz, below, above);
                // Span heights are unsigned counts of cell heights above bmin: ground 0.5 above it
                // with ch 0.2 is 2.5, stored as 3. The floor at 0 keeps ground just under bmin
                // from wrapping to a huge height.
                span.y = static_cast<unsigned short>(std::max(0L, std::lround((h - chf.bmin[1]) / chf.ch)));
            }
        }
}

// Only heights change, so the polygons keep their outlines. Detail vertices are world-space floats
// and take the exact height; polygon corners are whole cell counts and are rounded again, which
// lay_tile_corners makes up for once the tile holds them as floats.
void lay_on_ground(const GroundGrid& ground, const rcConfig& cfg, rcPolyMesh& polys, rcPolyMeshDetail& detail) {
    const float below = surface_rise(cfg), above = cfg.ch * 0.5f;
    for (int i = 0; i < detail.nverts; ++i) {
        float* v = &detail.verts[i * 3];
        v[1] = ground.height(v[0], v[1], v[2], below, above);
    }
    for (int i = 0; i < polys.nverts; ++i) {
        unsigned short* v = &polys.verts[i * 3];
        const float x = polys.bmin[0] + v[0] * polys.cs, z = polys.bmin[2] + v[2] * polys.cs;
        const float y = polys.bmin[1] + v[1] * polys.ch;
        const float h = ground.height(x, y, z, below, above);
        v[1] = static_cast<unsigned short>(std::max(0L, std::lround((h - polys.bmin[1]) / polys.ch)));
    }
}

// The tile keeps its polygons' corners as floats, rounded to the cell height from the poly mesh:
// they are laid on the ground exactly.
void lay_tile_corners(const GroundGrid& ground, const rcConfig& cfg, unsigned char* data) {
    // In a tile the vertices follow the header directly, after its size is rounded up to a
    // multiple of 4 (98 would become 100).
    const auto* header = reinterpret_cast<const dtMeshHeader*>(data);
    auto* verts = reinterpret_cast<float*>(data + ((sizeof(dtMeshHeader) + 3) & ~std::size_t{3}));
    for (int i = 0; i < header->vertCount; ++i) {
        float* v = &verts[i * 3];
        // The search starts one cell height up and widens by as much, since the stored height was
        // rounded. With ch 0.2, a rise of 1.0 and a corner at 5, it covers 4.0 to 5.4.
        v[1] = ground.height(v[0], v[1] + cfg.ch, v[2], surface_rise(cfg) + cfg.ch, cfg.ch);
    }
}

// Whether the bake can start: settings in range, and triangles that name corners which exist.
bool bakeable(const NavGeometry& geometry, const NavBakeSettings& settings, const std::string& what) {
    if (!sane(settings)) {
        log_error("navigation mesh of {}: the bake settings are out of range; no mesh", what);
        return false;
    }
    // One area to a triangle, so 4 areas need 12 indices; triangle_areas and GroundGrid walk the
    // areas and read three indices for each.
    if (geometry.empty() || geometry.areas.size() * 3 != geometry.triangles.size()) {
        log_error("navigation mesh of {}: no ground to walk on; no mesh", what);
        return false;
    }
    // Later steps index the vertices without a bounds check, so a negative or too large index has
    // to be stopped here.
    const int vertex_count = static_cast<int>(geometry.vertices.size() / 3);
    if (std::any_of(geometry.triangles.begin(), geometry.triangles.end(),
                    [&](int i) { return i < 0 || i >= vertex_count; }) ||
        std::any_of(geometry.vertices.begin(), geometry.vertices.end(), [](float v) { return !std::isfinite(v); })) {
        log_error("navigation mesh of {}: a triangle names a corner that is missing or not a number; no mesh", what);
        return false;
    }
    return true;
}

// The triangles rasterised into cells, filtered down to the spans an agent can stand on and move
// between, and those eroded by the agent's radius.
bool walkable_cells(BakeContext& ctx, const rcConfig& cfg, const NavGeometry& geometry,
                    const std::vector<unsigned char>& areas, rcCompactHeightfield& compact, const std::string& what) {
    // Needed only until the compact form is built, so it is freed on return; the compact
    // heightfield belongs to the caller.
    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        log_error("navigation mesh of {}: a grid of {} x {} cells is more than can be baked; no mesh", what, cfg.width,
                  cfg.height);
        return false;
    }
    rcRasterizeTriangles(&ctx, geometry.vertices.data(), static_cast<int>(geometry.vertices.size() / 3),
                         geometry.triangles.data(), areas.data(), static_cast<int>(areas.size()), *solid,
                         cfg.walkableClimb);
    // The order of the filters matters. The first makes low obstacles walkable when they rise no
    // more than the climb above walkable ground, such as a kerb; the next two clear ledges and
    // spots with too little headroom. Run last, the first could bring back spans the others had
    // cleared.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, compact) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, compact)) {
        log_error("navigation mesh of {}: Recast could not lay out the walkable cells; no mesh", what);
        return false;
    }
    return true;
}

bool split_regions(BakeContext& ctx, const rcConfig& cfg, rcCompactHeightfield& compact, const std::string& what) {
    // The regions grow from the distance field, so it has to be built first. The 0 is the border
    // width: a single tile has no neighbours to overlap.
    if (!rcBuildDistanceField(&ctx, compact) ||
        !rcBuildRegions(&ctx, compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        log_error("navigation mesh of {}: Recast could not split the ground into regions; no mesh", what);
        return false;
    }
    return true;
}

// The regions' outlines made into polygons, and the detail mesh that follows the ground's height
// within each.
bool make_polygons(BakeContext& ctx, const rcConfig& cfg, rcCompactHeightfield& compact, rcPolyMesh& polys,
                   rcPolyMeshDetail& detail, const std::string& what) {
    Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    // Each call reads what the one before it made, and the || chain stops at the first failure.
    if (!rcBuildContours(&ctx, compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours) ||
        !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, polys) ||
        !rcBuildPolyMeshDetail(&ctx, polys, compact, cfg.detailSampleDist, cfg.detailSampleMaxError, detail)) {
        log_error("navigation mesh of {}: Recast could not make polygons of the ground; no mesh", what);
        return false;
    }
    // Recast counts an empty result as success, for instance when erosion leaves no cell of a
    // narrow strip.
    if (polys.npolys == 0) {
        log_error("navigation mesh of {}: nothing is walkable; no mesh", what);
        return false;
    }
    return true;
}

// The polygons as one Detour tile's bytes, its corners laid on the ground; none when they do not fit.
std::vector<std::uint8_t> tile_bytes(const rcConfig& cfg, const NavBakeSettings& settings, const rcPolyMesh& polys,
                                     const rcPolyMeshDetail& detail, const GroundGrid& ground,
                                     const std::string& what) {
    // Zeroed, so the off-mesh connection fields stay empty; from_bytes counts on that when it
    // refuses tiles that have any. The arrays are borrowed, so polys and detail must live until
    // the tile is built.
    dtNavMeshCreateParams params{};
    params.verts = polys.verts;
    params.vertCount = polys.nverts;
    params.polys = polys.polys;
    params.polyAreas = polys.areas;
    params.polyFlags = polys.flags;
    params.polyCount = polys.npolys;
    params.nvp = polys.nvp;
    params.detailMeshes = detail.meshes;
    params.detailVerts = detail.verts;
    params.detailVertsCount = detail.nverts;
    params.detailTris = detail.tris;
    params.detailTriCount = detail.ntris;
    // World units here, unlike the cell counts of the same names in cfg.
    params.walkableHeight = settings.agent_height;
    params.walkableRadius = settings.agent_radius;
    params.walkableClimb = settings.max_climb;
    rcVcopy(params.bmin, polys.bmin);
    rcVcopy(params.bmax, polys.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        log_error("navigation mesh of {}: {} corners and {} polygons are more than one mesh holds; no mesh", what,
                  polys.nverts, polys.npolys);
        return {};
    }
    // Done before the bytes are copied out, so the corrected heights are also what the cache
    // stores.
    lay_tile_corners(ground, cfg, data);
    std::vector<std::uint8_t> bytes(data, data + size);
    // Detour allocated the tile, so Detour's own free has to release it.
    dtFree(data);
    return bytes;
}

}  // namespace

// Corners are not shared between triangles: with 12 floats (4 vertices) already stored, the new
// triangle is 4, 5, 6. An area out of range is moved to the nearest bound, so a negative one
// becomes an obstacle.
void NavGeometry::add_triangle(const vec3& a, const vec3& b, const vec3& c, int area) {
    const int first = static_cast<int>(vertices.size() / 3);
    for (const vec3& p : {a, b, c}) vertices.insert(vertices.end(), {p.x, p.y, p.z});
    triangles.insert(triangles.end(), {first, first + 1, first + 2});
    areas.push_back(static_cast<unsigned char>(std::clamp(area, nav_area_none, nav_max_area)));
}

// Empty geometry gives the origin, as in high(); bakeable has refused such input before the bake
// uses the bounds.
vec3 NavGeometry::low() const {
    if (vertices.empty()) return vec3(0.0f);
    vec3 out(vertices[0], vertices[1], vertices[2]);
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        out = glm::min(out, vec3(vertices[i], vertices[i + 1], vertices[i + 2]));
    return out;
}

vec3 NavGeometry::high() const {
    if (vertices.empty()) return vec3(0.0f);
    vec3 out(vertices[0], vertices[1], vertices[2]);
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        out = glm::max(out, vec3(vertices[i], vertices[i + 1], vertices[i + 2]));
    return out;
}

NavMesh::NavMesh() = default;

NavMesh::~NavMesh() {
    // The query goes first, as it points into the mesh. Either may still be null when from_tile
    // gives up halfway, which Detour's free functions accept.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

std::unique_ptr<NavMesh> NavMesh::bake(const NavGeometry& geometry, const NavBakeSettings& settings,
                                       const std::string& what) {
    if (!bakeable(geometry, settings, what)) return nullptr;
    BakeContext ctx;
    const rcConfig cfg = recast_config(geometry, settings);
    // Worked out once and used by both the rasteriser and the ground grid, so they agree on which
    // triangles are ground.
    const std::vector<unsigned char> areas = triangle_areas(geometry, settings.max_slope);
    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> compact(rcAllocCompactHeightfield());
    if (!walkable_cells(ctx, cfg, geometry, areas, *compact, what)) return nullptr;
    // Before the cells are lowered, so a volume's bottom and top are compared with the heights
    // Recast gave them, and before the regions, so that ground of different areas ends up in
    // different polygons.
    mark_volumes(ctx, geometry, *compact);
    const GroundGrid ground(geometry, areas);
    // Has to precede the contours and the detail mesh, which take their heights from the spans.
    lay_cells_on_ground(ground, cfg, *compact);
    if (!split_regions(ctx, cfg, *compact, what)) return nullptr;

    Owned<rcPolyMesh, rcFreePolyMesh> polys(rcAllocPolyMesh());
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!make_polygons(ctx, cfg, *compact, *polys, *detail, what)) return nullptr;
    lay_on_ground(ground, cfg, *polys, *detail);
    // A polygon's flags are its area's bit, so a query filter's include flags are an area mask.
    for (int i = 0; i < polys->npolys; ++i)
        polys->flags[i] = static_cast<unsigned short>(nav_area_bit(polys->areas[i]));

    std::vector<std::uint8_t> bytes = tile_bytes(cfg, settings, *polys, *detail, ground, what);
    if (bytes.empty()) return nullptr;
    std::string error;
    auto mesh = from_tile(std::move(bytes), error);
    if (!mesh) log_error("navigation mesh of {}: {}; no mesh", what, error);
    return mesh;
}

std::unique_ptr<NavMesh> NavMesh::from_bytes(const std::vector<std::uint8_t>& bytes, std::string& error) {
    // Detour trusts a tile's counts: they must describe exactly the bytes there are.
    if (bytes.size() < sizeof(dtMeshHeader)) {
        error = "too short for a mesh";
        return nullptr;
    }
    // Copied out rather than read in place, so the buffer's alignment does not matter.
    dtMeshHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
        error = "not a mesh of this version";
        return nullptr;
    }
    // Rounds up to a multiple of 4 as Detour does for each section of a tile: 13 becomes 16, 16
    // stays.
    auto align = [](long long n) { return (n + 3) & ~3LL; };
    // Widened to long long so that the size sum below cannot overflow, even with each count at its
    // limit of 2^24.
    const long long counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                                h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    // Besides the range, this holds a tile to the shape the bake makes: at least one polygon, one
    // detail mesh for each, and no off-mesh connections.
    if (std::any_of(std::begin(counts), std::end(counts), [](long long n) { return n < 0 || n > (1 << 24); }) ||
        h.polyCount == 0 || h.detailMeshCount != h.polyCount || h.offMeshConCount != 0) {
        error = "its counts are out of range";
        return nullptr;
    }
    // One term for each section of a Detour tile. The total must match exactly, so both a
    // truncated tile and one with extra bytes are refused.
    const long long expected =
        align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3LL * h.vertCount) +
        align(sizeof(dtPoly) * 1LL * h.polyCount) + align(sizeof(dtLink) * 1LL * h.maxLinkCount) +
        align(sizeof(dtPolyDetail) * 1LL * h.detailMeshCount) + align(sizeof(float) * 3LL * h.detailVertCount) +
        align(4LL * h.detailTriCount) + align(sizeof(dtBVNode) * 1LL * h.bvNodeCount) +
        align(sizeof(dtOffMeshConnection) * 1LL * h.offMeshConCount);
    if (expected != static_cast<long long>(bytes.size())) {
        error = "its size does not match its counts";
        return nullptr;
    }
    return from_tile(bytes, error);
}

std::unique_ptr<NavMesh> NavMesh::from_tile(std::vector<std::uint8_t> bytes, std::string& error) {
    // From here on the destructor releases whatever was allocated, so the failure returns only
    // have to deal with the tile's data.
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->mesh_ = dtAllocNavMesh();
    mesh->query_ = dtAllocNavMeshQuery();
    // Detour keeps the tile's bytes and frees them itself; it gets its own copy.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
    std::memcpy(data, bytes.data(), bytes.size());
    if (!mesh->mesh_ || !mesh->query_ ||
        dtStatusFailed(mesh->mesh_->init(data, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA))) {
        // Settles who frees the data after a failed init. If a tile slot has taken it, the mesh
        // frees it on destruction and freeing it here would be a second time; if not, nobody else
        // would.
        const bool kept = mesh->mesh_ && mesh->mesh_->getMaxTiles() > 0 &&
                          static_cast<const dtNavMesh*>(mesh->mesh_)->getTile(0)->header;
        if (!kept) dtFree(data);
        error = "Detour refused the mesh";
        return nullptr;
    }
    if (dtStatusFailed(mesh->query_->init(mesh->mesh_, query_nodes))) {
        error = "Detour could not make a query for the mesh";
        return nullptr;
    }
    // The tile as it was given. Detour writes its links into its own copy when the tile is added,
    // so these bytes stay free of runtime state.
    mesh->bytes_ = std::move(bytes);
    // Needs the links that init built, so it cannot run earlier.
    mesh->find_islands();
    return mesh;
}

// Numbers the polygons by the links between them: two polygons reach each other when they share a
// number. A flood over the one tile's links.
void NavMesh::find_islands() {
    // The cast selects Detour's public const getTile; the other overload is private. Areas play no
    // part in the flood: different numbers mean no path under any mask, while equal numbers may
    // still be parted by a narrower mask. Links 0-1, 1-2 and 3-4 over five polygons give 0, 0, 0,
    // 1, 1.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
    const int count = tile->header->polyCount;
    islands_.assign(static_cast<std::size_t>(count), -1);
    std::vector<int> stack;
    int next = 0;
    for (int first = 0; first < count; ++first) {
        if (islands_[static_cast<std::size_t>(first)] >= 0) continue;
        islands_[static_cast<std::size_t>(first)] = next;
        stack.push_back(first);
        while (!stack.empty()) {
            const dtPoly& poly = tile->polys[stack.back()];
            stack.pop_back();
            for (unsigned int l = poly.firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
                const unsigned int other = mesh_->decodePolyIdPoly(tile->links[l].ref);
                if (other >= static_cast<unsigned int>(count) || islands_[other] >= 0) continue;
                // Numbered when pushed, not when popped, so a polygon enters the stack only once.
                islands_[other] = next;
                stack.push_back(static_cast<int>(other));
            }
        }
        ++next;
    }
}

int NavMesh::island_of(unsigned int polygon) const {
    // Strips the tile and salt bits from a Detour reference to get the index. The reference must
    // be one of this mesh's: 0 decodes to index 0 and would give the first polygon's island.
    const unsigned int index = mesh_->decodePolyIdPoly(polygon);
    return index < islands_.size() ? islands_[index] : -1;
}

int NavMesh::polygon_count() const {
    const dtNavMesh& m = *mesh_;
    int count = 0;
    // Tile slots that are not in use have no header.
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* tile = m.getTile(i); tile && tile->header) count += tile->header->polyCount;
    return count;
}

void set_area_filter(dtQueryFilter& filter, int area_mask) {
    // Detour lets a polygon through when it shares a bit with the include flags. Flags are 16 bits
    // wide, so a mask of -1 becomes 0xffff and admits every area.
    filter.setIncludeFlags(static_cast<unsigned short>(area_mask & 0xffff));
    filter.setExcludeFlags(0);
}

NavMeshHit NavMesh::sample_position(const vec3& source, float max_distance, int area_mask) const {
    NavMeshHit hit;
    // What a miss returns: the source position, unmoved.
    hit.position = source;
    if (!std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.z) ||
        !std::isfinite(max_distance) || max_distance < 0.0f)
        return hit;
    dtQueryFilter filter;
    set_area_filter(filter, area_mask);
    const float extents[3] = {max_distance, max_distance, max_distance};
    dtPolyRef ref = 0;
    float nearest[3];
    // Finding no polygon is still a success to Detour, with ref left at 0, so both are tested.
    if (dtStatusFailed(query_->findNearestPoly(&source.x, extents, &filter, &ref, nearest)) || !ref) return hit;
    const vec3 at(nearest[0], nearest[1], nearest[2]);
    // With max_distance 2, a nearest point 1.5 away along both x and z is inside the box but 2.12
    // away, so it is a miss.
    const float distance = glm::length(at - source);
    // The query searched a box; the radius is a sphere.
    if (distance > max_distance) return hit;
    unsigned char area = 0;
    mesh_->getPolyArea(ref, &area);
    hit.position = at;
    hit.distance = distance;
    hit.area = area;
    hit.hit = true;
    return hit;
}

NavPath NavMesh::find_path(const vec3& from, const vec3& to, int area_mask, float snap) const {
    // The method is const, but the search writes to the node pool of query_, so two calls on one
    // mesh must not overlap.
    NavPath out;
    dtQueryFilter filter;
    set_area_filter(filter, area_mask);
    // The vertical reach is fixed at 4 up or down, whatever snap is. Both ends must find a polygon
    // the mask allows, or the path comes back without corners.
    const float extents[3] = {snap, 4.0f, snap};
    dtPolyRef start = 0, end = 0;
    float start_at[3], end_at[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, extents, &filter, &start, start_at)) || !start ||
        dtStatusFailed(query_->findNearestPoly(&to.x, extents, &filter, &end, end_at)) || !end)
        return out;
    dtPolyRef path[max_path_polygons];
    int count = 0;
    // When the goal cannot be reached, Detour still succeeds and returns the polygons leading
    // closest to it; the status and the last polygon tell the two cases apart below.
    const dtStatus status = query_->findPath(start, end, start_at, end_at, &filter, path, &count, max_path_polygons);
    if (dtStatusFailed(status) || count == 0) return out;
    float corner_at[max_path_polygons * 3];
    int corners = 0;
    // A partial path ends in the polygon nearest the goal; the straight path goes to the point
    // of that polygon nearest it.
    float goal[3] = {end_at[0], end_at[1], end_at[2]};
    if (path[count - 1] != end) query_->closestPointOnPoly(path[count - 1], end_at, goal, nullptr);
    // Pulls the path tight through the row of polygons, leaving the start, the turns and the goal
    // as corners.
    query_->findStraightPath(start_at, goal, path, count, corner_at, nullptr, nullptr, &corners, max_path_polygons);
    for (int i = 0; i < corners; ++i)
        out.corners.emplace_back(corner_at[i * 3], corner_at[i * 3 + 1], corner_at[i * 3 + 2]);
    // Complete needs both: the last polygon is the goal's, and Detour did not flag the result as
    // partial.
    out.status = path[count - 1] == end && !dtStatusDetail(status, DT_PARTIAL_RESULT) ? NavPathStatus::complete
                                                                                      : NavPathStatus::partial;
    return out;
}

}  // namespace ho
