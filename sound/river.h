#pragma once
// The river's course as the sound knows it: the water volumes laid along it, found once a scene,
// and the point of the water nearest to any place.

#include "platform/core/math.h"
#include "platform/core/world.h"

#include <optional>
#include <vector>

namespace game {

class River {
public:
    // Finds the scene's water volumes (boxes tagged "water").
    void survey(const ho::World& world);
    void clear() { stretches_.clear(); }
    bool empty() const { return stretches_.empty(); }
    // The nearest point of the water to `p` (on the same height as `p`), if there is a river.
    std::optional<ho::vec3> nearest_point(const ho::vec3& p) const;
    float distance(const ho::vec3& p) const;

private:
    struct Stretch {
        ho::vec3 centre;
        ho::quat rotation;
        ho::vec3 half;
    };
    std::vector<Stretch> stretches_;
};

}  // namespace game
