/*
 * Tells the registry which physics components exist and which of their values scene files may set,
 * by name. Each collider class gets its own builder, which first takes the field shared by all
 * colliders and then the ones particular to its shape. Most values go through a getter and setter
 * pair, but mesh and heightfield data is bound straight to the members. The quoted names are the
 * keys scene files use, so renaming one breaks the files that carry it.
 */
#include "platform/physics/physics_components.h"

#include "platform/core/registry.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"

namespace ho {

namespace {

// T has to derive from Collider, whose accessors are bound here. The builder comes by reference so
// the field lands in the caller's own.
template <typename T>
void collider_fields(ClassBuilder<T>& builder) {
    builder.property("is_trigger", &Collider::is_trigger, &Collider::set_trigger);
}

}  // namespace

void register_physics_components(Registry& registry) {
    {
        auto box = registry.add<BoxCollider>("BoxCollider");
        collider_fields(box);
        box.property("center", &BoxCollider::center, &BoxCollider::set_center)
            .property("size", &BoxCollider::size, &BoxCollider::set_size);
    }
    {
        auto sphere = registry.add<SphereCollider>("SphereCollider");
        collider_fields(sphere);
        sphere.property("center", &SphereCollider::center, &SphereCollider::set_center)
            .property("radius", &SphereCollider::radius, &SphereCollider::set_radius);
    }
    {
        auto capsule = registry.add<CapsuleCollider>("CapsuleCollider");
        collider_fields(capsule);
        capsule.property("center", &CapsuleCollider::center, &CapsuleCollider::set_center)
            .property("radius", &CapsuleCollider::radius, &CapsuleCollider::set_radius)
            .property("height", &CapsuleCollider::height, &CapsuleCollider::set_height)
            .property("direction", &CapsuleCollider::direction, &CapsuleCollider::set_direction);
    }
    {
        // Vertices and indices are read one after the other, so they are set as plain values; the
        // shape is made from both when the collider enters the world.
        auto mesh = registry.add<MeshCollider>("MeshCollider");
        collider_fields(mesh);
        // These members are private: MeshCollider befriends register_physics_components alone, so
        // this line would not compile inside a helper such as collider_fields.
        mesh.field("vertices", &MeshCollider::vertices_).field("indices", &MeshCollider::indices_);
    }
    {
        auto heightfield = registry.add<HeightfieldCollider>("HeightfieldCollider");
        collider_fields(heightfield);
        // Bound to the members, so reading heights or columns runs no setter; size does go through
        // one.
        heightfield.field("heights", &HeightfieldCollider::heights_)
            .field("columns", &HeightfieldCollider::columns_)
            .property("size", &HeightfieldCollider::size, &HeightfieldCollider::set_size);
    }
    // No collider_fields here, as a body has no trigger flag of its own.
    registry.add<RigidBody>("RigidBody")
        .property("mass", &RigidBody::mass, &RigidBody::set_mass)
        .property("is_kinematic", &RigidBody::is_kinematic, &RigidBody::set_kinematic)
        .property("use_gravity", &RigidBody::use_gravity, &RigidBody::set_use_gravity)
        .property("freeze_position", &RigidBody::freeze_position, &RigidBody::set_freeze_position)
        .property("freeze_rotation", &RigidBody::freeze_rotation, &RigidBody::set_freeze_rotation);
}

}  // namespace ho
