#pragma once
// The navigation component classes, registered for scene files by one call: NavSurface, NavArea,
// NavAgent.

namespace ho {

class Registry;

void register_nav_components(Registry& registry);

}  // namespace ho
