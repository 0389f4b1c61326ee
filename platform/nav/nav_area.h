#pragma once
// Says what the colliders of its object, and of the objects below it, are to the navigation mesh:
// area 0 an obstacle, 1 ground, 2..16 other walkable areas. Without one, heightfields are ground and
// every other collider an obstacle (nav_surface.h). A trigger volume with a NavArea marks the ground
// inside its box with the area instead (0 cuts it out).
//
//   {"class": "NavArea", "fields": {"area": 1}}

#include "platform/core/component.h"

namespace ho {

class NavArea : public ComponentOf<NavArea> {
public:
    int area = 1;
};

}  // namespace ho
