#pragma once
// The follow camera. It never chases the squirrel directly: it steers an invisible target that rides
// on the squirrel and eases the real camera toward it after all updates. The drag area orbits the
// target; a ray from the squirrel pulls the target in front of scenery, and scenery between camera
// and squirrel is drawn as shadows only.

#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"
#include "player/raycasting.h"
#include "shell/wiring.h"

#include <vector>

namespace game {

enum class PositionInterpolation { Slerp, Lerp, SmoothDamp };

class CameraAbstract : public wiring::SmoothCamera {
public:
    CameraAbstract() = default;
    CameraAbstract(const CameraAbstract& other);

    bool showDebug = false;
    ho::Ref<ho::Object> observedObject;
    ho::Ref<ho::Object> camTarget;
    ho::Ref<ho::Camera> cam;
    float translationSpeed = 10.0f;
    float rotationSpeed = 10.0f;
    float XSensitivity = 1.0f;
    float YSensitivity = 1.0f;
    PositionInterpolation positionInterpolationType = PositionInterpolation::Lerp;
    ho::vec3 velocity{0.0f};
    float camUpperAngleMargin = 30.0f;
    float camLowerAngleMargin = 60.0f;
    bool enableClipZoom = true;
    int clipZoomLayer = 1;
    float clipZoomPaddingFactor = 0.05f;
    float clipZoomMinDistanceFactor = 0.2f;
    RayCast clipZoomRayPlayerToCam;
    float maxCameraDistance = 0.0f;
    ho::RaycastHit hitInfo;
    bool enableObstructionHiding = true;
    int obstructionHidingLayer = 1;
    float rayRadiusObstructionHiding = 10.0f;
    SphereCast hideRayCamToPlayer;
    std::vector<ho::RaycastHit> camObstructions;
    std::vector<ho::ShadowMode> camObstructionsCastingMode;

    void awake() override;
    void update() override;
    void late_update() override;

    ho::vec3 getCamTargetPosition() const override;
    ho::quat getCamTargetRotation() const override;
    void setTargetPosition(const ho::vec3& position) override;
    void setTargetRotation(const ho::quat& rotation) override;
    ho::Camera* getCamera() const { return cam.get(); }
    ho::Object* getCameraTarget() const { return camTarget.get(); }
    ho::Object* getObservedObject() const { return observedObject.get(); }

    void RotateCameraHorizontal(float angle, bool onlyTarget);
    void RotateCameraVertical(float angle, bool onlyTarget);

    virtual ho::vec3 getHorizontalRotationAxis() const = 0;
    virtual ho::vec3 getVerticalRotationAxis() const = 0;

    // The camera's own choices of where to stand, over what the target asks of it: the horizon's
    // tilt on screen at most this far from level, whatever surface the squirrel is on.
    static constexpr float max_horizon_tilt = 29.5f;  // degrees
    // An enemy this near the squirrel, chasing or biting, is a fight: the camera stands back to
    // show both.
    static constexpr float fight_reach = 6.0f;
    // On a trunk (any surface this near upright) the camera stands off the bark: at most
    // off_bark_angle round the trunk from straight out, and this many degrees above the squirrel.
    static constexpr float steep_surface = 0.5f;    // largest |normal.y| of a surface counted as upright
    static constexpr float off_bark_angle = 40.0f;  // degrees
    static constexpr float min_bark_rise = 10.0f;
    static constexpr float max_bark_rise = 35.0f;
    // Grass tufts and ferns grow on the land this high; they have no colliders, so nothing else
    // keeps the camera out of them.
    static constexpr float ground_cover_height = 0.36f;
    // How far the camera keeps outside the box of each piece of the followed squirrel's tail (its
    // "Tail N" parts, wherever the animation has swung them): room for the near plane and the fur's
    // wave in the next frame.
    static constexpr float tail_clearance = 0.06f;
    // Whether `point` is within tail_clearance of any of the tail's `pieces`.
    static bool in_tail(const std::vector<const ho::MeshRenderer*>& pieces, const ho::vec3& point);
    // Where the camera means to stand this frame and how it means to look, and why.
    enum class Framing { follow, fight, panel, climb };
    Framing framing() const { return framing_; }

protected:
    // The base steps; a variant's steps call these first.
    bool create_target();
    void frame_step();

private:
    void clip_zoom();
    void hide_obstructions();
    void restore_obstructions();
    void keep_in_sight(const ho::Object& observed, const ho::Object& target, const ho::vec3& goal);
    void clear_near_plane(ho::PhysicsWorld& physics, ho::LayerMask layers);
    void face_observed(const ho::Object& observed, const ho::Object& target);
    bool in_sight(const ho::vec3& from, const ho::vec3& to, ho::LayerMask layers);
    ho::LayerMask sight_layers() const;
    ho::vec3 clear_of_tail_and_grass(const ho::Object& observed, ho::vec3 at, ho::LayerMask layers);
    bool stand_off_bark(const ho::Object& observed, ho::vec3& position, ho::quat& rotation);
    void limit_roll();
    // The place and look the easing heads for: the target's, or the fight's or the panel's.
    void choose_framing(const ho::Object& observed, ho::vec3& position, ho::quat& rotation);
    const ho::Object* fight_foe(const ho::Object& observed);
    void frame_fight(const ho::Object& observed, const ho::Object& foe, ho::vec3& position, ho::quat& rotation) const;
    void frame_on_panel(const ho::Object& observed, ho::vec3& position, ho::quat& rotation) const;

    // How far the camera keeps from the followed object's middle: outside a squirrel's body.
    static constexpr float body_clearance = 0.35f;
    // How far below the followed object's middle scenery counts as what it stands in.
    static constexpr float standing_reach = 0.6f;
    void rotate_about_observed(float angle, const ho::vec3& axis, bool onlyTarget);

    // The objects of camObstructions, held so that one destroyed while hidden is simply skipped.
    std::vector<ho::Ref<ho::Object>> hidden_objects_;
    // Every enemy of the scene, found once: the level switches them on and off.
    std::vector<ho::Ref<ho::Object>> enemies_;
    bool enemies_found_ = false;
    ho::Ref<wiring::Play_Screen> screen_;
    bool screen_found_ = false;
    Framing framing_ = Framing::follow;
    // Where the camera stood at the end of the last frame.
    ho::vec3 own_place_{0.0f};
};

class SmoothCamera : public ho::ComponentOf<SmoothCamera, CameraAbstract> {
public:
    // 0 switches the roll damping off.
    float rollDamp = 0.0f;
    ho::vec3 lastObservedObjectNormal{0.0f, 1.0f, 0.0f};

    void awake() override;
    void update() override;

    ho::vec3 getHorizontalRotationAxis() const override;
    ho::vec3 getVerticalRotationAxis() const override;
};

void register_smooth_camera(ho::Registry& registry);

}  // namespace game

// Written by name in scene files: "Slerp", "Lerp", "SmoothDamp".
namespace ho::field_detail {
template <>
struct EnumNames<game::PositionInterpolation> {
    static constexpr std::pair<game::PositionInterpolation, const char*> values[] = {
        {game::PositionInterpolation::Slerp, "Slerp"},
        {game::PositionInterpolation::Lerp, "Lerp"},
        {game::PositionInterpolation::SmoothDamp, "SmoothDamp"}};
};
}  // namespace ho::field_detail
