#pragma once
// What the fighting creatures share: a ring of scanning emitters that sweep round a little every
// frame and look for a target by tag, and the slow turn toward whatever they face.

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/physics/physics_types.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace ho {
class Object;
class Transform;
class World;
}  // namespace ho

namespace game {

// Turns each emitter `degrees` about its own up axis; an emitter the scene left unset is skipped.
void sweep_emitters(const std::vector<ho::Ref<ho::Object>>& emitters, float degrees);

// Casts from every emitter in order, along its forward axis, up to `range`, into `hit` (cleared on a
// miss). The first object hit that carries one of `tags` is given back while `held` is empty; later
// hits never replace it. Null when nothing of the kind was seen, or a target is already held.
// The rays start inside the creature's own body, so they pass through its layer (`own_layer`).
ho::Object* scan_for(ho::World& world, const std::vector<ho::Ref<ho::Object>>& emitters, float range,
                     std::initializer_list<std::string_view> tags, const ho::Ref<ho::Object>& held,
                     ho::RaycastHit& hit, int own_layer);

// One ray into `hit` (cleared on a miss); true when it hit something. Trigger volumes are not seen:
// a creature's rays look for bodies, not for the zones a squirrel carries about.
bool cast_into(ho::World& world, const ho::vec3& origin, const ho::vec3& direction, float range, ho::RaycastHit& hit,
               ho::LayerMask mask = ho::default_raycast_layers);

// The creature's rotation eased toward the look along (point - position), pitch included, world up
// as up, by `factor` (already multiplied by the frame time). A walking creature's agent keeps its
// path and velocity: it takes a turn by code as its new heading, so the body faces what it chases
// while the agent still steers it round what is in the way.
void turn_toward(ho::Transform& self, const ho::vec3& point, float factor);

bool has_any_tag(const ho::Object& object, std::initializer_list<std::string_view> tags);

}  // namespace game
