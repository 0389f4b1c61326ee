/*
 * Keeps an agent's movement settings and passes its orders on to Navigation. Setters that check
 * their value refuse a bad one with an error line and keep the old; those that call
 * push_parameters do so only while navigation_ is set, so values can also be set on an agent that
 * is not registered. Enabling registers the agent, and disabling drops its path and registration
 * and gives back the rigid body it may have taken over.
 */
#include "platform/nav/nav_agent.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/rigid_body.h"

#include <cmath>

namespace ho {

namespace {

// Returns false in every case, so the checks below can pass its result on as their own.
bool refuse(const NavAgent& agent, const char* what, float value, const char* rule, float kept) {
    log_error("NavAgent on '{}': {} {} is {}; it stays {}", agent.object().path(), what, value, rule, kept);
    return false;
}

// isfinite turns away NaN and infinity as well as the sign test's negatives; zero passes here but
// not in positive().
bool at_least_zero(const NavAgent& a, const char* what, float value, float kept) {
    return std::isfinite(value) && value >= 0.0f ? true : refuse(a, what, value, "not a number of at least 0", kept);
}

bool positive(const NavAgent& a, const char* what, float value, float kept) {
    return std::isfinite(value) && value > 0.0f ? true : refuse(a, what, value, "not a positive number", kept);
}

}  // namespace

// Copies the settings only. navigation_, the path state and body_ are left out, so a copy does not
// lay claim to the original's registration, path or body.
NavAgent::NavAgent(const NavAgent& other)
    : ComponentOf<NavAgent>(other),
      base_offset_(other.base_offset_),
      angular_speed_(other.angular_speed_),
      stopping_distance_(other.stopping_distance_),
      stopped_(other.stopped_),
      speed_(other.speed_),
      acceleration_(other.acceleration_),
      radius_(other.radius_),
      height_(other.height_),
      area_mask_(other.area_mask_),
      avoidance_(other.avoidance_) {}

NavAgent::~NavAgent() {
    if (navigation_) navigation_->remove(*this);
}

// ---- authored values ----

void NavAgent::set_speed(float speed) {
    // An unchanged speed returns before push_parameters, so setting the same value again costs no
    // update.
    if (!at_least_zero(*this, "speed", speed, speed_) || speed == speed_) return;
    speed_ = speed;
    if (navigation_) navigation_->push_parameters(*this);
}

void NavAgent::set_acceleration(float acceleration) {
    if (!positive(*this, "acceleration", acceleration, acceleration_)) return;
    acceleration_ = acceleration;
    if (navigation_) navigation_->push_parameters(*this);
}

void NavAgent::set_angular_speed(float degrees_per_second) {
    if (positive(*this, "angular_speed", degrees_per_second, angular_speed_)) angular_speed_ = degrees_per_second;
}

void NavAgent::set_stopping_distance(float distance) {
    if (at_least_zero(*this, "stopping_distance", distance, stopping_distance_)) stopping_distance_ = distance;
}

void NavAgent::set_radius(float radius) {
    if (!positive(*this, "radius", radius, radius_)) return;
    radius_ = radius;
    if (navigation_) navigation_->push_parameters(*this);
}

void NavAgent::set_height(float height) {
    if (!positive(*this, "height", height, height_)) return;
    height_ = height;
    if (navigation_) navigation_->push_parameters(*this);
}

void NavAgent::set_base_offset(float offset) {
    if (std::isfinite(offset)) base_offset_ = offset;
    else refuse(*this, "base_offset", offset, "not a number", base_offset_);
}

void NavAgent::set_area_mask(int mask) {
    if (mask == area_mask_) return;
    area_mask_ = mask;
    if (navigation_) navigation_->push_parameters(*this);
}

void NavAgent::set_avoidance(bool avoid) {
    avoidance_ = avoid;
    if (navigation_) navigation_->push_parameters(*this);
}

// ---- driving ----

bool NavAgent::set_destination(const vec3& target) {
    if (!navigation_) return false;
    if (navigation_->steer(*this, target)) return true;
    // A refused target also drops the earlier path, so the agent does not go on towards its former
    // destination.
    reset_path();
    return false;
}

vec3 NavAgent::destination() const { return has_path_ ? destination_ : transform().position(); }

void NavAgent::set_stopped(bool stopped) {
    if (stopped == stopped_) return;
    stopped_ = stopped;
    if (!navigation_) return;
    // This method leaves has_path_ and destination_ alone, so a later set_stopped(false) can ask
    // for the same move again.
    if (stopped_) navigation_->stop(*this);
    else if (has_path_) navigation_->request_move(*this);
}

void NavAgent::reset_path() {
    has_path_ = false;
    had_partial_ = false;
    if (navigation_) navigation_->stop(*this);
}

// The straight line to the destination, not the length of the path. It is also 0 without a path,
// so 0 alone does not prove arrival. The base offset is taken off first: at height 1.5 with an
// offset of 0.5, the distance is measured from height 1.0.
float NavAgent::remaining_distance() const {
    if (!has_path_) return 0.0f;
    return glm::length(destination_ - (transform().position() - vec3(0.0f, base_offset_, 0.0f)));
}

bool NavAgent::warp(const vec3& position) { return navigation_ && navigation_->warp(*this, position); }

// ---- lifecycle ----

void NavAgent::on_enable() { Navigation::of(world()).add(*this); }

void NavAgent::on_disable() {
    has_path_ = false;
    had_partial_ = false;
    if (navigation_) navigation_->remove(*this);
    give_back_body();
}

void NavAgent::on_destroy() {
    if (navigation_) navigation_->remove(*this);
    body_.reset();
}

void NavAgent::take_body() {
    // A second call must not get further: it would record the kinematic state set below as the
    // body's own, and give_back_body would restore the wrong one.
    if (body_) return;
    RigidBody* body = get_component<RigidBody>();
    if (!body) return;
    body_.reset(body);
    body_was_kinematic_ = body->is_kinematic();
    body->set_kinematic(true);
}

void NavAgent::give_back_body() {
    // The pointer is null when no body was taken, and then there is nothing to restore.
    if (RigidBody* body = body_.get()) body->set_kinematic(body_was_kinematic_);
    body_.reset();
}

}  // namespace ho
