/*
 * Generates procedural geometry from seeds. Random draws and noise are computed with fixed integer
 * mixing, shapes turn them into corner positions, and FlatBuilder stores three unshared corners
 * per triangle so that each face keeps one flat normal and colour. blob() and tube() both let
 * triangle_facing() settle the winding, so they need only a rough outward direction, not a careful
 * corner order. Results depend on the order of draws: adding, removing or swapping one changes
 * what later draws from the same Rng return.
 */
#include "platform/content/models/model_kit.h"

#include "platform/render/mesh_builder.h"
#include "platform/render/packed_mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace ho::models {

// The calling thread works too, so only threads - 1 helpers start: 3 jobs on a 16-core machine use
// two helpers. Jobs run at the same time and in no fixed order, so they must not write to shared
// data unguarded.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& job) {
    // A few threads are plenty for a load's worth of meshes, and leave the machine's other cores be.
    constexpr unsigned most_threads = 8;
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. A count
    // of 0 starts no helper and the loop below ends at once.
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>({count, std::max(1u, std::thread::hardware_concurrency()), most_threads}));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&] {
        // The atomic increment hands each index to one thread only, and a thread that finishes
        // early simply takes the next.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is caught
                // here. Only the first one caught is kept, and the remaining jobs still run.
                std::lock_guard lock(failure_mutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    // Read without the lock because every helper has been joined by now.
    if (failure) std::rethrow_exception(failure);
}

// The salt is raised by one so that salt 0 still moves the seed before mixing.
std::uint64_t mix_seed(std::uint64_t seed, std::uint64_t salt) {
    // splitmix64 of the pair: cheap and well spread even for neighbouring seeds.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ull * (salt + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::uint64_t Rng::next() {
    state_ += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and rounding can never lift it to 1.
float Rng::uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

// An empty or single-value range returns without drawing, so it leaves the stream where it was.
// Otherwise one draw is taken: 3..6 has a span of 4, giving 3 plus a remainder of 0 to 3.
int Rng::range_int(int low, int high) {
    if (high <= low) return low;
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(next() % span);
}

vec2 Rng::in_disc() {
    const float a = range(0.0f, 2.0f * pi);
    // The square root evens out the density by area: a quarter of the draws fall within radius
    // 0.5, which is a quarter of the disc. Without it points would crowd the centre.
    const float r = std::sqrt(uniform());
    return {std::cos(a) * r, std::sin(a) * r};
}

namespace {

// Hashes a grid point to a fixed value in 0..1, both ends included. The arithmetic is unsigned so
// that negative coordinates and overflow wrap in a defined way.
float lattice(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

}  // namespace

float value_noise(vec2 p, std::uint32_t seed) {
    // floor() rather than a plain cast, which rounds toward zero: -0.25 must give cell -1 and
    // fraction 0.75 for the noise to stay continuous across zero.
    const int x0 = static_cast<int>(std::floor(p.x));
    const int y0 = static_cast<int>(std::floor(p.y));
    float fx = p.x - static_cast<float>(x0);
    float fy = p.y - static_cast<float>(y0);
    // Eases the fraction so that the slope is zero at cell borders and no creases show along the
    // grid; 0.25 becomes 0.15625, while 0.5 stays 0.5.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const float a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const float c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    const float top = a + (b - a) * fx;
    const float bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

// Dividing by the summed weights keeps the result in 0..1 whatever the octave count: three octaves
// weigh 1 + 0.5 + 0.25 = 1.75. The turn also doubles the frequency, since 1.6 and 1.2 form a
// vector of length 2. No octaves gives 0.
float fractal_noise(vec2 p, int octaves, std::uint32_t seed) {
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(p, seed + static_cast<std::uint32_t>(i) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        // A turn between octaves hides the lattice's grain.
        p = vec2(p.x * 1.6f - p.y * 1.2f, p.x * 1.2f + p.y * 1.6f) + vec2(17.3f, -9.1f);
    }
    return total > 0.0f ? sum / total : 0.0f;
}

namespace {

// Waves over the sphere of directions; a shape asks for many points of one set, so it is made once.
struct DirectionWaves {
    static constexpr int count = 5;
    vec3 direction[count];
    float frequency[count];
    float phase[count];

    explicit DirectionWaves(std::uint32_t seed) {
        Rng rng(seed);
        for (int i = 0; i < count; ++i) {
            // Drawn z, y, x in separate declarators, which run left to right; reordering them
            // would change every shape made from a given seed.
            const float dz = rng.range(-1.0f, 1.0f), dy = rng.range(-1.0f, 1.0f), dx = rng.range(-1.0f, 1.0f);
            vec3 d(dx, dy, dz);
            // A vector this short has no dependable direction to normalize, so up stands in for
            // it.
            if (glm::dot(d, d) < 1e-4f) d = vec3_up;
            direction[i] = glm::normalize(d);
            frequency[i] = rng.range(1.5f, 3.5f);
            phase[i] = rng.range(0.0f, 2.0f * pi);
        }
    }
    // The mean of the sines, so it stays within -1..1. It depends on the direction alone, which is
    // why equal corners always move equally.
    float at(const vec3& unit) const {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i) sum += std::sin(glm::dot(unit, direction[i]) * frequency[i] + phase[i]);
        return sum / static_cast<float>(count);
    }
};

// The unit icosphere, cut once per subdivision level: its distinct points, and three of them for
// each triangle (a point is shared by five or six triangles, so it is pushed about only once).
struct UnitSphere {
    std::vector<vec3> points;
    std::vector<std::uint32_t> corners;
};

// Built for all three levels on first use. Initialization of a function's static is thread-safe,
// so parallel_for() jobs may call this together; afterwards the spheres are only read.
const UnitSphere& unit_sphere(int subdivisions) {
    static const std::array<UnitSphere, 3> spheres = [] {
        std::array<UnitSphere, 3> out;
        for (int s = 0; s < 3; ++s) {
            const Mesh m = mesh_builder::icosphere(2.0f, s);
            UnitSphere& sphere = out[static_cast<std::size_t>(s)];
            for (std::uint32_t i : m.indices) {
                const vec3 p = safe_normalize(m.positions[i]);
                // Looks for a point already stored within about 1e-5 (the test compares squared
                // distance) and reuses its index. The search is linear, which is acceptable for
                // small spheres cut once per run.
                std::uint32_t found = 0;
                while (found < sphere.points.size() && glm::dot(sphere.points[found] - p, sphere.points[found] - p) > 1e-10f) ++found;
                if (found == sphere.points.size()) sphere.points.push_back(p);
                sphere.corners.push_back(found);
            }
        }
        return out;
    }();
    return spheres[static_cast<std::size_t>(std::clamp(subdivisions, 0, 2))];
}

}  // namespace

// Rebuilds the wave set on every call; for many points of one seed, keep a DirectionWaves as
// blob() does.
float direction_noise(const vec3& unit, std::uint32_t seed) { return DirectionWaves(seed).at(unit); }

float smoothstep(float edge0, float edge1, float x) {
    // Equal edges would divide by zero, so they act as a hard step. Edges in falling order work
    // too and give a falling curve: from 1 to 0, x = 0.25 gives t = 0.75.
    if (edge1 == edge0) return x < edge0 ? 0.0f : 1.0f;
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

vec4 mix(const vec4& a, const vec4& b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

vec4 jitter(const vec4& c, float amount, Rng& rng) {
    // One factor for all three channels, so the hue holds until a channel is clamped. An amount of
    // 0.1 scales by 0.9 to 1.1.
    const float f = 1.0f + rng.range(-amount, amount);
    return {std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f), std::clamp(c.b * f, 0.0f, 1.0f), c.a};
}

vec4 scaled(const vec4& c, float factor) {
    return {std::clamp(c.r * factor, 0.0f, 1.0f), std::clamp(c.g * factor, 0.0f, 1.0f),
            std::clamp(c.b * factor, 0.0f, 1.0f), c.a};
}

// ---- FlatBuilder ----

void FlatBuilder::triangle(const vec3& a, const vec3& b, const vec3& c, const vec4& color) {
    vec3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    // The length is twice the triangle's area. Written as a negated comparison so that NaN corners
    // are dropped as well.
    if (!(length > 1e-12f)) return;  // slivers add nothing but trouble for normals
    n /= length;
    const auto base = static_cast<std::uint32_t>(mesh_.positions.size());
    for (const vec3* p : {&a, &b, &c}) {
        mesh_.positions.push_back(*p);
        mesh_.normals.push_back(n);
        mesh_.colors.push_back(color);
    }
    mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

// The dot product's sign tells whether the given order faces away from `outside`; swapping b and c
// then turns the face. Only the sign counts, so `outside` need not be unit length.
void FlatBuilder::triangle_facing(const vec3& a, const vec3& b, const vec3& c, const vec4& color, const vec3& outside) {
    if (glm::dot(glm::cross(b - a, c - a), outside) < 0.0f)
        triangle(a, c, b, color);
    else
        triangle(a, b, c, color);
}

void FlatBuilder::quad(const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec4& color) {
    triangle(a, b, c, color);
    triangle(a, c, d, color);
}

void FlatBuilder::sheet(const vec3& a, const vec3& b, const vec3& c, const vec4& color) {
    triangle(a, b, c, color);
    triangle(a, c, b, color);
}

void FlatBuilder::append(const Mesh& other, const mat4& transform) {
    // Uncoloured meshes are painted white on a copy, so that the colour array keeps one entry per
    // position as triangle() leaves it.
    if (other.colors.empty()) {
        Mesh coloured(other);
        coloured.set_color(vec4(1.0f));
        mesh_.append(coloured, transform);
    } else {
        mesh_.append(other, transform);
    }
}

void FlatBuilder::reserve(std::size_t triangles) {
    const std::size_t corners = mesh_.positions.size() + 3 * triangles;
    mesh_.positions.reserve(corners);
    mesh_.normals.reserve(corners);
    mesh_.colors.reserve(corners);
    mesh_.indices.reserve(mesh_.indices.size() + 3 * triangles);
}

Mesh FlatBuilder::finish() {
    Mesh out = std::move(mesh_);
    // A moved-from mesh is in an unspecified state; a fresh one leaves the builder empty and ready
    // for another shape.
    mesh_ = Mesh();
    // A mesh is kept as long as it is drawn, and a grown vector holds up to half again its size
    // unused: a woodland's worth of that is tens of megabytes.
    out.positions.shrink_to_fit();
    out.normals.shrink_to_fit();
    out.colors.shrink_to_fit();
    out.uvs.shrink_to_fit();
    out.indices.shrink_to_fit();
    out.mark_changed();
    return out;
}

// ---- shapes ----

Mesh blob(const vec3& radii, int subdivisions, float lumpiness, std::uint32_t seed, const FaceColor& color) {
    // Moves the shared points first and builds faces afterwards, so neighbouring faces meet
    // without gaps. `color` must hold a function, since it is called for every face.
    const UnitSphere& sphere = unit_sphere(subdivisions);
    const DirectionWaves waves(seed);
    std::vector<vec3> moved(sphere.points.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const vec3& unit = sphere.points[i];
        moved[i] = unit * radii * (lumpiness != 0.0f ? 1.0f + lumpiness * waves.at(unit) : 1.0f);
    }
    FlatBuilder out;
    const std::vector<std::uint32_t>& corners = sphere.corners;
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        const vec3 a = moved[corners[t]];
        const vec3 b = moved[corners[t + 1]];
        const vec3 c = moved[corners[t + 2]];
        const vec3 center = (a + b + c) / 3.0f;
        const vec3 n = safe_normalize(glm::cross(b - a, c - a));
        // The shape surrounds the origin, so a face's centre doubles as its outward direction. The
        // normal handed to `color` is flipped by the same test, to agree with the winding.
        out.triangle_facing(a, b, c, color(center, glm::dot(n, center) < 0.0f ? -n : n), center);
    }
    return out.finish();
}

void perpendiculars(const vec3& axis, vec3& side, vec3& other) {
    const vec3 a = safe_normalize(axis);
    // The cross product vanishes when its inputs are parallel, so a nearly vertical axis takes the
    // right vector as helper instead of up.
    const vec3 helper = std::abs(a.y) < 0.9f ? vec3_up : vec3_right;
    side = safe_normalize(glm::cross(helper, a));
    other = glm::cross(a, side);
}

std::vector<TubeRing> straight_rings(const vec3& from, const vec3& to, float radius_from, float radius_to, int count) {
    // At least two rings, which also keeps count - 1 from being zero below. With three rings t
    // runs 0, 0.5, 1, and the radius changes linearly with it.
    count = std::max(count, 2);
    vec3 side, other;
    perpendiculars(to - from, side, other);
    std::vector<TubeRing> rings;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);
        rings.push_back({from + (to - from) * t, side, other, radius_from + (radius_to - radius_from) * t});
    }
    return rings;
}

// Places all ring corners first, then joins neighbouring rings with two triangles per side. A ring
// of radius 0 makes a point: its collapsed triangles have no area and triangle() drops them. Fewer
// than two rings add nothing.
void tube(FlatBuilder& out, const std::vector<TubeRing>& rings, const TubeOptions& options) {
    const int sides = std::max(options.sides, 3);
    if (rings.size() < 2) return;
    std::vector<std::vector<vec3>> points(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const TubeRing& r = rings[i];
        for (int j = 0; j < sides; ++j) {
            // Twist builds up ring by ring: at 0.1 radians, ring 3 is turned by 0.3. radius_scale
            // receives this full angle, offset included.
            const float angle = 2.0f * pi * static_cast<float>(j) / static_cast<float>(sides) +
                                options.twist * static_cast<float>(i) + options.angle_offset;
            const float scale = options.radius_scale ? options.radius_scale(static_cast<int>(i), angle) : 1.0f;
            points[i].push_back(r.center + (r.side * std::cos(angle) + r.up_side * std::sin(angle)) * r.radius * scale);
        }
    }
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        const vec3 axis_mid = (rings[i].center + rings[i + 1].center) * 0.5f;
        for (int j = 0; j < sides; ++j) {
            // Wraps the last corner back to the first to close the ring.
            const int k = (j + 1) % sides;
            const vec3& a = points[i][static_cast<std::size_t>(j)];
            const vec3& b = points[i][static_cast<std::size_t>(k)];
            const vec3& c = points[i + 1][static_cast<std::size_t>(k)];
            const vec3& d = points[i + 1][static_cast<std::size_t>(j)];
            const vec4 color = options.color ? options.color(static_cast<int>(i), j) : vec4(1.0f);
            // From the axis midpoint to the middle of the face, which points outward even where
            // the tube tapers or bends gently.
            const vec3 outside = (a + b + c + d) * 0.25f - axis_mid;
            out.triangle_facing(a, b, c, color, outside);
            out.triangle_facing(a, c, d, color, outside);
        }
    }
    // A fan around the ring's centre. Each end faces away from its neighbouring ring, so the two
    // caps look in opposite directions.
    auto cap = [&](std::size_t ring, const vec3& outside) {
        const vec3 center = rings[ring].center;
        for (int j = 0; j < sides; ++j) {
            const vec3& a = points[ring][static_cast<std::size_t>(j)];
            const vec3& b = points[ring][static_cast<std::size_t>((j + 1) % sides)];
            out.triangle_facing(center, a, b, options.cap_color, outside);
        }
    };
    if (options.cap_start) cap(0, rings.front().center - rings[1].center);
    if (options.cap_end) cap(rings.size() - 1, rings.back().center - rings[rings.size() - 2].center);
}

std::uint64_t mesh_hash(const Mesh& mesh) {
    std::uint64_t h = 1469598103934665603ull;
    // Xor then multiply for each byte, in the manner of FNV-1a. Raw bytes are compared, so 0.0 and
    // -0.0 hash differently although they are equal as floats.
    auto eat = [&h](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    auto eat_vector = [&](const auto& v) {
        // The length goes in before the data, so that values moved from the end of one array to
        // the start of the next change the hash, and an empty array still counts.
        const std::uint64_t n = v.size();
        eat(&n, sizeof n);
        if (!v.empty()) eat(v.data(), v.size() * sizeof(v[0]));
    };
    eat_vector(mesh.positions);
    eat_vector(mesh.normals);
    eat_vector(mesh.colors);
    eat_vector(mesh.uvs);
    eat_vector(mesh.indices);
    // A packed mesh's arrays are gone; its packed bytes stand for them.
    if (const PackedMesh* packed = mesh.packed()) {
        eat_vector(packed->vertices);
        eat_vector(packed->indices);
    }
    return h;
}

}  // namespace ho::models
