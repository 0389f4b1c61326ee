#pragma once
// Casts between two points that can ride on transforms: a ray, or a swept sphere whose radius scales
// with its origin's parent. The locomotion's ground checks are two of these.

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/physics/physics_world.h"

#include <vector>

namespace game {

// A point kept in its parent's local frame, so it moves with the parent.
class PositionRelative {
public:
    PositionRelative() = default;
    PositionRelative(const ho::vec3& world_position, ho::Object* parent);

    ho::vec3 getWorldPosition() const;
    void setWorldPosition(const ho::vec3& world_position);
    ho::vec3 getLocalPosition() const { return position; }
    void setLocalPosition(const ho::vec3& local_position) { position = local_position; }
    ho::Object* getParent() const { return parent.get(); }
    // Keeps the world position while changing parent.
    void setParent(ho::Object* new_parent);

    ho::vec3 position{0.0f};
    ho::Ref<ho::Object> parent;
};

class Cast {
public:
    Cast() = default;
    Cast(const ho::vec3& origin, const ho::vec3& end, ho::Object* origin_parent = nullptr,
         ho::Object* end_parent = nullptr);
    // From `origin` along `direction` for `distance`; a direction shorter than 0.00001 counts as zero.
    Cast(const ho::vec3& origin, const ho::vec3& direction, float distance, ho::Object* origin_parent = nullptr,
         ho::Object* end_parent = nullptr);
    virtual ~Cast() = default;

    ho::vec3 getOrigin() const { return origin.getWorldPosition(); }
    ho::vec3 getEnd() const { return end.getWorldPosition(); }
    ho::vec3 getDirection() const { return getEnd() - getOrigin(); }
    float getDistance() const;
    void setOrigin(const ho::vec3& world_position) { origin.setWorldPosition(world_position); }
    void setEnd(const ho::vec3& world_position) { end.setWorldPosition(world_position); }
    void setParentOrigin(ho::Object* parent) { origin.setParent(parent); }
    void setParentEnd(ho::Object* parent) { end.setParent(parent); }
    // Moves the end along the current direction.
    void setDistance(float distance);

    virtual bool castRay(ho::PhysicsWorld& physics, ho::RaycastHit& hit, std::uint32_t layer_mask,
                         ho::QueryTriggers triggers) const = 0;
    virtual std::vector<ho::RaycastHit> castRayAll(ho::PhysicsWorld& physics, std::uint32_t layer_mask,
                                                   ho::QueryTriggers triggers) const = 0;
    // Debug lines are drawn only in development builds; play never depends on them.
    virtual void draw(const ho::vec4& colour, float duration) const {}

protected:
    PositionRelative origin;
    PositionRelative end;
};

class RayCast : public Cast {
public:
    using Cast::Cast;
    bool castRay(ho::PhysicsWorld& physics, ho::RaycastHit& hit, std::uint32_t layer_mask,
                 ho::QueryTriggers triggers) const override;
    std::vector<ho::RaycastHit> castRayAll(ho::PhysicsWorld& physics, std::uint32_t layer_mask,
                                           ho::QueryTriggers triggers) const override;
};

class SphereCast : public Cast {
public:
    SphereCast() = default;
    SphereCast(const ho::vec3& origin, const ho::vec3& end, float radius, ho::Object* origin_parent = nullptr,
               ho::Object* end_parent = nullptr)
        : Cast(origin, end, origin_parent, end_parent) {
        setRadius(radius);
    }
    SphereCast(const ho::vec3& origin, const ho::vec3& direction, float distance, float radius,
               ho::Object* origin_parent = nullptr, ho::Object* end_parent = nullptr)
        : Cast(origin, direction, distance, origin_parent, end_parent) {
        setRadius(radius);
    }

    // Stored against the origin parent's world z scale, so the sphere grows and shrinks with it.
    void setRadius(float r);
    float getRadius() const;

    bool castRay(ho::PhysicsWorld& physics, ho::RaycastHit& hit, std::uint32_t layer_mask,
                 ho::QueryTriggers triggers) const override;
    std::vector<ho::RaycastHit> castRayAll(ho::PhysicsWorld& physics, std::uint32_t layer_mask,
                                           ho::QueryTriggers triggers) const override;

private:
    float radius_ = 1.0f;
};

}  // namespace game
