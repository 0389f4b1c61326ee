#pragma once
// The woodland floor: gentle hills that rise into a rim at the edges (the world's end hides behind
// them), a flat clearing, a river in a channel of its own and dirt paths. Everything is a function
// of the options, so the same seed gives the same land; the collider samples the same grid the mesh
// is cut from, triangle for triangle, so what the squirrel stands on is what the player sees.
//
// Coordinates are local to the terrain: its middle is the origin, X east, Z north, Y up.

#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "woodland/engine.h"

#include <cstdint>
#include <vector>

namespace woodland {

struct RiverOptions {
    bool enabled = true;
    float x = 16.0f;          // where the river's middle crosses z = 0
    float width = 3.5f;       // water surface, bank to bank
    float depth = 0.8f;       // below the water
    float wiggle = 2.5f;      // how far it swings east and west
    float wavelength = 34.0f; // metres of Z per swing
    float bank_height = -0.35f;  // the land beside it
    float bank_width = 4.0f;     // how far from the water the land eases down to the bank
};

struct TerrainOptions {
    std::uint32_t seed = 1;
    vec2 size{60.0f, 60.0f};     // 1 .. Terrain::max_size a side
    float cell_size = 0.625f;    // at least 0.1, and coarse enough for Terrain::max_cells a side
    float hill_height = 1.6f;   // highest hill above the lowest dell, roughly
    float hill_scale = 20.0f;   // metres from one hill to the next
    float rim_height = 4.5f;
    float rim_width = 8.0f;
    vec2 clearing_center{0.0f, 0.0f};
    float clearing_radius = 10.0f;  // flat inside this
    float clearing_blend = 5.0f;    // and easing into the hills over this
    float clearing_height = 0.0f;
    RiverOptions river;
    // Paths run from the clearing's middle to each of these points.
    std::vector<vec2> paths;
    float path_width = 1.3f;
};

class Terrain {
public:
    // Beyond these the land costs more memory and time than any scene can pay (a grid of 0.625 m
    // cells on a 240 m land is already about 300,000 triangles); the options are brought within
    // them, so a mistaken value gives a coarse land, not an endless load.
    static constexpr float max_size = 4096.0f;
    static constexpr int max_cells = 512;

    // Options out of range are brought within it: options() says what was built.
    explicit Terrain(TerrainOptions options);

    const TerrainOptions& options() const { return options_; }

    // The ground as built (the collider's triangles), for any point inside the terrain.
    float height(float x, float z) const;
    vec3 normal(float x, float z) const;
    // The smooth shape the grid samples, defined beyond the terrain too (the far hills follow it).
    float shape_height(float x, float z) const { return shape(x, z); }
    // Inside the terrain's square.
    bool contains(float x, float z) const;

    // The grid: `columns` samples along X, `rows` along Z, `spacing` apart, starting at `corner()`.
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    vec2 spacing() const { return spacing_; }
    vec2 corner() const { return -options_.size * 0.5f; }
    // Row by row (Z), each row `columns` long: the HeightfieldCollider's layout.
    const std::vector<float>& heights() const { return heights_; }

    // ---- features ----
    float river_center_x(float z) const;
    // Horizontal distance to the river's middle line (large when there is no river).
    float river_distance(float x, float z) const;
    float water_level() const;
    // 1 on a path's middle, fading to 0 at its edge.
    float path_weight(float x, float z) const;
    // 1 inside the clearing's flat part, 0 beyond its blend.
    float clearing_weight(float x, float z) const;
    // Where a tree, rock or bush may stand: dry, off the paths and the clearing, not too steep, and
    // `margin` metres inside the terrain.
    bool wild_ground(float x, float z, float margin) const;

    // ---- meshes ----
    Mesh mesh() const;
    // The cells from column `first_column` and row `first_row` up to, not including, `end_column` and
    // `end_row` (clamped to the grid). Each triangle is the whole mesh's own, corners and colour alike,
    // so pieces cut along cell lines share their edges float for float.
    Mesh cells_mesh(int first_column, int first_row, int end_column, int end_row) const;
    // The ground beyond the edge, coarse and fogged: the land does not end at a cliff.
    Mesh apron_mesh(float reach) const;
    // The river's surface, from one edge of the terrain to the other (and `reach` beyond).
    Mesh water_mesh(float reach) const;

private:
    // The smooth shape the grid is sampled from.
    float shape(float x, float z) const;
    float course(float z) const;
    void chart_river();
    float chart(const std::vector<float>& values, float z) const;
    float sample(int column, int row) const;
    vec4 ground_color(const vec3& center, const vec3& normal, std::uint64_t face) const;

    TerrainOptions options_;
    int columns_ = 2;
    int rows_ = 2;
    vec2 spacing_{1.0f};
    std::vector<float> heights_;
    // The river's course (x, and how its slope shortens distances across it) every few centimetres
    // of z, over the terrain and well past its ends.
    static constexpr float river_chart_step = 0.1f;
    static constexpr float river_chart_reach = 80.0f;
    float river_start_ = 0.0f;
    std::vector<float> river_x_;
    std::vector<float> river_slope_;
    struct Bounds2 {
        vec2 min, max;
    };
    std::vector<std::vector<vec2>> path_points_;
    std::vector<Bounds2> path_boxes_;
};

}  // namespace woodland
