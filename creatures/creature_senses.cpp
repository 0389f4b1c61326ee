/*
 * Gives a creature its eyes and its slow turn. A caller first turns its emitters with
 * sweep_emitters, then passes the same list to scan_for, which casts a ray from each and tests the
 * object hit against the wanted tags. Nothing is kept here between calls: the held target and the
 * hit record belong to the caller.
 */
#include "creatures/creature_senses.h"

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace game {

void sweep_emitters(const std::vector<ho::Ref<ho::Object>>& emitters, float degrees) {
    const ho::quat step = ho::angle_axis(degrees, ho::vec3_up);
    for (const auto& emitter : emitters)
        if (ho::Object* e = emitter.get()) e->transform().rotate_local(step);
}

namespace {

bool cast_into(ho::PhysicsWorld& physics, const ho::vec3& origin, const ho::vec3& direction, float range,
               ho::RaycastHit& hit, ho::LayerMask mask) {
    auto found = physics.raycast(origin, direction, range, mask, ho::QueryTriggers::ignore);
    hit = found.value_or(ho::RaycastHit{});
    return found.has_value();
}

}  // namespace

bool cast_into(ho::World& world, const ho::vec3& origin, const ho::vec3& direction, float range, ho::RaycastHit& hit,
               ho::LayerMask mask) {
    return cast_into(ho::PhysicsWorld::of(world), origin, direction, range, hit, mask);
}

bool has_any_tag(const ho::Object& object, std::initializer_list<std::string_view> tags) {
    for (std::string_view tag : tags)
        if (object.compare_tag(tag)) return true;
    return false;
}

ho::Object* scan_for(ho::World& world, const std::vector<ho::Ref<ho::Object>>& emitters, float range,
                     std::initializer_list<std::string_view> tags, const ho::Ref<ho::Object>& held,
                     ho::RaycastHit& hit, int own_layer) {
    // Clearing this bit also hides everything else on the creature's own layer, so a target has to
    // be on another layer to be seen.
    const ho::LayerMask mask = ho::default_raycast_layers & ~ho::layer_bit(own_layer);
    // Looked up once for the whole ring, not once a ray.
    ho::PhysicsWorld& physics = ho::PhysicsWorld::of(world);
    ho::Object* taken = nullptr;
    for (const auto& emitter : emitters) {
        const ho::Object* e = emitter.get();
        if (!e) continue;
        if (!cast_into(physics, e->transform().position(), e->transform().forward(), range, hit, mask)) continue;
        if (!hit.object || !has_any_tag(*hit.object, tags)) continue;
        // The loop goes on after a find, so hit describes the last ray cast, which need not be the
        // one that found the returned object.
        if (!taken && !held) taken = hit.object;
    }
    return taken;
}

void turn_toward(ho::Transform& self, const ho::vec3& point, float factor) {
    const ho::vec3 direction = point - self.position();
    // Within a millionth of a unit there is no direction to look along, so the rotation is left
    // alone.
    if (glm::dot(direction, direction) < 1e-12f) return;
    self.set_rotation(ho::slerp_clamped(self.rotation(), ho::look_rotation(direction, ho::vec3_up), factor));
}

}  // namespace game
