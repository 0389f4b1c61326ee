/*
 * Declares the player's body component and the state its physics steps share. The controller hands
 * walk or run a world-space direction, then passes the same vector to turn. GroundCheck reports
 * its finding as a groundInfo, and the one held in grdInfo supplies the normal that the controller
 * uses to lean its next input.
 */
#pragma once
// The player squirrel's surface-following body. Two sphere casts, one ahead and one below, find the
// surface; every physics step the body turns its up axis toward that surface's normal and, when it is
// not already close to it, pulls itself on with a gravity of its own along the normal. Moving and
// turning are one physics step each, driven by the controller. A separate visual body is placed
// every frame.

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigid_body.h"
#include "player/ik_chain.h"
#include "player/raycasting.h"
#include "shell/wiring.h"

#include <limits>
#include <vector>

namespace game {

enum class RayType { None, ForwardRay, DownRay };

// The defaults describe a miss: not grounded and no ray. The normal is then world up rather than
// zero, so code that takes it as a direction still has one to work with.
struct groundInfo {
    bool isGrounded = false;
    ho::vec3 groundNormal{0.0f, 1.0f, 0.0f};
    // Infinity makes every "closer than" test against a finite distance fail until a real hit is
    // stored.
    float distanceToGround = std::numeric_limits<float>::infinity();
    RayType rayType = RayType::None;
};

class Spider : public ho::ComponentOf<Spider, wiring::Spider> {
public:
    ho::Ref<ho::Animator> anim;
    ho::Ref<ho::RigidBody> rb;
    bool showDebug = false;
    float walkSpeed = 1.0f;
    float runSpeed = 2.0f;
    float turnSpeed = 5.0f;
    float walkDrag = 0.0f;
    ho::Ref<ho::CapsuleCollider> capsuleCollider;
    float gravityMultiplier = 1.0f;
    float groundNormalAdjustSpeed = 10.0f;
    float forwardNormalAdjustSpeed = 10.0f;
    int walkableLayer = 1;
    // Counted in collider radii, not world units: getGravityOffDistance() multiplies it by
    // getColliderRadius(). With 0.1 and a radius of 0.5 the threshold is 0.05.
    float gravityOffDistance = 0.1f;
    ho::Ref<ho::Object> body;
    std::vector<ho::Ref<IKChain>> legs;
    float bodyOffsetHeight = 0.0f;
    bool legCentroidAdjustment = false;
    float legCentroidSpeed = 10.0f;
    float legCentroidNormalWeight = 1.0f;
    float legCentroidTangentWeight = 1.0f;
    bool legNormalAdjustment = false;
    float legNormalSpeed = 10.0f;
    float legNormalWeight = 1.0f;
    ho::vec3 bodyY{0.0f, 1.0f, 0.0f};
    ho::vec3 bodyZ{0.0f, 0.0f, 1.0f};
    bool breathing = false;
    float breathePeriod = 3.0f;
    float breatheMagnitude = 0.05f;
    float forwardRayLength = 1.0f;
    float downRayLength = 1.0f;
    float forwardRaySize = 0.66f;
    float downRaySize = 0.9f;
    float downRayRadius = 0.0f;
    ho::vec3 currentVelocity{0.0f};
    bool isMoving = true;
    ho::vec3 lastNormal{0.0f, 1.0f, 0.0f};
    ho::vec3 bodyDefaultCentroid{0.0f};
    ho::vec3 bodyCentroid{0.0f};
    SphereCast downRay;
    SphereCast forwardRay;
    ho::RaycastHit hitInfo;
    // Until it is assigned, the normal here is world up, so an upright body gets no lean in the
    // controller's getInput().
    groundInfo grdInfo;

    void awake() override;
    void fixed_update() override;
    void update() override;

    // The controller calls either this or run on each of its physics steps, also with no key held,
    // so a zero direction has to be accepted.
    void walk(const ho::vec3& direction);
    void run(const ho::vec3& direction);
    // Receives the movement direction unchanged: it may be zero or shorter than one unit, so it
    // can't be taken as a normalized forward.
    void turn(const ho::vec3& goalForward);
    void setGroundcheck(bool b) { groundCheckOn = b; }

    float getScale() const;
    float getColliderRadius() const;
    float getNonScaledColliderRadius() const;
    float getColliderLength() const;
    ho::vec3 getColliderCenter() const;
    ho::vec3 getColliderBottomPoint() const;
    ho::vec3 getDefaultCentroid() const;
    float getGravityOffDistance() const { return gravityOffDistance * getColliderRadius(); }
    bool getIsMoving() const { return isMoving; }
    // Hands out the field unconverted, as distance per physics step. With a step of 0.02 s, 0.04
    // here means 2 units per second, so the two velocity getters can't be mixed.
    ho::vec3 getCurrentVelocityPerFixedFrame() const { return currentVelocity; }
    ho::vec3 getCurrentVelocityPerSecond() const;
    ho::vec3 getGroundNormal() const { return grdInfo.groundNormal; }
    ho::vec3 getLastNormal() const { return lastNormal; }

    groundInfo GroundCheck();

    static constexpr const char* scale_warning =
        "The xyz scales of the Spider are not equal. Please make sure they are. The scale of the spider is "
        "defaulted to be the Y scale and a lot of values depend on this scale.";

private:
    void move(ho::vec3 direction, float speed);
    void drain_water(float per_second);
    ho::vec3 getLegsCentroid() const;
    ho::vec3 getLegsPlaneNormal() const;
    void adjust_body_to_legs_plane(const ho::vec3& body_up);
    void set_anim(std::string_view name, bool value);
    ho::Image* player_water_bar() const;

    unsigned long long seen_change_ = ~0ull;
    bool seen_pose_ = false;
    ho::vec3 seen_position_{0.0f};
    ho::quat seen_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

void register_spider(ho::Registry& registry);

}  // namespace game
