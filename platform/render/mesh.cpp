/*
 * Keeps a mesh's geometry in one of three places: its own arrays, a shared packed form, or a
 * renderer that has a hold on it. Packing or uploading empties the arrays and leaves only counts
 * and bounds behind; mark_changed drops the packed form and the hold and makes the arrays the
 * truth again. The editing methods work on the arrays and end in mark_changed, so they belong
 * before the data is packed or handed over. Id and version together name one state of the data,
 * and the copy and move operations take care that two meshes never share an id.
 */
#include "platform/render/mesh.h"

#include "platform/render/packed_mesh.h"

#include <fmt/format.h>

#include <atomic>
#include <limits>

namespace ho {
namespace {
// Relaxed order is enough: each caller needs a number of its own, and no other memory is published
// through the counter.
std::uint64_t next_mesh_id() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Mesh::Mesh() : id_(next_mesh_id()) {}

// Version starts again at 1 under the fresh id, and the hold stays with the original. Copying a
// mesh that a renderer holds gives empty arrays, so the kept counts and bounds are cleared to
// agree with them.
Mesh::Mesh(const Mesh& other)
    : positions(other.positions),
      normals(other.normals),
      colors(other.colors),
      uvs(other.uvs),
      indices(other.indices),
      draw_only(other.draw_only),
      id_(next_mesh_id()),
      packed_(other.packed_),
      kept_(other.packed_ ? other.kept_ : Kept{}) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    positions = other.positions;
    normals = other.normals;
    colors = other.colors;
    uvs = other.uvs;
    indices = other.indices;
    draw_only = other.draw_only;
    // Must come before the packed form is taken over, because it clears packed_ and kept_. The id
    // stays and the version moves on, so data cached for the old contents counts as out of date.
    mark_changed();
    if (other.packed_) {
        packed_ = other.packed_;
        kept_ = other.kept_;
    }
    return *this;
}

// A moved-from mesh keeps nothing the renderer could mistake for the moved data.
Mesh::Mesh(Mesh&& other) noexcept
    : positions(std::move(other.positions)),
      normals(std::move(other.normals)),
      colors(std::move(other.colors)),
      uvs(std::move(other.uvs)),
      indices(std::move(other.indices)),
      draw_only(other.draw_only),
      id_(other.id_),
      version_(other.version_),
      packed_(std::move(other.packed_)),
      hold_(std::move(other.hold_)),
      kept_(other.kept_) {
    // The hold points at the mesh by address, so it has to follow the data to the new object.
    if (hold_) hold_->mesh = this;
    // The old id and version went with the data; the emptied mesh starts over as a different one.
    other.id_ = next_mesh_id();
    other.version_ = 1;
    other.kept_ = {};
}

// The data a renderer holds is filed under the other mesh's id, so only packed data comes along.
Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this == &other) return *this;
    positions = std::move(other.positions);
    normals = std::move(other.normals);
    colors = std::move(other.colors);
    uvs = std::move(other.uvs);
    indices = std::move(other.indices);
    draw_only = other.draw_only;
    // Taken out first, since other.mark_changed() clears the packed form and the kept numbers, and
    // this mesh's own mark_changed() would clear them again if they were already in place.
    std::shared_ptr<const PackedMesh> packed = std::move(other.packed_);
    const Kept kept = other.kept_;
    other.mark_changed();
    mark_changed();
    if (packed) {
        packed_ = std::move(packed);
        kept_ = kept;
    }
    return *this;
}

// Clears the back pointer, so a renderer still keeping the hold sees null and not a dead mesh.
Mesh::~Mesh() { drop_hold(); }

// Afterwards has_arrays() is true whatever the arrays contain. On a packed or held mesh they are
// empty, so the call leaves it with no geometry unless they were filled first.
void Mesh::mark_changed() {
    ++version_;
    drop_hold();
    packed_.reset();
    kept_ = {};
}

void Mesh::pack() {
    if (!draw_only || !has_arrays()) return;
    PackedMesh data = PackedMesh::pack(*this);
    // What cannot be drawn keeps its arrays, so the renderer can say what is wrong with them.
    if (data.empty()) return;
    // Reads data.bounds, so it runs before `data` is moved into the shared pointer. Id and version
    // stay as they are, because the geometry is still the same.
    let_go_of_arrays(data);
    packed_ = std::make_shared<const PackedMesh>(std::move(data));
}

void Mesh::hand_to(std::shared_ptr<Hold> hold, const PackedMesh& uploaded) {
    // Has to come before packed_ is reset. A mesh that was packed earlier already has its counts
    // in kept_; with packed_ gone and no hold yet, has_arrays() would be true and the counts would
    // be overwritten with zeros from the empty arrays.
    if (has_arrays()) let_go_of_arrays(uploaded);
    packed_.reset();
    drop_hold();
    hold_ = std::move(hold);
    hold_->mesh = this;
}

// Neither the version nor kept_ changes: the data is what was handed over, so the counts and
// bounds still fit.
void Mesh::hand_back(std::shared_ptr<const PackedMesh> packed) {
    drop_hold();
    packed_ = std::move(packed);
}

void Mesh::let_go_of_arrays(const PackedMesh& data) {
    // The packed form may hold fewer vertices; the counts are the mesh's own.
    kept_ = {positions.size(), indices.size() / 3, data.bounds};
    // Swapped with empties, not cleared, so the memory itself goes.
    std::vector<vec3>().swap(positions);
    std::vector<vec3>().swap(normals);
    std::vector<vec4>().swap(colors);
    std::vector<vec2>().swap(uvs);
    std::vector<std::uint32_t>().swap(indices);
}

// The renderer shares ownership of the hold, so letting go of it here does not destroy it; nulling
// the pointer is what tells the other side.
void Mesh::drop_hold() {
    if (!hold_) return;
    hold_->mesh = nullptr;
    hold_.reset();
}

void Mesh::recalculate_normals() {
    normals.assign(positions.size(), vec3(0.0f));
    // Stops at the last whole triangle: with 7 indices it visits 0 and 3 and leaves the seventh
    // alone.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::uint32_t ia = indices[t], ib = indices[t + 1], ic = indices[t + 2];
        if (ia >= positions.size() || ib >= positions.size() || ic >= positions.size()) continue;
        vec3 n = safe_normalize(glm::cross(positions[ib] - positions[ia], positions[ic] - positions[ia]));
        // Each face counts by its angle at the corner, so how a face was cut into triangles does
        // not tilt the normal.
        const std::uint32_t corner[3] = {ia, ib, ic};
        // A square cut along a diagonal gives 45 + 45 degrees at the two corners on the cut and 90
        // at the others, so all four get the same weight from that face.
        for (int k = 0; k < 3; ++k) {
            const vec3& p = positions[corner[k]];
            const vec3& next = positions[corner[(k + 1) % 3]];
            const vec3& prev = positions[corner[(k + 2) % 3]];
            normals[corner[k]] += n * glm::radians(angle_between(next - p, prev - p));
        }
    }
    for (vec3& n : normals) {
        vec3 unit = safe_normalize(n);
        // A unit vector gives 1 here, so 0.5 separates a real direction from none. Vertices that
        // no triangle uses, or whose faces cancel out, point up.
        n = glm::dot(unit, unit) > 0.5f ? unit : vec3_up;
    }
    mark_changed();
}

// Built in a separate mesh because the old arrays are read by index throughout. A cube of 8 shared
// vertices and 12 triangles comes out with 36 vertices and indices 0 to 35.
void Mesh::flatten() {
    Mesh flat;
    const std::size_t count = indices.size() - indices.size() % 3;
    flat.positions.reserve(count);
    flat.normals.reserve(count);
    if (!colors.empty()) flat.colors.reserve(count);
    if (!uvs.empty()) flat.uvs.reserve(count);
    for (std::size_t t = 0; t < count; t += 3) {
        std::uint32_t corner[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (corner[0] >= positions.size() || corner[1] >= positions.size() || corner[2] >= positions.size()) continue;
        vec3 n = safe_normalize(glm::cross(positions[corner[1]] - positions[corner[0]],
                                           positions[corner[2]] - positions[corner[0]]));
        // A triangle without area has no direction of its own, but stays in the mesh with an
        // upward normal.
        if (glm::dot(n, n) < 0.5f) n = vec3_up;
        for (std::uint32_t i : corner) {
            flat.indices.push_back(static_cast<std::uint32_t>(flat.positions.size()));
            flat.positions.push_back(positions[i]);
            flat.normals.push_back(n);
            if (!colors.empty()) flat.colors.push_back(i < colors.size() ? colors[i] : vec4(1.0f));
            if (!uvs.empty()) flat.uvs.push_back(i < uvs.size() ? uvs[i] : vec2(0.0f));
        }
    }
    positions = std::move(flat.positions);
    normals = std::move(flat.normals);
    colors = std::move(flat.colors);
    uvs = std::move(flat.uvs);
    indices = std::move(flat.indices);
    mark_changed();
}

void Mesh::set_color(const vec4& color) {
    colors.assign(positions.size(), color);
    mark_changed();
}

void Mesh::append(const Mesh& other, const mat4& transform) {
    // Added to each incoming index: with 8 vertices here already, the other mesh's vertex 3
    // becomes 11. `other` must be a different mesh, as its arrays are read while these grow.
    const auto base = static_cast<std::uint32_t>(positions.size());
    const std::size_t old_count = positions.size();
    // Attributes only one side has are filled with their defaults for the other side.
    const bool want_normals = !normals.empty() || !other.normals.empty();
    const bool want_colors = !colors.empty() || !other.colors.empty();
    const bool want_uvs = !uvs.empty() || !other.uvs.empty();
    if (want_normals && normals.size() < old_count) {
        // Runs while only the old vertices are present, so the incoming geometry has no part in
        // their normals.
        if (old_count > 0 && normals.empty()) recalculate_normals();
        normals.resize(old_count, vec3_up);
    }
    if (want_colors) colors.resize(old_count, vec4(1.0f));
    if (want_uvs) uvs.resize(old_count, vec2(0.0f));

    // The inverse transpose keeps normals perpendicular under uneven scaling. Scaling x by 2 turns
    // the surface direction (1, -1, 0) into (2, -1, 0); the normal (1, 1, 0) becomes (0.5, 1, 0),
    // and their dot product is still 0.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // `other` is const, so missing or incomplete normals are worked out in a scratch mesh, which
    // must live as long as the pointer into it.
    Mesh other_normals_source;
    const std::vector<vec3>* other_normals = &other.normals;
    if (want_normals && other.normals.size() < other.positions.size()) {
        other_normals_source.positions = other.positions;
        other_normals_source.indices = other.indices;
        other_normals_source.recalculate_normals();
        other_normals = &other_normals_source.normals;
    }
    for (std::size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(vec3(transform * vec4(other.positions[i], 1.0f)));
        if (want_normals) normals.push_back(safe_normalize(normal_matrix * (*other_normals)[i]));
        if (want_colors) colors.push_back(i < other.colors.size() ? other.colors[i] : vec4(1.0f));
        if (want_uvs) uvs.push_back(i < other.uvs.size() ? other.uvs[i] : vec2(0.0f));
    }
    // A mirroring transform turns the faces inside out; swapping two corners keeps them facing out.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (std::size_t t = 0; t + 2 < other.indices.size(); t += 3) {
        indices.push_back(base + other.indices[t]);
        // With base 8, the triangle (0, 1, 2) goes in as 8, 9, 10, or as 8, 10, 9 when mirrored.
        indices.push_back(base + other.indices[mirrored ? t + 2 : t + 1]);
        indices.push_back(base + other.indices[mirrored ? t + 1 : t + 2]);
    }
    mark_changed();
}

// Computed afresh on each call while the arrays are here, and over all positions, including those
// no triangle uses. An empty mesh gives a zero box at the origin.
Bounds Mesh::bounds() const {
    if (!has_arrays()) return kept_.bounds;
    if (positions.empty()) return {};
    Bounds b{vec3(std::numeric_limits<float>::max()), vec3(std::numeric_limits<float>::lowest())};
    for (const vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// Reports the first thing found wrong. Empty attribute arrays are fine because they are optional,
// and a mesh with nothing in its arrays passes, including one that is packed or held.
std::string Mesh::problem() const {
    if (indices.size() % 3 != 0) return fmt::format("{} indices do not make whole triangles", indices.size());
    auto mismatch = [&](std::size_t n, const char* what) -> std::string {
        if (n == 0 || n == positions.size()) return {};
        return fmt::format("{} {} for {} positions", n, what, positions.size());
    };
    if (auto e = mismatch(normals.size(), "normals"); !e.empty()) return e;
    if (auto e = mismatch(colors.size(), "colours"); !e.empty()) return e;
    if (auto e = mismatch(uvs.size(), "texture coordinates"); !e.empty()) return e;
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= positions.size())
            return fmt::format("index {} is {}, past the {} positions", i, indices[i], positions.size());
    return {};
}

}  // namespace ho
