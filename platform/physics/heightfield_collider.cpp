/*
 * Turns a grid of height samples into a Bullet terrain shape. The setters only store values and
 * report the change; the checks wait until build_shape, which logs and returns null for a grid it
 * can't use. Bullet centres the shape on its bounds, so shape_origin gives the offset from the
 * grid's first corner.
 */
#include "platform/physics/heightfield_collider.h"

#include "platform/core/log.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

namespace ho {

namespace {

struct HeightStorage : ShapeStorage {
    std::vector<float> heights;
};

}  // namespace

int HeightfieldCollider::rows() const {
    // Rounds down, so a broken last row isn't counted; build_shape tests the remainder itself.
    return columns_ > 0 ? static_cast<int>(heights_.size() / static_cast<std::size_t>(columns_)) : 0;
}

void HeightfieldCollider::set_heights(std::vector<float> heights, int columns) {
    heights_ = std::move(heights);
    columns_ = columns;
    shape_changed();
}

void HeightfieldCollider::set_size(const vec3& size) {
    size_ = size;
    shape_changed();
}

vec3 HeightfieldCollider::shape_origin() const {
    // Bullet centres a heightfield on its bounds, halfway between its lowest and highest sample.
    float low = heights_.empty() ? 0.0f : *std::min_element(heights_.begin(), heights_.end());
    float high = heights_.empty() ? 0.0f : *std::max_element(heights_.begin(), heights_.end());
    // Without the object's scale: heights from 1 to 3 with size (10, 2, 20) give (5, 4, 10).
    return vec3(size_.x * 0.5f, (low + high) * 0.5f * size_.y, size_.z * 0.5f);
}

std::unique_ptr<btCollisionShape> HeightfieldCollider::build_shape(const vec3& scale,
                                                                   std::unique_ptr<ShapeStorage>& storage) const {
    // The column test comes first, which keeps a zero out of the remainder.
    if (columns_ < 2 || heights_.size() % static_cast<std::size_t>(columns_) != 0 || rows() < 2) {
        log_error("the heightfield of '{}' has {} heights in rows of {}: it needs whole rows, at least 2 by 2; it "
                  "takes no part in physics",
                  object().path(), heights_.size(), columns_);
        return nullptr;
    }
    // Written as a negated comparison so that NaN fails too. Y may be zero or negative, but must
    // be finite.
    if (!(size_.x > 0.0f) || !(size_.z > 0.0f) || !std::isfinite(size_.x) || !std::isfinite(size_.y) ||
        !std::isfinite(size_.z)) {
        log_error("the heightfield of '{}' has size ({}, {}, {}): X and Z must be positive; it takes no part in physics",
                  object().path(), size_.x, size_.y, size_.z);
        return nullptr;
    }
    if (std::any_of(heights_.begin(), heights_.end(), [](float h) { return !std::isfinite(h); })) {
        log_error("the heightfield of '{}' has a height that is not a number; it takes no part in physics",
                  object().path());
        return nullptr;
    }

    auto data = std::make_unique<HeightStorage>();
    // Bullet keeps a pointer to the samples instead of copying them, so the shape gets its own
    // copy, which a later set_heights can't free.
    data->heights = heights_;
    auto [low, high] = std::minmax_element(data->heights.begin(), data->heights.end());
    int rows_count = rows();
    auto shape = std::make_unique<btHeightfieldTerrainShape>(columns_, rows_count, data->heights.data(), *low, *high, 1,
                                                             false);
    vec3 s(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    // Samples lie one unit apart before scaling, and n samples span n - 1 gaps: 5 columns over a
    // size of 20 at scale 2 are 10 apart.
    shape->setLocalScaling(btVector3(size_.x / static_cast<float>(columns_ - 1) * s.x, size_.y * s.y,
                                     size_.z / static_cast<float>(rows_count - 1) * s.z));
    // Cuts the cost of long rays over a large floor.
    shape->buildAccelerator();
    storage = std::move(data);
    return shape;
}

}  // namespace ho
