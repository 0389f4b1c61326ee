#pragma once
// The walkable ground as Detour polygons: baked by Recast from triangles marked with navigation areas,
// written to and read from bytes (the bake cache keeps those), and asked where the ground is.
//
// Areas. Area 0 is not walkable (obstacles, water); areas 1..16 are; area 1 is the ground. An area
// mask has bit (area - 1) for each area it lets in, so mask 1 is the ground only and
// `nav_all_areas` (-1) is every walkable area. Scene files author masks as whole numbers.
//
// Gameplay code rarely holds a NavMesh: it asks `Navigation::of(world)` (navigation.h), which knows
// the scene's mesh, and drives a NavAgent (nav_agent.h).

#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace ho {

inline constexpr int nav_area_none = 0;
inline constexpr int nav_area_ground = 1;
inline constexpr int nav_max_area = 16;
inline constexpr int nav_all_areas = -1;

constexpr int nav_area_bit(int area) { return area >= 1 && area <= nav_max_area ? 1 << (area - 1) : 0; }

// What sample_position found: `hit` is false when no walkable point of the mask lies within the
// search radius; `position` is then the point asked about, and `area` is 0.
struct NavMeshHit {
    vec3 position{0.0f};
    float distance = 0.0f;
    int area = nav_area_none;
    bool hit = false;
};

enum class NavPathStatus { complete, partial, invalid };

// A path as the corners a walker turns at, from its start to its end.
struct NavPath {
    std::vector<vec3> corners;
    NavPathStatus status = NavPathStatus::invalid;
};

// What Recast is given: world-space triangles, each with its area (0 rasterises as an obstacle that
// blocks whatever lies under it), and boxes that mark the walkable ground inside them with an area
// (0 cuts it out: water).
struct NavGeometry {
    struct Volume {
        std::vector<vec2> outline;  // convex, X and Z, in either winding
        float bottom = 0.0f;
        float top = 0.0f;
        int area = nav_area_none;
    };
    std::vector<float> vertices;        // x, y, z
    std::vector<int> triangles;         // three vertex indices each
    std::vector<unsigned char> areas;   // one per triangle
    std::vector<Volume> volumes;

    void add_triangle(const vec3& a, const vec3& b, const vec3& c, int area);
    bool empty() const { return triangles.empty(); }
    // The bounds of the vertices; zero when empty.
    vec3 low() const;
    vec3 high() const;
};

// The walker the mesh is baked for and the resolution of the bake. Lengths in metres, slope in degrees.
struct NavBakeSettings {
    float cell_size = 0.3f;
    float cell_height = 0.05f;
    float agent_radius = 0.4f;
    float agent_height = 1.0f;
    float max_climb = 0.4f;
    float max_slope = 40.0f;  // steeper ground is not walkable
    float min_region_area = 8.0f;  // square metres: smaller islands are dropped
    float detail_sample_distance = 1.8f;  // how closely the polygons' heights follow the ground
    float detail_max_error = 0.05f;

    bool operator==(const NavBakeSettings&) const = default;
};

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Null (after logging why, naming `what`) when nothing walkable came of the geometry.
    static std::unique_ptr<NavMesh> bake(const NavGeometry& geometry, const NavBakeSettings& settings,
                                         const std::string& what);
    // The bytes to_bytes() gave; null, with `error` saying why, for bytes that are not a mesh.
    static std::unique_ptr<NavMesh> from_bytes(const std::vector<std::uint8_t>& bytes, std::string& error);
    const std::vector<std::uint8_t>& to_bytes() const { return bytes_; }

    // The nearest walkable point of `area_mask` within `max_distance` of `source`.
    NavMeshHit sample_position(const vec3& source, float max_distance, int area_mask = nav_all_areas) const;
    // Corners from the mesh point nearest `from` to the one nearest `to`, each searched within
    // `snap` metres. Partial when `to` cannot be reached (the path ends as near it as the mesh goes).
    NavPath find_path(const vec3& from, const vec3& to, int area_mask = nav_all_areas, float snap = 2.0f) const;

    int polygon_count() const;
    // Polygons (Detour references) that can reach each other share an island; -1 for none.
    int island_of(unsigned int polygon) const;
    // For the agents' crowd and for measurements.
    dtNavMesh& detour_mesh() const { return *mesh_; }
    dtNavMeshQuery& query() const { return *query_; }

private:
    NavMesh();
    static std::unique_ptr<NavMesh> from_tile(std::vector<std::uint8_t> bytes, std::string& error);
    void find_islands();

    std::vector<std::uint8_t> bytes_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::vector<int> islands_;  // by polygon index
};

// A Detour filter letting in the areas of `area_mask`.
void set_area_filter(dtQueryFilter& filter, int area_mask);

}  // namespace ho
