/*
 * Turns an indexed triangle list into a static Bullet mesh shape with a bounding volume tree.
 * set_mesh stores the lists unchecked; build_shape refuses bad ones with a log line, then copies
 * them, scaled, into storage that the shape points into.
 */
#include "platform/physics/mesh_collider.h"

#include "platform/core/log.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

namespace ho {

namespace {

struct MeshStorage : ShapeStorage {
    std::vector<btScalar> vertices;  // scaled, x y z per vertex
    std::vector<int> indices;
    // Declared last, so it is destroyed before the two vectors it points into.
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

}  // namespace

void MeshCollider::set_mesh(std::vector<vec3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    shape_changed();
}

std::unique_ptr<btCollisionShape> MeshCollider::build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>& storage) const {
    if (indices_.empty() || indices_.size() % 3 != 0) {
        log_error("the mesh of '{}' has {} indices, not a positive multiple of 3; it takes no part in physics",
                  object().path(), indices_.size());
        return nullptr;
    }
    // Bullet reads vertices through these indices without a range check, so each one is tested
    // first.
    for (int index : indices_) {
        if (index < 0 || static_cast<std::size_t>(index) >= vertices_.size()) {
            log_error("the mesh of '{}' names vertex {} of {}; it takes no part in physics", object().path(), index,
                      vertices_.size());
            return nullptr;
        }
    }
    // Covers vertices that no triangle uses as well.
    for (const vec3& v : vertices_) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            log_error("the mesh of '{}' has a vertex that is not a number; it takes no part in physics", object().path());
            return nullptr;
        }
    }

    // Scale goes into the vertices: the mesh is static, so a new scale is rare and a rebuild is fine.
    auto data = std::make_unique<MeshStorage>();
    data->vertices.reserve(vertices_.size() * 3);
    for (const vec3& v : vertices_) {
        // The sign of the scale is kept, so a negative axis mirrors the mesh.
        vec3 scaled = v * scale;
        data->vertices.insert(data->vertices.end(), {scaled.x, scaled.y, scaled.z});
    }
    data->indices = indices_;
    // Holds raw pointers into both vectors, so they must be full by now and not grow later.
    // Strides are in bytes, and 6 indices make 2 triangles.
    data->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(data->indices.size() / 3), data->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices_.size()), data->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true, true);
    // Moving the owner leaves the MeshStorage at its address, so the shape's pointers stay good.
    storage = std::move(data);
    return shape;
}

}  // namespace ho
