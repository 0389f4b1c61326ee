#pragma once
// Small value types shared by the physics components and the physics world: layer masks, how casts
// treat triggers, force modes, per-axis freeze flags and the hit record casts return.

#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <cstdint>
#include <limits>

namespace ho {

class Collider;
class Object;
class RigidBody;

// Bit i stands for layer i (0..31).
using LayerMask = std::uint32_t;

constexpr LayerMask layer_bit(int layer) { return layer >= 0 && layer < 32 ? LayerMask{1} << layer : 0; }

inline constexpr int ignore_raycast_layer = 2;
inline constexpr LayerMask all_layers = ~LayerMask{0};
// What a cast looks at unless told otherwise: every layer except "ignore raycast".
inline constexpr LayerMask default_raycast_layers = ~layer_bit(ignore_raycast_layer);

inline constexpr float infinite_distance = std::numeric_limits<float>::infinity();

// Whether a cast reports trigger volumes.
enum class QueryTriggers { ignore, collide };

// How RigidBody::add_force reads its vector.
enum class ForceMode {
    force,            // newtons, spread over the next physics step
    acceleration,     // metres per second squared over the next step, whatever the mass
    impulse,          // newton seconds, at once
    velocity_change,  // metres per second, at once, whatever the mass
};

// One flag per world axis; scene files write it as [x, y, z].
struct AxisFlags {
    bool x = false;
    bool y = false;
    bool z = false;

    bool operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    bool any() const { return x || y || z; }
    bool operator==(const AxisFlags&) const = default;
    static AxisFlags all() { return {true, true, true}; }
};

struct RaycastHit {
    vec3 point{0.0f};
    // Faces the cast's origin.
    vec3 normal{0.0f};
    // Along the cast's direction from its origin; for a sphere cast, how far the sphere's centre travelled.
    float distance = 0.0f;
    // Valid until the collider is destroyed; keep a Ref<Collider> to hold on to it longer.
    Collider* collider = nullptr;
    Object* object = nullptr;
    // The triangle of a mesh or heightfield that was hit; -1 for other shapes.
    int triangle_index = -1;

    // The body the collider moves with, or null for static geometry.
    RigidBody* rigidbody() const;
};

template <>
struct FieldTraits<AxisFlags> {
    static constexpr const char* name = "axes";
    static std::string read(AxisFlags& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_boolean() || !v[1].is_boolean() || !v[2].is_boolean())
            return field_detail::expect("a list of 3 true/false values", v);
        out = {v[0].get<bool>(), v[1].get<bool>(), v[2].get<bool>()};
        return {};
    }
    static nlohmann::json write(const AxisFlags& f) { return nlohmann::json::array({f.x, f.y, f.z}); }
};

}  // namespace ho
