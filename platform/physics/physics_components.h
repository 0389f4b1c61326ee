#pragma once
// The physics component classes, registered for scene files by one call.
//
//   {"class": "BoxCollider", "fields": {"size": [2, 0.2, 2], "is_trigger": false}}
//   {"class": "RigidBody", "fields": {"mass": 0.4, "freeze_rotation": [true, true, true]}}

namespace ho {

class Registry;

void register_physics_components(Registry& registry);

}  // namespace ho
