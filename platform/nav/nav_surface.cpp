/*
 * Turns the active colliders of a scene into world-space triangles and marked volumes, gets a mesh
 * for them from the cache or a bake, and hands it to the world's Navigation. The first
 * fixed_update calls rebuild, which has Collector walk the scene from its roots: solid colliders
 * go through add_solid to the helper for their shape, trigger boxes become volumes. The surface
 * keeps a share of the mesh, so enabling it again needs no new bake.
 */
#include "platform/nav/nav_surface.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/navigation.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>

namespace ho {

namespace {

constexpr float two_pi = 6.28318530718f;
// Round obstacles are laid out as prisms of this many sides, a little outside the round shape.
constexpr int prism_sides = 8;

// With w = 1 the translation applies too. The resulting w is dropped without a divide, so the
// matrix must be affine.
vec3 apply(const mat4& m, const vec3& p) { return vec3(m * vec4(p, 1.0f)); }

// Bits 0, 1 and 2 of a corner's index pick its side in x, y and z: corner 5 is +x, -y, +z. Corners
// are transformed one by one, so rotation and uneven scale carry over.
void add_box(NavGeometry& g, const mat4& m, const vec3& center, const vec3& size, int area) {
    std::array<vec3, 8> c;
    for (int i = 0; i < 8; ++i) {
        const vec3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        c[static_cast<std::size_t>(i)] = apply(m, center + sign * size);
    }
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
        g.add_triangle(c[f[0]], c[f[1]], c[f[2]], area);
        g.add_triangle(c[f[0]], c[f[2]], c[f[3]], area);
    }
}

// A closed prism round `axis` (0, 1 or 2) through `center`, `half_length` each way.
void add_prism(NavGeometry& g, const mat4& m, const vec3& center, int axis, float radius, float half_length, int area) {
    // The two axes across the prism, taken cyclically: axis 1 gives u = 2 and v = 0. This keeps
    // the same turning sense whichever axis is chosen.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    // Out to the corners, so the prism holds the round shape.
    const float reach = radius / std::cos(two_pi / (2.0f * prism_sides));
    std::array<vec3, prism_sides> low, high;
    for (int i = 0; i < prism_sides; ++i) {
        // Corners stand 45 degrees apart. For radius 0.5 they lie about 0.541 from the axis, which
        // leaves the middle of each flat side at 0.5.
        const float a = two_pi * static_cast<float>(i) / prism_sides;
        vec3 p = center;
        p[u] += std::cos(a) * reach;
        p[v] += std::sin(a) * reach;
        vec3 q = p;
        p[axis] -= half_length;
        q[axis] += half_length;
        low[static_cast<std::size_t>(i)] = apply(m, p);
        high[static_cast<std::size_t>(i)] = apply(m, q);
    }
    vec3 bottom = center, top = center;
    bottom[axis] -= half_length;
    top[axis] += half_length;
    const vec3 b = apply(m, bottom), t = apply(m, top);
    for (std::size_t i = 0; i < prism_sides; ++i) {
        // The last side wraps from corner 7 to corner 0 and closes the ring. The bottom cap takes
        // its corners in the opposite order to the top, so the two face away from each other.
        const std::size_t j = (i + 1) % prism_sides;
        g.add_triangle(low[i], low[j], high[j], area);
        g.add_triangle(low[i], high[j], high[i], area);
        g.add_triangle(b, low[j], low[i], area);
        g.add_triangle(t, high[i], high[j], area);
    }
}

// Appends a shared grid of vertices instead of calling add_triangle, which takes three separate
// points per triangle. `heights` must hold rows * columns values, row by row.
void add_heightfield(NavGeometry& g, const mat4& m, const HeightfieldCollider& field, int area) {
    const int columns = field.columns(), rows = field.rows();
    // A single row or column has no cells, and would make the spacing below divide by zero.
    if (columns < 2 || rows < 2) return;
    const vec3 size = field.size();
    // There is one gap fewer than there are samples: 5 columns over 10 metres stand 2.5 apart.
    const float dx = size.x / static_cast<float>(columns - 1), dz = size.z / static_cast<float>(rows - 1);
    const auto& heights = field.heights();
    // Geometry of earlier colliders may already be in `g`, so this grid's indices start after its
    // vertices.
    const int first = static_cast<int>(g.vertices.size() / 3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float h = heights[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
            const vec3 p = apply(m, vec3(static_cast<float>(c) * dx, h * size.y, static_cast<float>(r) * dz));
            g.vertices.insert(g.vertices.end(), {p.x, p.y, p.z});
        }
    const unsigned char a = static_cast<unsigned char>(area);
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const int i = first + r * columns + c;
            // Each cell is split along one diagonal. With 3 columns and first = 0, the first cell
            // gives 0, 3, 1 and 1, 3, 4, wound to face local +y.
            g.triangles.insert(g.triangles.end(), {i, i + columns, i + 1, i + 1, i + columns, i + columns + 1});
            g.areas.insert(g.areas.end(), {a, a});
        }
}

void add_mesh(NavGeometry& g, const mat4& m, const MeshCollider& mesh, int area) {
    const auto& vertices = mesh.vertices();
    const auto& indices = mesh.indices();
    const int count = static_cast<int>(vertices.size());
    // An incomplete triple at the end is ignored, and a triangle with an index out of range is
    // skipped while the rest are kept.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        g.add_triangle(apply(m, vertices[static_cast<std::size_t>(a)]), apply(m, vertices[static_cast<std::size_t>(b)]),
                       apply(m, vertices[static_cast<std::size_t>(c)]), area);
    }
}

// Chooses the helper by the collider's dynamic type; a kind not listed adds nothing.
void add_solid(NavGeometry& g, const Collider& collider, int area) {
    const Transform& t = collider.transform();
    const mat4& m = t.local_to_world();
    if (const auto* field = dynamic_cast<const HeightfieldCollider*>(&collider)) {
        add_heightfield(g, m, *field, area);
    } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
        add_mesh(g, m, *mesh, area);
    } else if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        add_box(g, m, box->center(), box->size(), area);
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        // A sphere becomes an upright prism as tall as its diameter, so it takes up more room than
        // the sphere near top and bottom.
        add_prism(g, m, sphere->center(), 1, sphere->radius(), sphere->radius(), area);
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        const int axis = std::clamp(capsule->direction(), 0, 2);
        // The height counts the round ends, so it cannot be less than the diameter: height 1 with
        // radius 0.7 gives a half length of 0.7.
        add_prism(g, m, capsule->center(), axis, capsule->radius(),
                  std::max(capsule->height(), 2.0f * capsule->radius()) * 0.5f, area);
    }
}

// The footprint of a box volume on the ground plane: the hull of its corners seen from above.
NavGeometry::Volume box_volume(const BoxCollider& box, int area) {
    const mat4& m = box.transform().local_to_world();
    std::vector<vec2> points;
    NavGeometry::Volume v;
    // Starting from the opposite extremes lets the first corner set both limits.
    v.bottom = std::numeric_limits<float>::max();
    v.top = std::numeric_limits<float>::lowest();
    for (int i = 0; i < 8; ++i) {
        const vec3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        const vec3 p = apply(m, box.center() + sign * box.size());
        points.emplace_back(p.x, p.z);
        v.bottom = std::min(v.bottom, p.y);
        v.top = std::max(v.top, p.y);
    }
    // The hull passes below need the points ordered by x, then by z.
    std::sort(points.begin(), points.end(), [](vec2 a, vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](vec2 o, vec2 a, vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<vec2> hull;
    // One pass builds each side of the hull, the second over the reversed points. Popping on a
    // cross product of zero also drops repeated points: an upright box projects its eight corners
    // onto four places, and four remain.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t start = hull.size();
        for (const vec2& p : points) {
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0.0f) hull.pop_back();
            hull.push_back(p);
        }
        // The last point of a pass is the first of the next, so it is removed here to avoid a
        // duplicate.
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    v.outline = std::move(hull);
    v.area = area;
    return v;
}

struct Collector {
    NavGeometry& out;
    const std::vector<std::string>& excluded_tags;

    // `area` is passed by value: a NavArea affects its object and the descendants, not siblings,
    // and one deeper down replaces it. An empty optional means unmarked, which differs from a
    // marked area 0.
    void visit(const Object& o, std::optional<int> area) {
        if (!o.active_in_hierarchy()) return;
        if (const auto* marked = o.get_component<NavArea>(); marked && marked->enabled()) area = marked->area;
        // What moves is no part of the ground.
        if (const auto* body = o.get_component<RigidBody>(); body && body->enabled()) return;
        // Returning here leaves out the object's children as well.
        if (const auto* agent = o.get_component<NavAgent>(); agent && agent->enabled()) return;
        for (const auto& c : o.components()) {
            const auto* collider = dynamic_cast<const Collider*>(c.get());
            if (!collider || !collider->enabled()) continue;
            // Unmarked solids fall back on their kind: heightfields to ground, others to obstacle.
            if (collider->is_trigger()) trigger(o, *collider, area);
            else add_solid(out, *collider, area.value_or(dynamic_cast<const HeightfieldCollider*>(collider) ? nav_area_ground : nav_area_none));
        }
        for (const Object* child : o.children()) visit(*child, area);
    }

    void trigger(const Object& o, const Collider& collider, std::optional<int> area) {
        const auto* box = dynamic_cast<const BoxCollider*>(&collider);
        if (!box) return;
        // An excluded tag wins over a NavArea. A box with neither adds no volume.
        if (std::find(excluded_tags.begin(), excluded_tags.end(), o.tag()) != excluded_tags.end()) area = nav_area_none;
        // Out-of-range areas are brought to the nearest limit: 20 becomes 16, -3 becomes 0.
        if (area) out.volumes.push_back(box_volume(*box, std::clamp(*area, nav_area_none, nav_max_area)));
    }
};

}  // namespace

NavBakeSettings NavSurface::settings() const {
    NavBakeSettings s;
    s.cell_size = cell_size;
    s.cell_height = cell_height;
    s.agent_radius = agent_radius;
    s.agent_height = agent_height;
    s.max_climb = max_climb;
    s.max_slope = max_slope;
    // Height sampling scales with the cells: 0.3 gives 1.8, the default of NavBakeSettings. The
    // settings not assigned here keep their defaults.
    s.detail_sample_distance = cell_size * 6.0f;
    return s;
}

NavGeometry NavSurface::collect_geometry() const {
    NavGeometry g;
    const Scene* scene = object().scene();
    if (!scene) return g;
    Collector collect{g, excluded_tags};
    for (const auto& root : scene->roots()) collect.visit(*root, std::nullopt);
    return g;
}

void NavSurface::rebuild() {
    const auto began = std::chrono::steady_clock::now();
    const Scene* scene = object().scene();
    const std::string name = scene ? scene->name() : object().name();
    const NavGeometry geometry = collect_geometry();
    NavCacheResult made = load_or_bake_nav_mesh(geometry, settings(), Navigation::of(world()).cache_folder(), name);
    mesh_ = std::move(made.mesh);
    // Set even when no mesh came of it, or fixed_update would try again at every step.
    made_ = true;
    from_cache_ = made.from_cache;
    if (mesh_)
        log_info("navigation mesh of '{}': {} polygons from {} triangles, {} in {:.0f} ms", name, mesh_->polygon_count(),
                 geometry.triangles.size() / 3,
                 from_cache_ ? "read from the cache" : "baked",
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    // A null mesh is passed on too, replacing an earlier one. A disabled surface keeps its mesh
    // until on_enable.
    if (is_active_and_enabled()) Navigation::of(world()).set_mesh(mesh_);
}

void NavSurface::fixed_update() {
    if (!made_) rebuild();
}

void NavSurface::on_enable() {
    // Before the first physics step there is no mesh yet; rebuild hands it over then.
    if (mesh_) Navigation::of(world()).set_mesh(mesh_);
}

void NavSurface::on_disable() {
    Navigation& navigation = Navigation::of(world());
    // Withdraws the mesh only if it is still the world's current one, so a mesh set by another
    // surface stays.
    if (mesh_ && navigation.mesh() == mesh_.get()) navigation.set_mesh(nullptr);
}

}  // namespace ho
