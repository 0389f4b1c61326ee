#pragma once
// Ground as a grid of heights: the woodland floor. The object's position is the grid's first corner;
// the grid runs along +X (columns) and +Z (rows) and rises along +Y. Only ever static.
//
//   heights  row by row, each row `columns` long: the height of sample (column, row) is
//            heights[row * columns + column] * size.y
//   size     the grid's extent along X and Z, and the factor on every height

#include "platform/physics/collider.h"

#include <vector>

namespace ho {

class HeightfieldCollider : public ComponentOf<HeightfieldCollider, Collider> {
public:
    const std::vector<float>& heights() const { return heights_; }
    int columns() const { return columns_; }
    int rows() const;
    // At least 2 columns and 2 rows, and a whole number of rows.
    void set_heights(std::vector<float> heights, int columns);
    const vec3& size() const { return size_; }
    void set_size(const vec3& size);

protected:
    std::unique_ptr<btCollisionShape> build_shape(const vec3& scale, std::unique_ptr<ShapeStorage>& storage) const override;
    vec3 shape_origin() const override;
    bool static_only() const override { return true; }

private:
    friend void register_physics_components(Registry&);
    std::vector<float> heights_;
    int columns_ = 0;
    vec3 size_{1.0f};
};

}  // namespace ho
