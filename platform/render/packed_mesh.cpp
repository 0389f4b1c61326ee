#include "platform/render/packed_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace ho {
namespace {

static_assert(sizeof(vec3) == 12 && sizeof(vec2) == 8, "positions and texture coordinates are copied as they lie");

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Each vertex used by exactly one corner: drawn in the corners' order, the list says nothing.
bool one_corner_each(const Mesh& mesh) {
    if (mesh.indices.size() != mesh.positions.size()) return false;
    std::vector<bool> used(mesh.positions.size(), false);
    for (std::uint32_t i : mesh.indices) {
        if (used[i]) return false;
        used[i] = true;
    }
    return true;
}

// Every corner's normal is its face's, as flatten() makes them, within a quarter of a degree.
// Slivers too thin to have a direction of their own draw nothing and do not count.
bool normals_are_the_faces(const Mesh& mesh, const std::vector<vec3>& normals) {
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t corner[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        const vec3 across = glm::cross(mesh.positions[corner[1]] - mesh.positions[corner[0]],
                                       mesh.positions[corner[2]] - mesh.positions[corner[0]]);
        const float length = glm::length(across);
        if (!(length > 1e-12f)) continue;
        for (std::uint32_t i : corner)
            if (glm::dot(safe_normalize(normals[i]), across / length) < 0.99999f) return false;
    }
    return true;
}

// A vertex as it goes into the buffer.
struct Out {
    vec3 position;
    std::uint32_t normal;
    std::array<std::uint8_t, 4> color;
    vec2 uv;
};

std::array<std::uint8_t, 4> color_bytes(const Mesh& mesh, std::uint32_t i) {
    const vec4 c = mesh.colors.empty() ? vec4(1.0f) : mesh.colors[i];
    return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
}

bool colors_are_the_faces(const Mesh& mesh) {
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const auto first = color_bytes(mesh, mesh.indices[t]);
        if (color_bytes(mesh, mesh.indices[t + 1]) != first || color_bytes(mesh, mesh.indices[t + 2]) != first) return false;
    }
    return true;
}

// For a mesh whose faces each have one colour and the normal of their plane. The shader takes a
// face's colour from its last corner alone, so corners at the same place (and texture coordinates)
// can be one vertex as long as each face still has a last corner of its own colour: every face is
// turned, keeping its winding, to end on a corner that has its colour already, or can take it.
// A grid of faces then needs about one vertex a face instead of three.
void share_corners(const Mesh& mesh, std::vector<Out>& vertices, std::vector<std::uint32_t>& corners) {
    struct Key {
        std::array<std::uint32_t, 5> bits;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = 0;
            for (std::uint32_t b : k.bits) h = h * 0x9e3779b97f4a7c15ull ^ b;
            return h;
        }
    };
    auto key_of = [&](std::uint32_t i) {
        Key k{};
        std::memcpy(&k.bits[0], &mesh.positions[i], 12);
        if (!mesh.uvs.empty()) std::memcpy(&k.bits[3], &mesh.uvs[i], 8);
        return k;
    };
    // The vertices at each place, in the order they were made (a list through `next`, so a place
    // costs no allocation of its own), and whether each has been given a face's colour yet.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    struct Place {
        std::uint32_t first = none, last = none;
    };
    std::unordered_map<Key, std::uint32_t, Hash> place_of;
    place_of.reserve(mesh.positions.size());
    std::vector<Place> places_made;
    places_made.reserve(mesh.positions.size());
    std::vector<std::uint32_t> next;
    std::vector<bool> coloured;
    auto place_at = [&](std::uint32_t i) {
        auto [it, made] = place_of.try_emplace(key_of(i), static_cast<std::uint32_t>(places_made.size()));
        if (made) places_made.emplace_back();
        return it->second;
    };
    auto add = [&](std::uint32_t from, std::uint32_t place) {
        const auto v = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back({mesh.positions[from], 0, {255, 255, 255, 255}, mesh.uvs.empty() ? vec2(0.0f) : mesh.uvs[from]});
        coloured.push_back(false);
        next.push_back(none);
        Place& here = places_made[place];
        (here.last == none ? here.first : next[here.last]) = v;
        here.last = v;
        return v;
    };
    corners.reserve(mesh.indices.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t corner[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        const auto color = color_bytes(mesh, corner[0]);
        std::uint32_t places[3];
        for (int k = 0; k < 3; ++k) places[k] = place_at(corner[k]);
        int last = -1;
        std::uint32_t last_vertex = 0;
        // One of its colour already, else one without a colour yet, else one made for it.
        for (int k = 0; k < 3 && last < 0; ++k)
            for (std::uint32_t v = places_made[places[k]].first; v != none; v = next[v])
                if (coloured[v] && vertices[v].color == color) {
                    last = k, last_vertex = v;
                    break;
                }
        for (int k = 0; k < 3 && last < 0; ++k)
            for (std::uint32_t v = places_made[places[k]].first; v != none; v = next[v])
                if (!coloured[v]) {
                    last = k, last_vertex = v;
                    break;
                }
        if (last < 0) last = 0, last_vertex = add(corner[0], places[0]);
        vertices[last_vertex].color = color;
        coloured[last_vertex] = true;
        for (int step = 1; step <= 3; ++step) {
            const int k = (last + step) % 3;
            const std::uint32_t first = places_made[places[k]].first;
            corners.push_back(k == last ? last_vertex : first == none ? add(corner[k], places[k]) : first);
        }
    }
}

void put(std::uint8_t* at, const void* value, std::size_t size) { std::memcpy(at, value, size); }

}  // namespace

std::uint32_t pack_normal(const vec3& normal) {
    const vec3 n = safe_normalize(normal);
    auto axis = [](float v) {
        const float clamped = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(clamped * 511.0f))) & 0x3ffu;
    };
    return axis(n.x) | axis(n.y) << 10 | axis(n.z) << 20;
}

vec3 unpack_normal(std::uint32_t packed) {
    auto axis = [](std::uint32_t bits) {
        int v = static_cast<int>(bits & 0x3ffu);
        if (v >= 512) v -= 1024;
        return std::max(static_cast<float>(v) / 511.0f, -1.0f);
    };
    return vec3(axis(packed), axis(packed >> 10), axis(packed >> 20));
}

PackedMesh PackedMesh::pack(const Mesh& mesh) {
    PackedMesh out;
    if (mesh.indices.empty() || !mesh.problem().empty()) return out;

    std::vector<vec3> worked_normals;
    const std::vector<vec3>* normals = &mesh.normals;
    if (mesh.normals.empty()) {
        Mesh copy;
        copy.positions = mesh.positions;
        copy.indices = mesh.indices;
        copy.recalculate_normals();
        worked_normals = std::move(copy.normals);
        normals = &worked_normals;
    }
    out.normals = !(normals_are_the_faces(mesh, *normals) && colors_are_the_faces(mesh));
    out.textured = !mesh.uvs.empty();
    out.bounds = mesh.bounds();

    std::vector<Out> vertices;
    std::vector<std::uint32_t> corners;
    bool in_order = false;
    if (!out.normals) {
        share_corners(mesh, vertices, corners);
        // Shared corners cost an index each; a mesh of lone faces is smaller without them.
        const std::size_t index_size = vertices.size() <= std::numeric_limits<std::uint16_t>::max() + 1u ? 2 : 4;
        if (vertices.size() * out.vertex_size() + corners.size() * index_size >= corners.size() * out.vertex_size()) {
            vertices.clear();
            corners.clear();
        }
    }
    if (corners.empty()) {
        in_order = one_corner_each(mesh) || !out.normals;
        const std::size_t count = in_order ? mesh.indices.size() : mesh.positions.size();
        vertices.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t i = in_order ? mesh.indices[k] : static_cast<std::uint32_t>(k);
            vertices.push_back({mesh.positions[i], out.normals ? pack_normal((*normals)[i]) : 0u, color_bytes(mesh, i),
                                mesh.uvs.empty() ? vec2(0.0f) : mesh.uvs[i]});
        }
        if (!in_order) corners = mesh.indices;
    }

    out.vertex_count = static_cast<std::uint32_t>(vertices.size());
    out.element_count = static_cast<std::uint32_t>(mesh.indices.size());
    out.index_type = in_order                                                          ? Indices::none
                     : vertices.size() <= std::numeric_limits<std::uint16_t>::max() + 1u ? Indices::u16
                                                                                      : Indices::u32;
    const std::size_t size = out.vertex_size();
    out.vertices.resize(vertices.size() * size);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        std::uint8_t* v = &out.vertices[k * size];
        put(v + position_offset, &vertices[k].position, 12);
        if (out.normals) put(v + normal_offset, &vertices[k].normal, 4);
        put(v + out.color_offset(), vertices[k].color.data(), 4);
        if (out.textured) put(v + out.uv_offset(), &vertices[k].uv, 8);
    }
    out.indices.resize(corners.size() * out.index_size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
        if (out.index_type == Indices::u16) {
            const auto i = static_cast<std::uint16_t>(corners[k]);
            put(&out.indices[k * 2], &i, 2);
        } else {
            put(&out.indices[k * 4], &corners[k], 4);
        }
    }
    return out;
}

PackedMesh PackedMesh::layout() const {
    PackedMesh out;
    out.normals = normals;
    out.textured = textured;
    out.index_type = index_type;
    out.vertex_count = vertex_count;
    out.element_count = element_count;
    out.bounds = bounds;
    return out;
}

PackedVertex PackedMesh::vertex(std::size_t i) const {
    PackedVertex out;
    const std::uint8_t* v = &vertices[i * vertex_size()];
    std::memcpy(&out.position, v + position_offset, 12);
    if (normals) std::memcpy(&out.normal, v + normal_offset, 4);
    std::memcpy(out.color, v + color_offset(), 4);
    if (textured) std::memcpy(&out.uv, v + uv_offset(), 8);
    return out;
}

std::uint32_t PackedMesh::index(std::size_t i) const {
    if (index_type == Indices::u16) {
        std::uint16_t v;
        std::memcpy(&v, &indices[i * 2], 2);
        return v;
    }
    if (index_type == Indices::u32) {
        std::uint32_t v;
        std::memcpy(&v, &indices[i * 4], 4);
        return v;
    }
    return static_cast<std::uint32_t>(i);
}

}  // namespace ho
