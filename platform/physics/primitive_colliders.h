#pragma once
// Box, sphere and capsule colliders. Sizes are in the object's local units: the object's world scale
// stretches them (a sphere, and a capsule's radius, take the largest of the axes that apply).

#include "platform/physics/collider.h"

namespace ho {

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
public:
    const vec3& center() const { return center_; }
    void set_center(const vec3& center);
    // Full edge lengths.
    const vec3& size() const { return size_; }
    void set_size(const vec3& size);

protected:
    std::unique_ptr<btCollisionShape> build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>& storage) const override;
    vec3 shape_origin() const override { return center_; }

private:
    vec3 center_{0.0f};
    vec3 size_{1.0f};
};

class SphereCollider : public ComponentOf<SphereCollider, Collider> {
public:
    const vec3& center() const { return center_; }
    void set_center(const vec3& center);
    float radius() const { return radius_; }
    void set_radius(float radius);

protected:
    std::unique_ptr<btCollisionShape> build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>& storage) const override;
    vec3 shape_origin() const override { return center_; }

private:
    vec3 center_{0.0f};
    float radius_ = 0.5f;
};

class CapsuleCollider : public ComponentOf<CapsuleCollider, Collider> {
public:
    const vec3& center() const { return center_; }
    void set_center(const vec3& center);
    float radius() const { return radius_; }
    void set_radius(float radius);
    // End to end, caps included; shorter than the diameter it is a sphere.
    float height() const { return height_; }
    void set_height(float height);
    // The long axis: 0 = X, 1 = Y, 2 = Z.
    int direction() const { return direction_; }
    void set_direction(int axis);

protected:
    std::unique_ptr<btCollisionShape> build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>& storage) const override;
    vec3 shape_origin() const override { return center_; }

private:
    vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace ho
