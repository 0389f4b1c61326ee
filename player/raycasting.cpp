/*
 * Stores each end of a cast in its parent's local frame and converts it back to world space at
 * every query, so a cast built once follows its parents without being rebuilt. RayCast and
 * SphereCast both take origin, unit direction and distance from Cast and pass them to the physics
 * world.
 */
#include "player/raycasting.h"

#include <cmath>

namespace game {
namespace {

float parent_z_scale(const PositionRelative& point) {
    // Without a parent the point is already in world space, so the scale is 1.
    const ho::Object* parent = point.getParent();
    return parent ? parent->transform().lossy_scale().z : 1.0f;
}


}  // namespace

PositionRelative::PositionRelative(const ho::vec3& world_position, ho::Object* parent_object) {
    // The parent must be set first, because setWorldPosition() converts into whatever frame it
    // finds.
    parent.reset(parent_object);
    setWorldPosition(world_position);
}

ho::vec3 PositionRelative::getWorldPosition() const {
    const ho::Object* p = parent.get();
    return p ? p->transform().transform_point(position) : position;
}

void PositionRelative::setWorldPosition(const ho::vec3& world_position) {
    const ho::Object* p = parent.get();
    position = p ? p->transform().inverse_transform_point(world_position) : world_position;
}

void PositionRelative::setParent(ho::Object* new_parent) {
    // Read through the old parent before it is replaced; afterwards the same local numbers would
    // mean another place.
    ho::vec3 world = getWorldPosition();
    parent.reset(new_parent);
    setWorldPosition(world);
}

Cast::Cast(const ho::vec3& origin_point, const ho::vec3& end_point, ho::Object* origin_parent, ho::Object* end_parent)
    : origin(origin_point, origin_parent), end(end_point, end_parent) {}

Cast::Cast(const ho::vec3& origin_point, const ho::vec3& direction, float distance, ho::Object* origin_parent,
           ho::Object* end_parent)
    : Cast(origin_point, origin_point + ho::unit_or_zero(direction) * distance, origin_parent, end_parent) {}

float Cast::getDistance() const { return glm::length(getDirection()); }

void Cast::setDistance(float distance) {
    // When the two ends coincide the direction is zero, so the end stays on the origin whatever
    // distance is asked.
    setEnd(getOrigin() + ho::unit_or_zero(getDirection()) * distance);
}

bool RayCast::castRay(ho::PhysicsWorld& physics, ho::RaycastHit& hit, std::uint32_t layer_mask,
                      ho::QueryTriggers triggers) const {
    auto found = physics.raycast(getOrigin(), ho::unit_or_zero(getDirection()), getDistance(), layer_mask, triggers);
    // A miss clears `hit`, so no result of an earlier cast survives in it.
    hit = found.value_or(ho::RaycastHit{});
    return found.has_value();
}

std::vector<ho::RaycastHit> RayCast::castRayAll(ho::PhysicsWorld& physics, std::uint32_t layer_mask,
                                                ho::QueryTriggers triggers) const {
    return physics.raycast_all(getOrigin(), ho::unit_or_zero(getDirection()), getDistance(), layer_mask, triggers);
}

void SphereCast::setRadius(float r) {
    // With a parent z scale of 2, a radius of 1 is stored as 0.5; if the scale grows to 4,
    // getRadius() gives 2. A zero scale stores `r` undivided to avoid dividing by zero.
    float scale = parent_z_scale(origin);
    radius_ = scale != 0.0f ? r / scale : r;
}

float SphereCast::getRadius() const { return radius_ * parent_z_scale(origin); }

bool SphereCast::castRay(ho::PhysicsWorld& physics, ho::RaycastHit& hit, std::uint32_t layer_mask,
                         ho::QueryTriggers triggers) const {
    auto found = physics.spherecast(getOrigin(), getRadius(), ho::unit_or_zero(getDirection()), getDistance(), layer_mask,
                                    triggers);
    hit = found.value_or(ho::RaycastHit{});
    return found.has_value();
}

std::vector<ho::RaycastHit> SphereCast::castRayAll(ho::PhysicsWorld& physics, std::uint32_t layer_mask,
                                                   ho::QueryTriggers triggers) const {
    return physics.spherecast_all(getOrigin(), getRadius(), ho::unit_or_zero(getDirection()), getDistance(), layer_mask,
                                  triggers);
}

}  // namespace game
