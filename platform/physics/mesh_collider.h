#pragma once
// Static triangle geometry: branches, roots and rocks too irregular for boxes and capsules. Only ever
// static: one under a RigidBody is reported and stays out of the world.

#include "platform/physics/collider.h"

#include <vector>

namespace ho {

class MeshCollider : public ComponentOf<MeshCollider, Collider> {
public:
    // Local-space vertices, and three indices per triangle.
    const std::vector<vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    void set_mesh(std::vector<vec3> vertices, std::vector<int> indices);

protected:
    std::unique_ptr<btCollisionShape> build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>& storage) const override;
    vec3 shape_origin() const override { return vec3(0.0f); }
    bool static_only() const override { return true; }

private:
    friend void register_physics_components(Registry&);
    std::vector<vec3> vertices_;
    std::vector<int> indices_;
};

}  // namespace ho
