#include "platform/physics/physics_components.h"

#include "platform/core/registry.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"

#include <type_traits>

namespace ho {

namespace {

// A field read and written through the component's own getter and setter, so a value set while the
// component is in the world reaches its Bullet objects, and a refused value is reported as the
// setter reports it.
template <typename T, typename Owner, typename Get, typename V>
FieldInfo property(std::string name, Get (Owner::*get)() const, void (Owner::*set)(V)) {
    using Value = std::remove_cvref_t<V>;
    using Traits = FieldTraits<Value>;
    FieldInfo f;
    f.name = std::move(name);
    f.type_name = Traits::name;
    f.set = [set](Component& c, const nlohmann::json& v, FieldContext& ctx) {
        Value value{};
        if (std::string e = Traits::read(value, v, ctx); !e.empty()) return e;
        (static_cast<T&>(c).*set)(value);
        return std::string();
    };
    f.get = [get](const Component& c) { return Traits::write(Value((static_cast<const T&>(c).*get)())); };
    return f;
}

template <typename T>
void collider_fields(ClassBuilder<T>& builder) {
    builder.custom_field(property<T>("is_trigger", &Collider::is_trigger, &Collider::set_trigger));
}

}  // namespace

void register_physics_components(Registry& registry) {
    {
        auto box = registry.add<BoxCollider>("BoxCollider");
        collider_fields(box);
        box.custom_field(property<BoxCollider>("center", &BoxCollider::center, &BoxCollider::set_center))
            .custom_field(property<BoxCollider>("size", &BoxCollider::size, &BoxCollider::set_size));
    }
    {
        auto sphere = registry.add<SphereCollider>("SphereCollider");
        collider_fields(sphere);
        sphere.custom_field(property<SphereCollider>("center", &SphereCollider::center, &SphereCollider::set_center))
            .custom_field(property<SphereCollider>("radius", &SphereCollider::radius, &SphereCollider::set_radius));
    }
    {
        auto capsule = registry.add<CapsuleCollider>("CapsuleCollider");
        collider_fields(capsule);
        capsule.custom_field(property<CapsuleCollider>("center", &CapsuleCollider::center, &CapsuleCollider::set_center))
            .custom_field(property<CapsuleCollider>("radius", &CapsuleCollider::radius, &CapsuleCollider::set_radius))
            .custom_field(property<CapsuleCollider>("height", &CapsuleCollider::height, &CapsuleCollider::set_height))
            .custom_field(
                property<CapsuleCollider>("direction", &CapsuleCollider::direction, &CapsuleCollider::set_direction));
    }
    {
        // Vertices and indices are read one after the other, so they are set as plain values; the
        // shape is made from both when the collider enters the world.
        auto mesh = registry.add<MeshCollider>("MeshCollider");
        collider_fields(mesh);
        mesh.field("vertices", &MeshCollider::vertices_).field("indices", &MeshCollider::indices_);
    }
    {
        auto heightfield = registry.add<HeightfieldCollider>("HeightfieldCollider");
        collider_fields(heightfield);
        heightfield.field("heights", &HeightfieldCollider::heights_)
            .field("columns", &HeightfieldCollider::columns_)
            .custom_field(
                property<HeightfieldCollider>("size", &HeightfieldCollider::size, &HeightfieldCollider::set_size));
    }
    registry.add<RigidBody>("RigidBody")
        .custom_field(property<RigidBody>("mass", &RigidBody::mass, &RigidBody::set_mass))
        .custom_field(property<RigidBody>("is_kinematic", &RigidBody::is_kinematic, &RigidBody::set_kinematic))
        .custom_field(property<RigidBody>("use_gravity", &RigidBody::use_gravity, &RigidBody::set_use_gravity))
        .custom_field(
            property<RigidBody>("freeze_position", &RigidBody::freeze_position, &RigidBody::set_freeze_position))
        .custom_field(
            property<RigidBody>("freeze_rotation", &RigidBody::freeze_rotation, &RigidBody::set_freeze_rotation));
}

}  // namespace ho
