#pragma once
// The tools every procedural model is cut with: a seeded random source that gives the same numbers
// on every machine (the standard distributions do not), smooth noise, colour helpers and a builder
// of faceted meshes whose every triangle carries its own normal and colour: the low-poly look.

#include "platform/core/math.h"
#include "platform/render/mesh.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ho::models {

inline constexpr float pi = 3.14159265358979f;

// Mixes a seed with a salt so that the parts of one model (trunk, crown, each branch) draw from
// streams of their own: changing how many numbers one part takes leaves the others as they were.
std::uint64_t mix_seed(std::uint64_t seed, std::uint64_t salt);

// Draws made as several arguments of one call come in an order C++ leaves to each compiler, so a
// model takes each draw into a name of its own first: last coordinate first, the order the woodland
// was first built in, so every compiler (and the browser's) builds the same woodland from a seed.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(mix_seed(seed, 0x9e3779b97f4a7c15ull)) {}
    std::uint64_t next();
    // 0 <= value < 1.
    float uniform();
    float range(float low, float high) { return low + (high - low) * uniform(); }
    // low..high, both included.
    int range_int(int low, int high);
    bool chance(float probability) { return uniform() < probability; }
    // Uniform on the unit disc.
    vec2 in_disc();
    // A stream of its own for a part of the model.
    Rng fork(std::uint64_t salt) { return Rng(mix_seed(next(), salt)); }

private:
    std::uint64_t state_;
};

// Runs job(0) .. job(count - 1), each once, on a few threads, and returns when all are done (an
// exception in a job comes out here). For making meshes, which are pure work on the jobs' own data:
// the calling thread then hangs them on objects in order, so the world comes out as it would built
// on one thread.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& job);

// Smooth value noise in 0..1, the same for the same seed.
float value_noise(vec2 p, std::uint32_t seed);
// Octaves of value noise, each twice as fine and half as strong; 0..1.
float fractal_noise(vec2 p, int octaves, std::uint32_t seed);
// A smooth bump on the unit sphere's directions, -1..1: keeps a lumpy shape watertight because
// every copy of a corner moves alike.
float direction_noise(const vec3& unit, std::uint32_t seed);

float smoothstep(float edge0, float edge1, float x);
vec4 mix(const vec4& a, const vec4& b, float t);
// `c` made lighter or darker by up to `amount` (its own random sign), alpha kept.
vec4 jitter(const vec4& c, float amount, Rng& rng);
vec4 scaled(const vec4& c, float factor);

// Collects triangles for a faceted mesh.
class FlatBuilder {
public:
    // cross(b - a, c - a) is the outside.
    void triangle(const vec3& a, const vec3& b, const vec3& c, const vec4& color);
    // Winding chosen so that the face looks along `outside`.
    void triangle_facing(const vec3& a, const vec3& b, const vec3& c, const vec4& color, const vec3& outside);
    // a, b, c, d around the quad; cut along a-c.
    void quad(const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec4& color);
    // Both sides of a thin sheet (grass blades, petals, leaves).
    void sheet(const vec3& a, const vec3& b, const vec3& c, const vec4& color);
    void append(const Mesh& other, const mat4& transform = mat4(1.0f));
    // Room for this many more triangles, for builders that know their size: a big mesh then grows
    // without being copied over and over.
    void reserve(std::size_t triangles);
    bool empty() const { return mesh_.positions.empty(); }
    Mesh finish();

private:
    Mesh mesh_;
};

// An ellipsoid of `radii` around the origin, cut from an icosahedron `subdivisions` (0..2) times, pushed in
// and out by up to `lumpiness` of its size; `color` gives each face its colour from the face's
// centre and normal.
using FaceColor = std::function<vec4(const vec3& center, const vec3& normal)>;
Mesh blob(const vec3& radii, int subdivisions, float lumpiness, std::uint32_t seed, const FaceColor& color);

// One cross-section of a tube: a ring of `radius` around `center` in the plane spanned by `side` and
// `up_side` (unit, perpendicular to the tube's axis there).
struct TubeRing {
    vec3 center{0.0f};
    vec3 side{1.0f, 0.0f, 0.0f};
    vec3 up_side{0.0f, 0.0f, 1.0f};
    float radius = 1.0f;
};
// Rings along an axis joined into a tube of `sides` faces around; `radius_at(ring, angle)` may vary
// the radius around the ring (lobes of bark), `color(ring, side)` colours each face. The ends are
// closed when asked.
struct TubeOptions {
    int sides = 7;
    bool cap_start = false;
    bool cap_end = true;
    float twist = 0.0f;  // radians of turn per ring, so stacked faces do not line up like a pencil
    float angle_offset = 0.0f;  // where the first corner sits, in radians from `side` toward `up_side`
    std::function<float(int ring, float angle)> radius_scale;
    std::function<vec4(int ring, int side)> color;
    vec4 cap_color{0.6f, 0.45f, 0.3f, 1.0f};
};
void tube(FlatBuilder& out, const std::vector<TubeRing>& rings, const TubeOptions& options);
// Rings along the straight line from `from` to `to`, their radius eased from `radius_from` to
// `radius_to`.
std::vector<TubeRing> straight_rings(const vec3& from, const vec3& to, float radius_from, float radius_to, int count);

// A stable fingerprint of a mesh's data: equal meshes give equal hashes on every run.
std::uint64_t mesh_hash(const Mesh& mesh);

// Two unit vectors perpendicular to `axis` and to each other.
void perpendiculars(const vec3& axis, vec3& side, vec3& other);

}  // namespace ho::models
