#include "app/state_hash.h"

#include "levels/level1.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs_service.h"

#include <fmt/format.h>

#include <bit>
#include <limits>
#include <cmath>
#include <string_view>

namespace game {
namespace {

// FNV-1a over the state's bytes in a fixed order; fast, and good enough to tell runs apart.
class Hasher {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001b3ull;
        }
    }
    void integer(std::int64_t v) { bytes(&v, sizeof v); }
    void text(std::string_view s) {
        integer(static_cast<std::int64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // The bits themselves: the release and sanitizer builds compute the same floats (SSE2 arithmetic,
    // no fused multiply-add, one Bullet library), so nothing needs rounding away. Only the two zeros
    // and the many NaNs are folded into one each, as they compare alike.
    void number(float v) {
        if (v == 0.0f) v = 0.0f;
        if (std::isnan(v)) v = std::numeric_limits<float>::quiet_NaN();
        integer(std::bit_cast<std::uint32_t>(v));
    }
    void number(double v) {
        if (v == 0.0) v = 0.0;
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
        integer(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(v)));
    }
    void vector(const ho::vec3& v) {
        number(v.x);
        number(v.y);
        number(v.z);
    }
    void rotation(const ho::quat& q) {
        number(q.x);
        number(q.y);
        number(q.z);
        number(q.w);
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

void hash_object(Hasher& h, const ho::Object& object) {
    h.text(object.name());
    h.integer(object.active_self());
    const ho::Transform& t = object.transform();
    h.vector(t.local_position());
    h.rotation(t.local_rotation());
    h.vector(t.local_scale());
    if (const auto* body = object.get_component<ho::RigidBody>()) {
        h.vector(body->velocity());
        h.vector(body->angular_velocity());
    }
}

void hash_director(Hasher& h, const level1& director) {
    h.integer(director.level_counter);
    h.integer(director.level_counter_lvl3);
    h.integer(director.level_counter_lvl9);
    h.number(director.distance);
    h.number(director.distance_lvl8);
    h.integer(director.Squirrel_position);
    h.integer(director.Squirrel_pos);
}

}  // namespace

std::uint64_t state_hash(const ho::World& world) {
    Hasher h;
    h.integer(world.time().frame_count());
    h.number(world.time().time_precise());
    // Objects in creation order, each with its local transform: with the parents fixed by that order,
    // the local transforms settle every world transform too.
    h.integer(static_cast<std::int64_t>(world.objects().size()));
    for (const ho::Object* object : world.objects()) {
        hash_object(h, *object);
        if (const auto* director = object->get_component<level1>()) hash_director(h, *director);
    }
    if (auto* prefs = world.find_service<ho::Prefs>()) {
        for (const auto& [key, value] : prefs->store().entries()) {
            h.text(key);
            h.integer(value.is_int());
            if (value.is_int())
                h.integer(value.i);
            else
                h.number(value.f);
        }
    }
    return h.value();
}

std::string state_hash_text(const ho::World& world) { return fmt::format("{:016x}", state_hash(world)); }

}  // namespace game
