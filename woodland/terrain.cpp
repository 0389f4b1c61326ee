/*
 * Builds a patch of woodland ground from a set of options and answers questions about it. The
 * constructor does the heavy work in a fixed order: it limits the options, charts the river, lays
 * out the paths, then samples shape() once per grid point into heights_. After that, the const
 * queries for height, slope and open ground read that grid together with the river chart and path
 * points, so they agree with the mesh that cells_mesh() cuts from it. The apron beyond the edge
 * has no stored heights and calls shape() directly, while the water sheet follows the same river
 * chart that carved the bed.
 */
#include "woodland/terrain.h"

#include "platform/content/models/model_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace woodland {
namespace {

// `value` kept to low..high; not-a-number, as authored data may give, to `low`.
float within(float value, float low, float high) { return value >= low ? std::min(value, high) : low; }

// Projects p onto the line through a and b and holds the foot of it between the two ends. From (5,
// 1) to the segment (0, 0)–(4, 0), t comes to 20 / 16 and is cut to 1, so the distance is taken to
// (4, 0). When a and b coincide, t stays 0 and nothing is divided by zero.
float distance_to_segment(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

const vec4 grass_deep{0.29f, 0.48f, 0.17f, 1.0f};
const vec4 grass_warm{0.56f, 0.66f, 0.24f, 1.0f};
const vec4 grass_sunny{0.62f, 0.72f, 0.30f, 1.0f};
const vec4 earth{0.44f, 0.40f, 0.24f, 1.0f};
const vec4 dirt{0.62f, 0.47f, 0.31f, 1.0f};
const vec4 sand{0.66f, 0.58f, 0.42f, 1.0f};
const vec4 river_bed{0.42f, 0.40f, 0.33f, 1.0f};

}  // namespace

// The steps below depend on each other: the limits come first because the later divisions and
// array sizes rest on them, and the heights come last because shape() reads both the river chart
// and the paths.
Terrain::Terrain(TerrainOptions options) : options_(std::move(options)) {
    options_.size = {within(options_.size.x, 1.0f, max_size), within(options_.size.y, 1.0f, max_size)};
    // The finest cell that keeps the longer side within max_cells; a smaller cell_size is raised
    // to it, which bounds the memory and the time spent on heights.
    const float coarsest_needed = std::max(options_.size.x, options_.size.y) / static_cast<float>(max_cells);
    options_.cell_size = within(options_.cell_size, std::max(0.1f, coarsest_needed), max_size);
    // At least two points each way, so there is always one whole cell to read from. Since the
    // count is rounded, spacing_ is worked out again to fit the size exactly: 10 metres in cells
    // of 3 gives 4 columns set 3.33 apart.
    columns_ = std::max(2, static_cast<int>(std::lround(options_.size.x / options_.cell_size)) + 1);
    rows_ = std::max(2, static_cast<int>(std::lround(options_.size.y / options_.cell_size)) + 1);
    spacing_ = {options_.size.x / static_cast<float>(columns_ - 1), options_.size.y / static_cast<float>(rows_ - 1)};
    chart_river();

    // Paths wander a little on their way; the wander fades at both ends so they meet their targets.
    Rng rng(mix_seed(options_.seed, 71));
    // Each path draws one phase from the shared generator, so the order of the targets matters: a
    // path added at the end leaves the earlier ones as they were, one put in front changes them.
    for (const vec2& target : options_.paths) {
        const vec2 from = options_.clearing_center;
        const vec2 along = target - from;
        const float length = glm::length(along);
        std::vector<vec2> points;
        // Pieces of about two metres: a 20 metre path gets 10 steps and 11 points. A target on the
        // clearing's centre still gets points, all in the same place, because `across` is then
        // zero.
        const int steps = std::max(2, static_cast<int>(length / 2.0f));
        const vec2 across = length > 0.0f ? vec2(-along.y, along.x) / length : vec2(0.0f);
        const float phase = rng.range(0.0f, 2.0f * pi);
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const float sway = std::sin(t * pi) * (std::sin(t * 7.0f + phase) * 1.1f + std::sin(t * 13.0f + phase) * 0.4f);
            points.push_back(from + along * t + across * sway);
        }
        // path_boxes_ and path_points_ share their index, so path_weight() can test a box before
        // it walks that path's points. Both must grow together.
        Bounds2 box{points.front(), points.front()};
        for (const vec2& q : points) box.min = glm::min(box.min, q), box.max = glm::max(box.max, q);
        path_boxes_.push_back(box);
        path_points_.push_back(std::move(points));
    }

    // Stored row by row, x running fastest; sample() uses the same index.
    heights_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            const float x = corner().x + spacing_.x * static_cast<float>(c);
            const float z = corner().y + spacing_.y * static_cast<float>(r);
            heights_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)] =
                shape(x, z);
        }
}

// The river's true centre line. The second, smaller sine doesn't fit a whole number of times into
// the wavelength, so the bends don't simply repeat. The seed is cut to below 1000 to keep the
// phase small enough for exact float sines.
float Terrain::course(float z) const {
    const RiverOptions& r = options_.river;
    const float phase = static_cast<float>(options_.seed % 1000u) * 0.37f;
    return r.x + r.wiggle * std::sin(z / r.wavelength * 2.0f * pi + phase) +
           r.wiggle * 0.35f * std::sin(z / r.wavelength * 5.1f + phase * 1.7f);
}

void Terrain::chart_river() {
    // The land asks where the river is hundreds of thousands of times; a chart of its course,
    // read between its marks, answers without a sine.
    const float reach = options_.size.y * 0.5f + river_chart_reach;
    river_start_ = -reach;
    // The two extra marks carry the chart past its far end and leave a neighbour to blend with. A
    // reach of 60 with a step of 1 gives 122 marks, from -60 to 61.
    const int marks = static_cast<int>(std::ceil(2.0f * reach / river_chart_step)) + 2;
    river_x_.resize(static_cast<std::size_t>(marks));
    river_slope_.resize(static_cast<std::size_t>(marks));
    for (int i = 0; i < marks; ++i) {
        const float z = river_start_ + river_chart_step * static_cast<float>(i);
        river_x_[static_cast<std::size_t>(i)] = course(z);
        const float dz = 0.05f;
        // What is kept isn't the slope but the cosine of the course's angle to the z axis, the
        // factor that turns an east-west offset into a distance across the river. A slope of 0.75
        // is stored as 0.8.
        const float slope = (course(z + dz) - course(z - dz)) / (2.0f * dz);
        river_slope_[static_cast<std::size_t>(i)] = 1.0f / std::sqrt(1.0f + slope * slope);
    }
}

// Reads between two neighbouring marks: g = 2.25 gives three quarters of mark 2 and one quarter of
// mark 3. The upper limit of size - 2 keeps i + 1 inside the array, so `values` needs at least two
// entries. Past either end the answer stays constant.
float Terrain::chart(const std::vector<float>& values, float z) const {
    const float g = std::clamp((z - river_start_) / river_chart_step, 0.0f, static_cast<float>(values.size() - 2));
    const auto i = static_cast<std::size_t>(g);
    const float f = g - static_cast<float>(i);
    return values[i] + (values[i + 1] - values[i]) * f;
}

float Terrain::river_center_x(float z) const { return chart(river_x_, z); }

// With no river the distance is the largest float, so callers comparing it with a width see the
// water as far away. Otherwise, 5 metres to the side where the stored factor is 0.8 counts as 4.
float Terrain::river_distance(float x, float z) const {
    if (!options_.river.enabled) return std::numeric_limits<float>::max();
    // The river runs mostly north-south, so the horizontal offset, eased by the slope of its course,
    // is close enough to the true distance for shaping land.
    return std::abs(x - chart(river_x_, z)) * chart(river_slope_, z);
}

float Terrain::water_level() const { return options_.river.bank_height - 0.25f; }

// 1 along the middle of a path, falling to 0 at half its width: a path 2 metres wide is full out
// to 0.45 metres and gone at 1. The boxes are widened by that same half width, so skipping one
// can't change the result. Without paths, `best` stays huge and the weight is 0.
float Terrain::path_weight(float x, float z) const {
    float best = std::numeric_limits<float>::max();
    const vec2 p(x, z);
    const float half = options_.path_width * 0.5f;
    for (std::size_t k = 0; k < path_points_.size(); ++k) {
        // Most of the land is far from any path: its box says so at once.
        const Bounds2& box = path_boxes_[k];
        if (p.x < box.min.x - half || p.x > box.max.x + half || p.y < box.min.y - half || p.y > box.max.y + half) continue;
        const auto& points = path_points_[k];
        for (std::size_t i = 0; i + 1 < points.size(); ++i) best = std::min(best, distance_to_segment(p, points[i], points[i + 1]));
    }
    return 1.0f - smoothstep(half * 0.45f, half, best);
}

// 1 inside the clearing's radius, easing to 0 over clearing_blend metres beyond it.
float Terrain::clearing_weight(float x, float z) const {
    const float d = glm::length(vec2(x, z) - options_.clearing_center);
    return 1.0f - smoothstep(options_.clearing_radius, options_.clearing_radius + options_.clearing_blend, d);
}

// The height before it is put on the grid, for points past the edge as well. The order counts: `h
// += (target - h) * weight` replaces what came before where the weight is 1 and leaves it where it
// is 0, so each later feature overrides the earlier ones.
float Terrain::shape(float x, float z) const {
    const std::uint32_t seed = options_.seed;
    const vec2 p(x, z);
    const float n = fractal_noise(p / std::max(options_.hill_scale, 1.0f) + vec2(3.7f, 1.3f), 3, seed);
    // Noise of 0.45 is level ground, and 0.95 gives the full hill_height.
    float h = (n - 0.45f) * 2.0f * options_.hill_height;

    const vec2 half_size = options_.size * 0.5f;
    // Negative outside the terrain. The rim is at full strength from the edge outward and fades to
    // nothing rim_width metres inside.
    const float to_edge = std::min(half_size.x - std::abs(x), half_size.y - std::abs(z));
    const float rim = 1.0f - smoothstep(0.0f, options_.rim_width, to_edge);
    h += options_.rim_height * rim * (0.65f + 0.7f * value_noise(p / 9.0f, seed + 17u));
    // Past the edge the land keeps climbing toward the horizon.
    if (to_edge < 0.0f) h += -to_edge * 0.12f;

    const RiverOptions& river = options_.river;
    float river_far = 1.0f;
    if (river.enabled) {
        const float d = river_distance(x, z);
        const float half = river.width * 0.5f;
        // The bank first levels hills and rim to one height, then the channel cuts the bed down
        // from it. For a river 6 metres wide, the bed is at full depth within 1.05 metres of the
        // centre and the cut ends at 3.7.
        const float bank = 1.0f - smoothstep(half, half + river.bank_width, d);
        h += (river.bank_height + 0.08f * (value_noise(p / 3.0f, seed + 5u) - 0.5f) - h) * bank;
        const float channel = 1.0f - smoothstep(half * 0.35f, half + 0.7f, d);
        h += (water_level() - river.depth - h) * channel;
        // Zero up to a metre past the river's half width, so a clearing that overlaps the river
        // can't fill its channel in.
        river_far = smoothstep(half + 1.0f, half + river.bank_width, d);
    }

    h -= 0.05f * path_weight(x, z);

    // Comes after the path's groove, so paths are levelled away in the heart of the clearing and
    // show there by colour only.
    const float clearing = clearing_weight(x, z) * river_far;
    h += (options_.clearing_height - h) * clearing;
    return h;
}

// Points outside the grid take the height of the nearest border point.
float Terrain::sample(int column, int row) const {
    column = std::clamp(column, 0, columns_ - 1);
    row = std::clamp(row, 0, rows_ - 1);
    return heights_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
}

bool Terrain::contains(float x, float z) const {
    const vec2 h = options_.size * 0.5f;
    return std::abs(x) <= h.x && std::abs(z) <= h.y;
}

// The height of the flat triangle under the point, not a smooth blend of four corners, so that it
// matches the drawn ground. Outside the terrain it gives the height at the border.
float Terrain::height(float x, float z) const {
    const float gx = std::clamp((x - corner().x) / spacing_.x, 0.0f, static_cast<float>(columns_ - 1));
    const float gz = std::clamp((z - corner().y) / spacing_.y, 0.0f, static_cast<float>(rows_ - 1));
    // Held one short of the last point so that c + 1 exists; on the far border fx is then 1
    // instead of the cell moving on.
    const int c = std::min(static_cast<int>(gx), columns_ - 2);
    const int r = std::min(static_cast<int>(gz), rows_ - 2);
    const float fx = gx - static_cast<float>(c);
    const float fz = gz - static_cast<float>(r);
    // Each cell is cut along the diagonal from (c + 1, r) to (c, r + 1), as the collider cuts it.
    const float h00 = sample(c, r), h10 = sample(c + 1, r), h01 = sample(c, r + 1), h11 = sample(c + 1, r + 1);
    if (fx + fz <= 1.0f) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    // Measured back from the far corner. With corners h00 = 0, h10 = 1, h01 = 2 and h11 = 5, the
    // point (0.75, 0.75) gives 5 - 0.75 - 1 = 3.25. On the diagonal both formulas agree, so there
    // is no step between them.
    return h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
}

// Taken from heights a quarter metre to each side, which softens the creases between triangles. At
// the border one of the two heights is held at the edge, so the slope there reads about half as
// steep.
vec3 Terrain::normal(float x, float z) const {
    const float e = 0.25f;
    const float dx = height(x + e, z) - height(x - e, z);
    const float dz = height(x, z + e) - height(x, z - e);
    return glm::normalize(vec3(-dx, 2.0f * e, -dz));
}

// Tells whether a spot is free ground: inside the margin, more than 1.6 metres beyond the river's
// half width, off the paths, outside the clearing and no steeper than about 30 degrees. The normal
// comes last as it takes four height lookups.
bool Terrain::wild_ground(float x, float z, float margin) const {
    const vec2 h = options_.size * 0.5f - vec2(margin);
    if (std::abs(x) > h.x || std::abs(z) > h.y) return false;
    if (options_.river.enabled && river_distance(x, z) < options_.river.width * 0.5f + 1.6f) return false;
    if (path_weight(x, z) > 0.0f) return false;
    if (clearing_weight(x, z) > 0.02f) return false;
    return normal(x, z).y > 0.86f;
}

// Paints in layers, each mixed over the ones before: grass, clearing, bare earth on slopes, sand
// and river bed, then path dirt on top. Moving a layer changes which one wins where they meet.
vec4 Terrain::ground_color(const vec3& center, const vec3& normal, std::uint64_t face) const {
    const std::uint32_t seed = options_.seed;
    const vec2 p(center.x, center.z);
    vec4 c = mix(grass_deep, grass_warm, fractal_noise(p / 7.0f, 2, seed + 31u) * 1.3f - 0.15f);
    // Clover-dark patches and sunny ones, finer than the hills.
    c = mix(c, scaled(grass_deep, 0.85f), smoothstep(0.62f, 0.8f, value_noise(p / 2.3f, seed + 41u)) * 0.6f);
    c = mix(c, grass_sunny, clearing_weight(center.x, center.z) * 0.45f);
    const float slope = 1.0f - normal.y;
    c = mix(c, earth, smoothstep(0.22f, 0.6f, slope) * 0.8f);
    if (options_.river.enabled) {
        const float d = river_distance(center.x, center.z);
        const float half = options_.river.width * 0.5f;
        // The noise shifts the distance by a varying amount, so the sand ends in an uneven line.
        c = mix(c, sand, 1.0f - smoothstep(half + 0.3f, half + 1.3f, d + 0.4f * value_noise(p, seed + 7u)));
        if (center.y < water_level() - 0.05f) c = mix(sand, river_bed, smoothstep(water_level() - 0.1f, water_level() - 0.5f, center.y));
    }
    const float path = path_weight(center.x, center.z);
    c = mix(c, dirt, smoothstep(0.0f, 0.5f, path + 0.25f * (value_noise(p * 1.7f, seed + 3u) - 0.5f)));
    // Seeded from the face number alone, not drawn from a running generator, so a face keeps its
    // tint whatever order the pieces are built in.
    Rng rng(mix_seed(seed, face));
    return jitter(c, 0.05f, rng);
}

Mesh Terrain::mesh() const { return cells_mesh(0, 0, columns_ - 1, rows_ - 1); }

// Builds the cells from the first column and row up to, but not including, the end ones. The ends
// are limited against the firsts already put in range, so a reversed or outside range gives an
// empty mesh and not a negative count in reserve().
Mesh Terrain::cells_mesh(int first_column, int first_row, int end_column, int end_row) const {
    first_column = std::clamp(first_column, 0, columns_ - 1);
    first_row = std::clamp(first_row, 0, rows_ - 1);
    end_column = std::clamp(end_column, first_column, columns_ - 1);
    end_row = std::clamp(end_row, first_row, rows_ - 1);
    FlatBuilder out;
    out.reserve(2u * static_cast<std::size_t>(end_column - first_column) * static_cast<std::size_t>(end_row - first_row));
    auto point = [&](int c, int r) {
        return vec3(corner().x + spacing_.x * static_cast<float>(c), sample(c, r), corner().y + spacing_.y * static_cast<float>(r));
    };
    // A face's colour is seeded by its place in the whole grid, so a piece looks as the whole does there.
    auto add = [&](const vec3& a, const vec3& b, const vec3& c, std::uint64_t face) {
        const vec3 n = safe_normalize(glm::cross(b - a, c - a));
        out.triangle(a, b, c, ground_color((a + b + c) / 3.0f, n, face));
    };
    for (int r = first_row; r < end_row; ++r)
        for (int c = first_column; c < end_column; ++c) {
            // Two faces per cell, counted across the full width of the grid. With 5 columns of
            // points, the cell at column 2, row 1 gets faces 12 and 13.
            const std::uint64_t face = 2u * (static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(columns_ - 1) + static_cast<std::uint64_t>(c));
            const vec3 p00 = point(c, r), p10 = point(c + 1, r), p01 = point(c, r + 1), p11 = point(c + 1, r + 1);
            // The same diagonal as height() uses, wound so that the normals point up. Changing it
            // here alone would part the drawn ground from the heights that are looked up.
            add(p00, p01, p10, face);
            add(p10, p01, p11, face + 1);
        }
    return out.finish();
}

// A coarse skirt around the terrain reaching at least `reach` metres out. It asks shape() because
// height() would only repeat the border's value out there.
Mesh Terrain::apron_mesh(float reach) const {
    FlatBuilder out;
    const float cell = 4.0f;
    const vec2 half = options_.size * 0.5f;
    const int n_x = static_cast<int>(std::ceil((options_.size.x + 2.0f * reach) / cell));
    const int n_z = static_cast<int>(std::ceil((options_.size.y + 2.0f * reach) / cell));
    const vec2 start = -half - vec2(reach);
    auto point = [&](int i, int j) {
        const float x = start.x + cell * static_cast<float>(i);
        const float z = start.y + cell * static_cast<float>(j);
        // Tucked just under the real ground where the two overlap, so no seam shows the sky.
        return vec3(x, shape(x, z) - 0.3f, z);
    };
    // Numbered from far above the terrain's own faces, so the skirt doesn't repeat their tints.
    std::uint64_t face = 1u << 30;
    for (int j = 0; j < n_z; ++j)
        for (int i = 0; i < n_x; ++i) {
            const float x0 = start.x + cell * static_cast<float>(i);
            const float z0 = start.y + cell * static_cast<float>(j);
            // Only cells that reach out past the terrain's inner part.
            if (x0 > -half.x + cell && x0 + cell < half.x - cell && z0 > -half.y + cell && z0 + cell < half.y - cell) continue;
            const vec3 p00 = point(i, j), p10 = point(i + 1, j), p01 = point(i, j + 1), p11 = point(i + 1, j + 1);
            for (const auto& tri : {std::array<vec3, 3>{p00, p01, p10}, std::array<vec3, 3>{p10, p01, p11}}) {
                const vec3 n = safe_normalize(glm::cross(tri[1] - tri[0], tri[2] - tri[0]));
                vec4 c = ground_color((tri[0] + tri[1] + tri[2]) / 3.0f, n, face++);
                out.triangle(tri[0], tri[1], tri[2], scaled(c, 0.9f));
            }
        }
    return out.finish();
}

// A flat sheet along the river, `reach` metres past the terrain at both ends; an empty mesh when
// there is no river.
Mesh Terrain::water_mesh(float reach) const {
    FlatBuilder out;
    if (!options_.river.enabled) return out.finish();
    const float half_z = options_.size.y * 0.5f + reach;
    const float step = 1.0f;
    // Slightly wider than the channel, whose cut ends 0.7 metres past the half width, so the
    // sheet's edges run in under the banks.
    const float half_width = options_.river.width * 0.5f + 0.75f;
    const float y = water_level();
    const vec4 deep{0.25f, 0.50f, 0.68f, 0.78f};
    const vec4 light{0.42f, 0.66f, 0.80f, 0.78f};
    Rng rng(mix_seed(options_.seed, 907));
    auto edge = [&](float z, float side) {
        const float x = river_center_x(z);
        const float slope = (river_center_x(z + 0.05f) - river_center_x(z - 0.05f)) / 0.1f;
        // The course runs along (slope, 1) in x and z, so (1, -slope) is square to it and the
        // sheet keeps its width through the bends.
        vec2 across = glm::normalize(vec2(1.0f, -slope));
        return vec3(x + across.x * half_width * side, y, z + across.y * half_width * side);
    };
    for (float z = -half_z; z < half_z; z += step) {
        // The last strip is cut short to end exactly at half_z. Each strip starts from the same z
        // the one before ended on, so they meet without gaps.
        const float z1 = std::min(z + step, half_z);
        const vec3 a = edge(z, -1.0f), b = edge(z, 1.0f), c = edge(z1, 1.0f), d = edge(z1, -1.0f);
        const vec3 m0 = (a + b) * 0.5f, m1 = (c + d) * 0.5f;
        // Two strips across, so ripples of light can run down the middle.
        const vec4 c0 = jitter(mix(deep, light, rng.uniform() * 0.5f), 0.04f, rng);
        // About one strip in four gets a bright patch. The colours come from one running
        // generator, so adding or removing a draw changes every strip after it.
        const vec4 c1 = jitter(mix(deep, light, rng.chance(0.25f) ? 0.9f : rng.uniform() * 0.4f), 0.04f, rng);
        out.triangle_facing(a, m0, m1, c0, vec3_up);
        out.triangle_facing(a, m1, d, c0, vec3_up);
        out.triangle_facing(m0, b, c, c1, vec3_up);
        out.triangle_facing(m0, c, m1, c1, vec3_up);
    }
    return out.finish();
}

}  // namespace woodland
