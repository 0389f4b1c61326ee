/*
 * Binds the names used in scene files to the members of the three navigation classes, and exposes
 * two of their methods as named operations. A name here is part of the scene format, so renaming
 * one breaks the scenes that use it.
 */
#include "platform/nav/nav_components.h"

#include "platform/core/registry.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_surface.h"

namespace ho {

void register_nav_components(Registry& registry) {
    registry.add<NavSurface>("NavSurface")
        .field("cell_size", &NavSurface::cell_size)
        .field("cell_height", &NavSurface::cell_height)
        .field("agent_radius", &NavSurface::agent_radius)
        .field("agent_height", &NavSurface::agent_height)
        .field("max_climb", &NavSurface::max_climb)
        .field("max_slope", &NavSurface::max_slope)
        .field("excluded_tags", &NavSurface::excluded_tags)
        .op("Rebuild", &NavSurface::rebuild);
    registry.add<NavArea>("NavArea").field("area", &NavArea::area);
    // NavAgent is bound through getters and setters where the other two give their data members
    // directly, so a value from a scene file meets the same range checks as one set from code.
    registry.add<NavAgent>("NavAgent")
        .property("speed", &NavAgent::speed, &NavAgent::set_speed)
        .property("acceleration", &NavAgent::acceleration, &NavAgent::set_acceleration)
        .property("angular_speed", &NavAgent::angular_speed, &NavAgent::set_angular_speed)
        .property("stopping_distance", &NavAgent::stopping_distance, &NavAgent::set_stopping_distance)
        .property("radius", &NavAgent::radius, &NavAgent::set_radius)
        .property("height", &NavAgent::height, &NavAgent::set_height)
        .property("base_offset", &NavAgent::base_offset, &NavAgent::set_base_offset)
        .property("area_mask", &NavAgent::area_mask, &NavAgent::set_area_mask)
        .property("avoidance", &NavAgent::avoidance, &NavAgent::set_avoidance)
        .op("ResetPath", &NavAgent::reset_path);
}

}  // namespace ho
