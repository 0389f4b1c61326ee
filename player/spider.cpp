/*
 * Keeps a root object aligned with the surface it walks on, moves it, and poses a separate visual
 * body above its feet. awake() measures the collider and builds two sphere casts that ride on the
 * root, so it must run before the others. Each physics step casts them, turns the root toward the
 * normal found and pulls it to the surface when it is too far off. walk(), run() and turn() move
 * the root within that alignment, with the down cast's radius as the step limit. update() then
 * places the visual body and clears the gait animations once the root stands still.
 */
#include "player/spider.h"

#include "platform/core/world.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr const char* who = "Spider";
// The least positive float, so a length compares below it only when it is exactly zero.
constexpr float smallest_float = std::numeric_limits<float>::denorm_min();
constexpr float pi = 3.14159265358979f;

float sqr_length(const ho::vec3& v) { return glm::dot(v, v); }


// Angle between rotations in degrees; nearly equal rotations read as exactly 0.
float rotation_angle(const ho::quat& a, const ho::quat& b) {
    // q and -q are the same rotation, hence the absolute value; the cap keeps rounding from
    // pushing acos out of its domain.
    float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    // The cutoff corresponds to about 0.16 degrees, so smaller differences count as none.
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * 57.29578f;
}

// Spherical interpolation of vectors: the direction turns, the length changes linearly.
ho::vec3 slerp_vector(const ho::vec3& a, const ho::vec3& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float la = glm::length(a);
    float lb = glm::length(b);
    // A zero vector has no direction to turn, so this blends linearly. move() relies on it when
    // starting from rest: from 0 toward v with t = 0.1 gives 0.1 v.
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    ho::vec3 ua = a / la;
    ho::vec3 ub = b / lb;
    float d = std::clamp(glm::dot(ua, ub), -1.0f, 1.0f);
    float theta = std::acos(d);
    ho::vec3 direction;
    // Nearly parallel: the general formula would divide by a sine close to zero.
    if (theta < 1e-5f) {
        direction = glm::normalize(ua + (ub - ua) * t);
    } else if (theta > pi - 1e-5f) {
        // Opposite vectors leave the turning plane open, so a perpendicular axis is picked,
        // crossing with y instead when `ua` lies close to x. From (0,1,0) to (0,-1,0) the axis is
        // (0,0,-1), and halfway the result is (1,0,0).
        ho::vec3 axis = glm::cross(ua, std::abs(ua.x) < 0.9f ? ho::vec3(1, 0, 0) : ho::vec3(0, 1, 0));
        direction = glm::angleAxis(theta * t, glm::normalize(axis)) * ua;
    } else {
        direction = (std::sin((1.0f - t) * theta) * ua + std::sin(t * theta) * ub) / std::sin(theta);
    }
    // Lengths 2 and 4 at t = 0.5 give a result of length 3.
    return direction * (la + (lb - la) * t);
}

bool scales_differ(const ho::vec3& s) {
    return std::abs(s.x - s.y) > smallest_float || std::abs(s.y - s.z) > smallest_float ||
           std::abs(s.x - s.z) > smallest_float;
}

}  // namespace

void Spider::awake() {
    // getScale() reads the y scale while SphereCast scales its radius by z, so uneven scaling
    // makes the sizes disagree.
    if (scales_differ(transform().local_scale())) ho::log_warning("{}", scale_warning);
    rb.reset(get_component<ho::RigidBody>());
    // Also the limit on a single step in move(), not just the size of the down cast.
    downRayRadius = downRaySize * getColliderRadius();

    ho::Object* root = &object();
    const ho::vec3 position = transform().position();
    // Both ends are parented to the root, so the casts move and turn with it and GroundCheck()
    // never has to reposition them.
    downRay = SphereCast(position, -transform().up(), downRayLength * getColliderLength(), downRayRadius, root, root);
    forwardRay = SphereCast(position, transform().forward(), forwardRayLength * getColliderLength(),
                            forwardRaySize * getColliderRadius(), root, root);

    if (ho::Object* b = body.get()) {
        // The root's up and forward as seen from the visual body, whose own axes may point
        // elsewhere. update() turns them back to world space to learn how the body is tilted now.
        bodyY = b->transform().inverse_transform_direction(transform().up());
        bodyZ = b->transform().inverse_transform_direction(transform().forward());
    }
    bodyCentroid = position + getScale() * bodyOffsetHeight * transform().up();
    // Kept in the root's local space, so getDefaultCentroid() follows every later move and turn.
    bodyDefaultCentroid = transform().inverse_transform_point(bodyCentroid);
}

// ---- queries ----

float Spider::getScale() const { return transform().lossy_scale().y; }

float Spider::getNonScaledColliderRadius() const {
    const ho::CapsuleCollider* capsule = capsuleCollider.get();
    return capsule ? capsule->radius() : 0.0f;
}

float Spider::getColliderRadius() const { return getScale() * getNonScaledColliderRadius(); }

float Spider::getColliderLength() const {
    const ho::CapsuleCollider* capsule = capsuleCollider.get();
    return getScale() * (capsule ? capsule->height() : 0.0f);
}

ho::vec3 Spider::getColliderCenter() const {
    const ho::CapsuleCollider* capsule = capsuleCollider.get();
    return transform().transform_point(capsule ? capsule->center() : ho::vec3(0.0f));
}

ho::vec3 Spider::getColliderBottomPoint() const {
    // One radius below the centre, not half the height: the capsule is treated as lying along the
    // surface.
    return getColliderCenter() - transform().up() * getColliderRadius();
}

ho::vec3 Spider::getDefaultCentroid() const { return transform().transform_point(bodyDefaultCentroid); }

// currentVelocity is a displacement per call of move(), so dividing by the physics step gives
// units per second.
ho::vec3 Spider::getCurrentVelocityPerSecond() const { return currentVelocity / time().fixed_delta_time(); }

// ---- physics step ----

groundInfo Spider::GroundCheck() {
    groundInfo info;
    if (!groundCheckOn) return info;
    auto& physics = world().service<ho::PhysicsWorld>();
    const auto mask = static_cast<ho::LayerMask>(walkableLayer);
    RayType type = RayType::None;
    // The forward cast goes first, so a wall ahead wins over the floor below and the root begins
    // to climb it. Triggers are ignored, so trigger volumes do not count as ground.
    if (forwardRay.castRay(physics, hitInfo, mask, ho::QueryTriggers::ignore))
        type = RayType::ForwardRay;
    else if (downRay.castRay(physics, hitInfo, mask, ho::QueryTriggers::ignore))
        type = RayType::DownRay;
    if (type == RayType::None) return info;
    info.isGrounded = true;
    info.groundNormal = ho::unit_or_zero(hitInfo.normal);
    // Measured from the capsule's surface: a hit point 0.8 from the centre with radius 0.5 gives
    // 0.3.
    info.distanceToGround = glm::length(getColliderCenter() - hitInfo.point) - getColliderRadius();
    info.rayType = type;
    return info;
}

void Spider::fixed_update() {
    grdInfo = GroundCheck();
    const float speed = grdInfo.rayType == RayType::ForwardRay ? forwardNormalAdjustSpeed : groundNormalAdjustSpeed;

    const ho::vec3 up = transform().up();
    // Turns a fixed fraction of the remaining angle each step. At speed 10 the fraction is 0.2, so
    // a 90 degree difference shrinks by 18 degrees, then by 14.4, easing in toward the surface
    // normal.
    const ho::vec3 new_up = slerp_vector(up, grdInfo.groundNormal, 0.02f * speed);
    ho::vec3 right = transform().right();
    // Flattening the old right axis onto the new surface carries the heading over while the root
    // tilts.
    if (sqr_length(new_up) >= smallest_float) right = ho::project_on_plane(right, new_up);

    // Right (1,0,0) and up (0,1,0) give forward (0,0,1); swapping the operands would turn the root
    // around.
    const ho::vec3 forward = glm::cross(right, new_up);
    ho::quat goal = ho::quat_identity();
    const float between = ho::angle_between(forward, new_up);
    // look_rotation needs two directions that have length and are not parallel; otherwise the goal
    // remains the identity.
    if (sqr_length(forward) > 0.0f && sqr_length(new_up) > 0.0f && between > 0.0f && between < 180.0f)
        goal = ho::look_rotation(forward, new_up);

    lastNormal = up;
    if (rotation_angle(goal, transform().rotation()) > smallest_float) transform().set_rotation(goal);

    // Near its surface the body needs no pull; airborne (normal world up, distance infinite) it falls.
    if (grdInfo.distanceToGround > getGravityOffDistance()) {
        // The pull runs against the surface normal rather than world down, which is what holds the
        // root on walls and ceilings.
        if (ho::RigidBody* body_rb = require_ref(rb, who, "rb"))
            body_rb->add_force(-0.0981f * gravityMultiplier * getScale() * grdInfo.groundNormal);
    }
}

void Spider::walk(const ho::vec3& direction) {
    // Zero input returns before move(), so currentVelocity keeps its last value and no water is
    // used.
    if (glm::length(direction) < smallest_float) return;
    move(direction, walkSpeed);
    set_anim("walk", true);
    set_anim("run", false);
    drain_water(0.0002f);
}

void Spider::run(const ho::vec3& direction) {
    if (glm::length(direction) < smallest_float) return;
    move(direction, runSpeed);
    set_anim("run", true);
    set_anim("walk", false);
    drain_water(0.002f);
}

// Over 100 seconds of movement, running takes 0.2 off the bar and walking 0.02. Player::update()
// reads the same bar and ends the squirrel's life when it gets down to 0.049.
void Spider::drain_water(float per_second) {
    auto* player = require_one<wiring::Player>(world(), who);
    if (!player) return;
    if (ho::Image* bar = require_ref(player->waterbar, who, "the player's waterbar"))
        bar->set_fill_amount(bar->fill_amount() - time().delta_time() * per_second);
}

void Spider::move(ho::vec3 direction, float speed) {
    // Longer input is cut to length 1, so a diagonal (1,1) is no faster than a straight push;
    // shorter input stays proportionally slower.
    if (glm::length(direction) > 1.0f) direction = glm::normalize(direction);
    const float m = glm::length(direction);
    if (sqr_length(direction) >= 1e-10f) {
        const ho::vec3 u = direction / m;
        // Only the facing share of the input moves the body, and at most just under the down cast's
        // radius per step, so the cast cannot step over the surface it follows.
        const float facing = std::clamp(glm::dot(u, transform().forward()), 0.0f, 1.0f);
        // Facing counts twice: input 60 degrees off forward has facing 0.5 and yields a quarter of
        // the step. At 90 degrees or more nothing is left, so the root has to turn() first.
        float step = getScale() * speed * 0.0004f * m * facing * facing;
        step = std::clamp(step, 0.0f, 0.99f * downRayRadius);
        direction = u * step;
    }
    // Blends from the previous displacement. With walkDrag 0.9 a start from rest reaches 10% of
    // the wanted step on the first call and 19% on the second; walkDrag 1 would never change it.
    currentVelocity = slerp_vector(currentVelocity, direction, 1.0f - walkDrag);
    // A body pinned by an enemy keeps its place on the frozen axes; the squirrel may still turn (to
    // face and bite what holds it), so rotation freezes only stop the physics from turning it.
    if (const ho::RigidBody* body = rb.get()) {
        const ho::AxisFlags frozen = body->freeze_position();
        for (int axis = 0; axis < 3; ++axis)
            if (frozen[axis]) currentVelocity[axis] = 0.0f;
    }
    transform().set_position(transform().position() + currentVelocity);
}

void Spider::turn(const ho::vec3& goalForward) {
    const ho::vec3 up = transform().up();
    // Only the part of the goal lying in the surface plane counts, so turning never tilts the root
    // off its up axis. A goal straight along up has no such part and is dropped.
    const ho::vec3 goal = ho::unit_or_zero(ho::project_on_plane(goalForward, up));
    if (sqr_length(goal) < 1e-10f) return;
    if (ho::angle_between(goal, transform().forward()) < smallest_float) return;
    const ho::quat target = ho::look_rotation(goal, up);
    // turnSpeed is in degrees per call: with 5 and an angle of 20, a quarter of the turn is made
    // now.
    const float angle = rotation_angle(transform().rotation(), target);
    // A remainder too small to read as an angle is turned away in full, not left standing.
    const float t = angle > 0.0f ? std::min(1.0f, turnSpeed / angle) : 1.0f;
    transform().set_rotation(ho::slerp_clamped(transform().rotation(), target, t));
}

// ---- every frame ----

void Spider::update() {
    ho::Object* visual = require_ref(body, who, "body");
    if (!visual) return;
    ho::Transform& b = visual->transform();
    const float dt = time().delta_time();

    const ho::vec3 body_up = b.transform_direction(bodyY);
    // The leg centroid is approached gradually, the default one is taken at once. bodyCentroid
    // never includes the breathing offset, so that offset cannot build up from frame to frame.
    if (legCentroidAdjustment)
        bodyCentroid = ho::lerp_clamped(bodyCentroid, getLegsCentroid(), dt * legCentroidSpeed);
    else
        bodyCentroid = getDefaultCentroid();
    b.set_position(bodyCentroid);

    if (legNormalAdjustment) adjust_body_to_legs_plane(body_up);

    if (breathing && breathePeriod != 0.0f) {
        // The sine plus 1 runs from 0 to 2, so breathing only lifts the body, never sinks it below
        // the centroid. Magnitude 0.2 and radius 0.5 give a lift between 0 and 0.2.
        const float phase = std::fmod(2.0f * pi * time().time() / breathePeriod, 2.0f * pi);
        b.set_position(bodyCentroid + breatheMagnitude * getColliderRadius() * (std::sin(phase) + 1.0f) *
                                          b.transform_direction(bodyY));
    }

    // The physics writes an awake body's pose back every step, unchanged while it stands still, which
    // counts as a change of the transform; only a pose that differs means the squirrel moved.
    const unsigned long long changes = transform().change_count();
    const ho::vec3 position = transform().position();
    const ho::quat rotation = transform().rotation();
    const bool moved =
        changes != seen_change_ && (!seen_pose_ || position != seen_position_ || rotation != seen_rotation_);
    seen_change_ = changes;
    seen_position_ = position;
    seen_rotation_ = rotation;
    seen_pose_ = true;
    if (moved) {
        isMoving = true;
    } else {
        // walk() and run() only switch their animations on or swap them; a root that has stopped
        // is what switches both off.
        isMoving = false;
        set_anim("walk", false);
        set_anim("run", false);
    }
}

// Tilts the body in two turns, pitch about the root's right axis and then roll about the body's
// own forward axis. `body_up` is the up direction from before either turn.
void Spider::adjust_body_to_legs_plane(const ho::vec3& body_up) {
    ho::Transform& b = body->transform();
    const ho::vec3 n = getLegsPlaneNormal();
    const float t = std::clamp(time().delta_time() * legNormalSpeed, 0.0f, 1.0f);

    const ho::vec3 x = transform().right();
    const float pitch = ho::wrap_degrees(
        ho::signed_angle(ho::project_on_plane(body_up, x), ho::project_on_plane(n, x), x));
    // Only the share t is applied: a frame of 0.02 s at legNormalSpeed 10 turns a 30 degree pitch
    // by 6.
    b.set_rotation(ho::angle_axis(pitch * t, x) * b.rotation());

    // Read after the pitch has been written, so the roll axis is the already pitched forward.
    const ho::vec3 z = b.transform_direction(bodyZ);
    const float roll = ho::wrap_degrees(ho::signed_angle(body_up, ho::project_on_plane(n, z), z));
    b.set_rotation(ho::angle_axis(roll * t, z) * b.rotation());
}

ho::vec3 Spider::getLegsCentroid() const {
    if (legs.empty()) {
        log_missing("Cant calculate leg centroid, legs not assigned.");
        return body ? body->transform().position() : transform().position();
    }
    const ho::vec3 d = getDefaultCentroid();
    ho::vec3 sum(0.0f);
    int feet = 0;
    for (const auto& leg : legs) {
        const IKChain* chain = leg.get();
        const ho::Object* foot = chain ? chain->endEffector.get() : nullptr;
        // Unset legs or feet are left out of both the sum and the count, so the average covers
        // just the feet found.
        if (!foot) continue;
        sum += foot->transform().position();
        ++feet;
    }
    if (feet == 0) {
        log_missing("Cant calculate leg centroid, legs not assigned.");
        return body ? body->transform().position() : transform().position();
    }
    const ho::vec3 up = transform().up();
    const ho::vec3 average = sum / static_cast<float>(feet);
    // The feet rest on the surface, so their average alone would put the body on the ground. This
    // adds back the default height above the collider's bottom.
    const ho::vec3 offset = up * glm::dot(d - getColliderBottomPoint(), up);
    const ho::vec3 delta = average + offset - d;
    // The shift is split so that height and sideways drift have separate weights. Both at 0 give
    // the default centroid, both at 1 the raised foot average.
    const ho::vec3 along = up * glm::dot(delta, up);
    const ho::vec3 across = delta - along;
    return d + along * std::clamp(legCentroidNormalWeight, 0.0f, 1.0f) +
           across * std::clamp(legCentroidTangentWeight, 0.0f, 1.0f);
}

ho::vec3 Spider::getLegsPlaneNormal() const {
    const ho::vec3 up = transform().up();
    if (legs.empty()) {
        log_missing("Cant calculate normal, legs not assigned.");
        return up;
    }
    ho::vec3 n = up;
    if (legNormalWeight <= 0.0f) return n;
    for (const auto& leg : legs) {
        const IKChain* chain = leg.get();
        const ho::Object* foot = chain ? chain->endEffector.get() : nullptr;
        if (!foot) continue;
        // Each foot contributes the tilt between its direction from the root and that direction
        // flattened. A foot 1 ahead and 0.1 down tilts by about 5.7 degrees, or half that at
        // weight 0.5; an equal drop behind roughly cancels it.
        const ho::vec3 v = foot->transform().position() - transform().position();
        const ho::vec3 t = ho::project_on_plane(v, up);
        // A foot straight above or below the root has no sideways direction and so defines no
        // tilt.
        if (sqr_length(t) <= 0.0f) continue;
        n = ho::slerp_clamped(ho::quat_identity(), ho::from_to_rotation(t, v), legNormalWeight) * n;
    }
    return n;
}

void Spider::set_anim(std::string_view name, bool value) {
    // An unset animator is passed over without a message; movement does not depend on it.
    if (ho::Animator* a = anim.get()) a->set_bool(name, value);
}

void register_spider(ho::Registry& registry) {
    registry.add<Spider>("Spider")
        .field("anim", &Spider::anim)
        .field("showDebug", &Spider::showDebug)
        .field("walkSpeed", &Spider::walkSpeed)
        .field("runSpeed", &Spider::runSpeed)
        .field("turnSpeed", &Spider::turnSpeed)
        .field("walkDrag", &Spider::walkDrag)
        .field("capsuleCollider", &Spider::capsuleCollider)
        .field("gravityMultiplier", &Spider::gravityMultiplier)
        .field("groundNormalAdjustSpeed", &Spider::groundNormalAdjustSpeed)
        .field("forwardNormalAdjustSpeed", &Spider::forwardNormalAdjustSpeed)
        .field("walkableLayer", &Spider::walkableLayer)
        .field("gravityOffDistance", &Spider::gravityOffDistance)
        .field("body", &Spider::body)
        .field("legs", &Spider::legs)
        .field("bodyOffsetHeight", &Spider::bodyOffsetHeight)
        .field("legCentroidAdjustment", &Spider::legCentroidAdjustment)
        .field("legCentroidSpeed", &Spider::legCentroidSpeed)
        .field("legCentroidNormalWeight", &Spider::legCentroidNormalWeight)
        .field("legCentroidTangentWeight", &Spider::legCentroidTangentWeight)
        .field("legNormalAdjustment", &Spider::legNormalAdjustment)
        .field("legNormalSpeed", &Spider::legNormalSpeed)
        .field("legNormalWeight", &Spider::legNormalWeight)
        .field("breathing", &Spider::breathing)
        .field("breathePeriod", &Spider::breathePeriod)
        .field("breatheMagnitude", &Spider::breatheMagnitude)
        .field("forwardRayLength", &Spider::forwardRayLength)
        .field("downRayLength", &Spider::downRayLength)
        .field("forwardRaySize", &Spider::forwardRaySize)
        .field("downRaySize", &Spider::downRaySize);
}

}  // namespace game
