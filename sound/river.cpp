/*
 * Copies each box tagged "water" into a centre, rotation and half size, then finds the nearest
 * water by clamping a place to each box in turn. The copies are taken at survey time, so a volume
 * that moves later is not followed until the next survey.
 */
#include "sound/river.h"

#include "platform/core/object.h"
#include "platform/physics/primitive_colliders.h"

#include <cmath>
#include <limits>

namespace game {

void River::survey(const ho::World& world) {
    stretches_.clear();
    for (const ho::Object* o : world.objects()) {
        if (!o->compare_tag("water")) continue;
        const auto* box = o->get_component<ho::BoxCollider>();
        if (!box) continue;
        const ho::Transform& t = o->transform();
        stretches_.push_back({t.position(), t.rotation(), box->size() * 0.5f});
    }
}

std::optional<ho::vec3> River::nearest_point(const ho::vec3& p) const {
    std::optional<ho::vec3> best;
    float best_distance = std::numeric_limits<float>::infinity();
    for (const Stretch& s : stretches_) {
        // In the box's own axes clamping is per axis: with a half width of 4, a local x of 10
        // becomes 4.
        ho::vec3 local = glm::inverse(s.rotation) * (p - s.centre);
        local.x = std::clamp(local.x, -s.half.x, s.half.x);
        local.z = std::clamp(local.z, -s.half.z, s.half.z);
        ho::vec3 point = s.centre + s.rotation * local;
        // Height is levelled before measuring, so a place straight above an upright box is at
        // distance 0.
        point.y = p.y;
        const float d = glm::length(point - p);
        if (d < best_distance) {
            best_distance = d;
            best = point;
        }
    }
    return best;
}

float River::distance(const ho::vec3& p) const {
    auto point = nearest_point(p);
    // With no stretches the distance is infinite, which fails any "nearer than" test.
    return point ? glm::length(*point - p) : std::numeric_limits<float>::infinity();
}

}  // namespace game
