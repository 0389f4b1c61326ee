#pragma once
// A navigation agent: walks its object over the navigation mesh to a destination, keeping it on the
// ground, turning it toward where it goes and steering around other agents. While it is enabled on
// an active object it drives the object's transform; a RigidBody on the object follows (it is made
// kinematic while the agent drives it and given back as it was when the agent is disabled).
//
// Authored in a scene file (every field optional; these are the defaults):
//
//   {"class": "NavAgent", "fields": {"speed": 3.5, "acceleration": 8, "angular_speed": 120,
//     "stopping_distance": 0, "radius": 0.4, "height": 1, "base_offset": 0, "area_mask": -1,
//     "avoidance": true}}
//
// From code:
//
//   auto* agent = get_component<ho::NavAgent>();
//   if (!agent->set_destination(target)) { ... }   // false: no mesh point near `target`, or no
//                                                   // way there; the agent stands, has_path() false
//   agent->set_stopped(true);    // stands where it is, keeping its path and destination
//   agent->reset_path();         // forgets the path; has_path() false
//   agent->set_speed(7.0f);
//
// has_path() is true from a set_destination that returned true until the agent comes within its
// stopping distance of the end (or 0.1 m with none), until reset_path(), or until its way turns out
// to be blocked. A destination is taken as the mesh point nearest it within 2 m across and 4 m up or
// down; destination() gives that point. An agent sent somewhere before the scene's mesh exists keeps
// the wish and walks once the mesh is there.
//
// Disabled, the agent stops and forgets its path; enabled again it stands on the mesh where its
// object is (an object moved by code meanwhile is placed there). An object moved by code while the
// agent is enabled is placed on the mesh where it was moved to, keeping its destination. An object
// only turned by code keeps its place and path: the agent turns on from the new heading (so code may
// face a stopped agent toward what it bites).
//
// An agent enabled farther from the mesh than that (a creature up a tree) is not on it:
// is_on_nav_mesh() is false and its object is left to physics; set_destination() and warp() try to
// put it on the mesh again.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/nav/nav_mesh.h"

namespace ho {

class Navigation;
class Registry;
class RigidBody;

class alignas(64) NavAgent : public ComponentOf<NavAgent> {
public:
    NavAgent() = default;
    NavAgent(const NavAgent& other);
    ~NavAgent() override;

    // ---- authored values; a value out of range is refused with an error line ----
    // Metres per second at most; 0 stands still. Not negative.
    float speed() const { return speed_; }
    void set_speed(float speed);
    // Metres per second squared; positive.
    float acceleration() const { return acceleration_; }
    void set_acceleration(float acceleration);
    // Degrees per second the object turns toward where it walks; positive.
    float angular_speed() const { return angular_speed_; }
    void set_angular_speed(float degrees_per_second);
    // Arrives this far from the destination. Not negative.
    float stopping_distance() const { return stopping_distance_; }
    void set_stopping_distance(float distance);
    // The agent's size for steering round other agents. Positive.
    float radius() const { return radius_; }
    void set_radius(float radius);
    float height() const { return height_; }
    void set_height(float height);
    // The object's origin sits this far above the ground.
    float base_offset() const { return base_offset_; }
    void set_base_offset(float offset);
    // The areas it may walk (nav_mesh.h); -1 is all of them.
    int area_mask() const { return area_mask_; }
    void set_area_mask(int mask);
    // Steers round other agents.
    bool avoidance() const { return avoidance_; }
    void set_avoidance(bool avoid);

    // ---- driving ----
    bool set_destination(const vec3& target);
    // The point it walks to; its own position when it has no path.
    vec3 destination() const;
    bool is_stopped() const { return stopped_; }
    void set_stopped(bool stopped);
    void reset_path();
    bool has_path() const { return has_path_; }
    // Straight-line distance left to the destination; 0 without a path.
    float remaining_distance() const;
    vec3 velocity() const { return velocity_; }
    // Standing on the mesh now (false while disabled, with no mesh, or placed off it).
    bool is_on_nav_mesh() const { return slot_ >= 0; }
    // Moves the agent to the mesh point nearest `position` at once, without a path. False when no
    // mesh point is near.
    bool warp(const vec3& position);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class Navigation;
    friend void register_nav_components(Registry&);

    void take_body();
    void give_back_body();

    // Laid out by cache line, for crowds of creatures: the first two lines after the component's
    // own hold what the navigation reads of an agent every step (has it been moved by code, has it
    // arrived, where does it stand now) and what steering it reads; the rest come after.

    // ---- the navigation's bookkeeping, read every step; never copied ----
    unsigned long long written_change_ = 0;  // the transform's change count after our last write
    vec3 written_position_{0.0f};
    float yaw_ = 0.0f;  // degrees about Y, as last written
    vec3 velocity_{0.0f};
    vec3 destination_{0.0f};

    // ---- authored values read every step ----
    float base_offset_ = 0.0f;
    float angular_speed_ = 120.0f;
    float stopping_distance_ = 0.0f;

    unsigned int destination_polygon_ = 0;
    int slot_ = -1;  // place in the crowd; -1 while not on the mesh
    bool stopped_ = false;
    bool has_path_ = false;
    bool had_partial_ = false;
    Navigation* navigation_ = nullptr;

    // ---- authored values the crowd is given when they change ----
    float speed_ = 3.5f;
    float acceleration_ = 8.0f;
    float radius_ = 0.4f;
    float height_ = 1.0f;
    int area_mask_ = nav_all_areas;
    bool avoidance_ = true;

    // ---- the rest of the bookkeeping; never copied ----
    int list_index_ = -1;  // place among the enabled agents
    // The end of the last partial path walked to: the same end twice means the way is blocked.
    vec3 partial_end_{0.0f};
    Ref<RigidBody> body_;  // the body it made kinematic
    bool body_was_kinematic_ = false;
};

}  // namespace ho
