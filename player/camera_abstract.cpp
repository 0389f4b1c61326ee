#include "player/camera_abstract.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/heightfield_collider.h"
#include "shell/game_settings.h"
#include "shell/play_screen.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr const char* who = "SmoothCamera";


float signed_angle_or_zero(const ho::vec3& a, const ho::vec3& b, const ho::vec3& axis) {
    if (glm::length(a) * glm::length(b) < 1e-15f) return 0.0f;
    float angle = ho::angle_between(a, b);
    return glm::dot(glm::cross(a, b), axis) >= 0.0f ? angle : -angle;
}

float wrap_orbit_angle(float angle) {
    angle = std::fmod(angle, 360.0f);
    if (angle == -180.0f) angle = 180.0f;
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

// Spherical interpolation of two points seen from the origin of their frame.
ho::vec3 slerp_point(const ho::vec3& a, const ho::vec3& b, float t) {
    t = ho::clamp01(t);
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    ho::quat turn = ho::slerp_clamped(ho::quat_identity(), ho::from_to_rotation(a, b), t);
    return (turn * (a / la)) * (la + (lb - la) * t);
}

// Critically damped follow, as a spring with no overshoot.
ho::vec3 smooth_damp(const ho::vec3& current, const ho::vec3& target, ho::vec3& velocity, float smooth_time, float dt) {
    smooth_time = std::max(0.0001f, smooth_time);
    float omega = 2.0f / smooth_time;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    ho::vec3 change = current - target;
    ho::vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    ho::vec3 result = target + (change + temp) * e;
    // Never overshoot the target.
    if (glm::dot(target - current, result - target) > 0.0f) {
        result = target;
        velocity = (result - target) / std::max(dt, 1e-6f);
    }
    return result;
}

}  // namespace

// A copy makes its own target when it wakes; it does not share the original's.
CameraAbstract::CameraAbstract(const CameraAbstract& other) : wiring::SmoothCamera(other) {
    showDebug = other.showDebug;
    observedObject = other.observedObject;
    translationSpeed = other.translationSpeed;
    rotationSpeed = other.rotationSpeed;
    XSensitivity = other.XSensitivity;
    YSensitivity = other.YSensitivity;
    positionInterpolationType = other.positionInterpolationType;
    camUpperAngleMargin = other.camUpperAngleMargin;
    camLowerAngleMargin = other.camLowerAngleMargin;
    enableClipZoom = other.enableClipZoom;
    clipZoomLayer = other.clipZoomLayer;
    clipZoomPaddingFactor = other.clipZoomPaddingFactor;
    clipZoomMinDistanceFactor = other.clipZoomMinDistanceFactor;
    enableObstructionHiding = other.enableObstructionHiding;
    obstructionHidingLayer = other.obstructionHidingLayer;
    rayRadiusObstructionHiding = other.rayRadiusObstructionHiding;
}

bool CameraAbstract::create_target() {
    cam.reset(get_component<ho::Camera>());
    ho::Object* observed = require_ref(observedObject, who, "observedObject");
    if (!observed) return false;

    ho::Object* target = world().create_object(object().name() + " Target");
    target->transform().set_position(transform().position());
    target->transform().set_rotation(transform().rotation());
    camTarget.reset(target);

    const ho::vec3 observed_position = observed->transform().position();
    maxCameraDistance = glm::length(transform().position() - observed_position);
    clipZoomRayPlayerToCam = RayCast(observed_position, target->transform().position(), observed, nullptr);
    hideRayCamToPlayer = SphereCast(transform().position(), observed_position,
                                    rayRadiusObstructionHiding * transform().lossy_scale().y * 0.01f, &object(),
                                    observed);

    object().set_parent(nullptr, true);
    if (camUpperAngleMargin >= camLowerAngleMargin) {
        ho::log_error("Upper Angle has to be smaller than Lower Angle");
        camUpperAngleMargin = 45.0f;
        camLowerAngleMargin = 90.0f;
    }
    return true;
}

void CameraAbstract::awake() { create_target(); }

void CameraAbstract::frame_step() {
    const auto& input = world().service<ho::Input>();
    // The player's own sensitivity scales the authored one; inverted, a drag up looks down.
    const GameSettings settings = read_game_settings(world());
    const float vertical = settings.camera_invert ? -1.0f : 1.0f;
    RotateCameraHorizontal(input.play_axis("Mouse X") * XSensitivity * settings.camera_speed, false);
    RotateCameraVertical(-input.play_axis("Mouse Y") * YSensitivity * settings.camera_speed * vertical, false);
    ho::Camera* camera = cam.get();
    if (!camera || !camera->enabled()) return;
    if (enableClipZoom) clip_zoom();
    if (enableObstructionHiding) hide_obstructions();
}

void CameraAbstract::update() { frame_step(); }

void CameraAbstract::rotate_about_observed(float angle, const ho::vec3& axis, bool onlyTarget) {
    ho::Object* observed = observedObject.get();
    ho::Object* target = camTarget.get();
    if (!observed || !target) return;
    const ho::vec3 pivot = observed->transform().position();
    const ho::quat turn = ho::angle_axis(angle, axis);
    auto orbit = [&](ho::Transform& t) {
        t.set_position(pivot + turn * (t.position() - pivot));
        t.set_rotation(turn * t.rotation());
    };
    orbit(target->transform());
    if (!onlyTarget) orbit(transform());
}

void CameraAbstract::RotateCameraHorizontal(float angle, bool onlyTarget) {
    rotate_about_observed(angle, getHorizontalRotationAxis(), onlyTarget);
}

void CameraAbstract::RotateCameraVertical(float angle, bool onlyTarget) {
    ho::Object* observed = observedObject.get();
    ho::Object* target = camTarget.get();
    if (!observed || !target) return;
    angle = wrap_orbit_angle(angle);
    const ho::vec3 offset = target->transform().position() - observed->transform().position();
    const float e = signed_angle_or_zero(getHorizontalRotationAxis(), offset, target->transform().right());
    if (e + angle > -camUpperAngleMargin) angle = -camUpperAngleMargin - e;
    if (e + angle < -camLowerAngleMargin) angle = -camLowerAngleMargin - e;
    rotate_about_observed(angle, getVerticalRotationAxis(), onlyTarget);
}

void CameraAbstract::clip_zoom() {
    ho::Object* observed = observedObject.get();
    ho::Object* target = camTarget.get();
    if (!observed || !target) return;
    clipZoomRayPlayerToCam.setEnd(target->transform().position());
    clipZoomRayPlayerToCam.setDistance(maxCameraDistance);
    const ho::vec3 d = ho::unit_or_zero(clipZoomRayPlayerToCam.getDirection());
    auto& physics = world().service<ho::PhysicsWorld>();
    if (!clipZoomRayPlayerToCam.castRay(physics, hitInfo, static_cast<ho::LayerMask>(clipZoomLayer),
                                        ho::QueryTriggers::ignore)) {
        target->transform().set_position(clipZoomRayPlayerToCam.getEnd());
        return;
    }
    const ho::vec3 observed_position = observed->transform().position();
    ho::vec3 p = hitInfo.point - d * clipZoomPaddingFactor * maxCameraDistance;
    const float min_distance = clipZoomMinDistanceFactor * maxCameraDistance;
    if (ho::angle_between(d, p - observed_position) > 45.0f || glm::length(p - observed_position) < min_distance)
        p = observed_position + d * min_distance;
    // Straight to the gap in front of the obstacle: easing would show the wall for a moment.
    transform().set_position(p);
    target->transform().set_position(p);
}

void CameraAbstract::restore_obstructions() {
    // Last hit first: an object with several colliders is hit several times, and only its first hit
    // saved its own mode (the later ones saved shadows-only), so that one must be restored last.
    const std::size_t count = std::min({camObstructions.size(), camObstructionsCastingMode.size(), hidden_objects_.size()});
    for (std::size_t i = count; i-- > 0;) {
        ho::Object* hidden = hidden_objects_[i].get();
        if (!hidden) continue;
        if (auto* renderer = hidden->get_component<ho::MeshRenderer>()) renderer->shadow_mode = camObstructionsCastingMode[i];
    }
}

void CameraAbstract::hide_obstructions() {
    restore_obstructions();
    auto& physics = world().service<ho::PhysicsWorld>();
    const auto layers = static_cast<ho::LayerMask>(obstructionHidingLayer);
    camObstructions = hideRayCamToPlayer.castRayAll(physics, layers, ho::QueryTriggers::ignore);
    // The sweep starts at the camera and so misses a bush the camera is already in; a ray from the
    // squirrel finds it. One straight down from the squirrel finds the bush it stands in: the
    // leaves reach past the bush's core, which is all the physics knows of it.
    auto add_hits = [&](const RayCast& ray) {
        for (const ho::RaycastHit& hit : ray.castRayAll(physics, layers, ho::QueryTriggers::ignore)) {
            const bool known = std::any_of(camObstructions.begin(), camObstructions.end(),
                                           [&](const ho::RaycastHit& h) { return h.collider == hit.collider; });
            if (!known) camObstructions.push_back(hit);
        }
    };
    const ho::vec3 squirrel = hideRayCamToPlayer.getEnd();
    add_hits(RayCast(squirrel, hideRayCamToPlayer.getOrigin()));
    if (const ho::Object* observed = observedObject.get())
        add_hits(RayCast(squirrel, squirrel - observed->transform().up() * standing_reach));
    camObstructionsCastingMode.assign(camObstructions.size(), ho::ShadowMode::on);
    hidden_objects_.assign(camObstructions.size(), nullptr);
    for (std::size_t i = 0; i < camObstructions.size(); ++i) {
        ho::Object* blocking = camObstructions[i].object;
        hidden_objects_[i].reset(blocking);
        auto* renderer = blocking ? blocking->get_component<ho::MeshRenderer>() : nullptr;
        if (!renderer) continue;
        camObstructionsCastingMode[i] = renderer->shadow_mode;
        renderer->shadow_mode = ho::ShadowMode::shadows_only;
    }
}

void CameraAbstract::late_update() {
    ho::Object* observed = observedObject.get();
    ho::Object* target = camTarget.get();
    if (!observed || !target) return;
    const float dt = time().delta_time();
    ho::vec3 goal = target->transform().position();
    ho::quat aim = target->transform().rotation();
    const Framing was = framing_;
    choose_framing(*observed, goal, aim);
    // Out of the tail and the grass, looking at the squirrel as it would have from where it was asked
    // to stand.
    const ho::vec3 asked = goal;
    goal = clear_of_tail_and_grass(*observed, goal, sight_layers());
    const ho::vec3 squirrel = observed->transform().position();
    if (goal != asked) aim = ho::from_to_rotation(squirrel - asked, squirrel - goal) * aim;
    ho::Transform& t = transform();
    // The clip zoom puts the camera where it pulls the target in to; off a trunk the camera is not
    // at the target, and goes on from its own place.
    if (framing_ == Framing::climb && was == Framing::climb) t.set_position(own_place_);
    switch (positionInterpolationType) {
        case PositionInterpolation::Slerp: {
            const ho::Transform& frame = observed->transform();
            ho::vec3 local = slerp_point(frame.inverse_transform_point(t.position()), frame.inverse_transform_point(goal),
                                         dt * translationSpeed);
            t.set_position(frame.transform_point(local));
            break;
        }
        case PositionInterpolation::Lerp: t.set_position(ho::lerp_clamped(t.position(), goal, dt * translationSpeed)); break;
        case PositionInterpolation::SmoothDamp:
            t.set_position(smooth_damp(t.position(), goal, velocity, 1.0f / translationSpeed, dt));
            break;
    }
    t.set_rotation(ho::slerp_clamped(t.rotation(), aim, dt * rotationSpeed));
    if (enableClipZoom) keep_in_sight(*observed, *target, goal);
    limit_roll();
    own_place_ = t.position();
    // Hidden from where the camera is drawn from, not from where the frame found it.
    ho::Camera* camera = cam.get();
    if (enableObstructionHiding && camera && camera->enabled()) hide_obstructions();
}

// The target rolls with the squirrel (its up is the squirrel's), and so would the picture: along a
// log or round a trunk the horizon would lean far over. Only the camera's roll about its own view
// is limited; where it looks, and the target that the orbit, the clip zoom and the steering use,
// stay as they are. The easing of the rotation (and the roll damping, which turns the target) still
// runs first: the limit only takes off what is left beyond the tilt allowed.
void CameraAbstract::limit_roll() {
    ho::Transform& t = transform();
    const ho::vec3 forward = t.forward();
    const ho::vec3 level = glm::cross(ho::vec3_up, forward);
    // Looking straight up or down, every roll keeps the right axis level.
    if (glm::length(level) < 1e-3f) return;
    const float roll = signed_angle_or_zero(glm::normalize(level), t.right(), forward);
    if (std::abs(roll) <= max_horizon_tilt) return;
    const float over = roll - std::copysign(max_horizon_tilt, roll);
    t.set_rotation(ho::angle_axis(-over, forward) * t.rotation());
}

void CameraAbstract::choose_framing(const ho::Object& observed, ho::vec3& position, ho::quat& rotation) {
    if (!screen_found_) {
        screen_found_ = true;
        screen_.reset(world().find_object_of_type<wiring::Play_Screen>());
    }
    const wiring::Play_Screen* screen = screen_.get();
    const int panel = screen ? screen->Number : 0;
    if (panel == Play_Screen::cleared_panel || panel == Play_Screen::failed_panel) {
        framing_ = Framing::panel;
        frame_on_panel(observed, position, rotation);
        return;
    }
    const ho::Object* foe = panel == 0 ? fight_foe(observed) : nullptr;
    if (foe) {
        framing_ = Framing::fight;
        frame_fight(observed, *foe, position, rotation);
        return;
    }
    framing_ = stand_off_bark(observed, position, rotation) ? Framing::climb : Framing::follow;
}

// Up a trunk the squirrel's up is the bark's outward normal, and the orbit keeps the target 50 to 85
// degrees from it: nearly along the bark, the squirrel's back seen up or down a wall of wood, or
// under the ground by the trunk's foot. The camera stands out from the bark instead, round the trunk
// toward the side the player turned the target to (at most off_bark_angle from straight out), a
// little above the squirrel (more when the squirrel heads down and the target is above it), as far
// out as the target would be, short of anything in the way, and with the horizon level.
bool CameraAbstract::stand_off_bark(const ho::Object& observed, ho::vec3& position, ho::quat& rotation) {
    auto& physics = world().service<ho::PhysicsWorld>();
    const auto layers = static_cast<ho::LayerMask>(clipZoomLayer);
    const ho::vec3 squirrel = observed.transform().position();
    const auto under =
        physics.raycast(squirrel, -observed.transform().up(), standing_reach, layers, ho::QueryTriggers::ignore);
    // A little more slope lets go than takes hold, so the flared foot of a trunk does not swap the
    // framings back and forth.
    const float steep = framing_ == Framing::climb ? steep_surface + 0.15f : steep_surface;
    if (!under || std::abs(under->normal.y) > steep) return false;
    const ho::vec3 out = glm::normalize(ho::vec3(under->normal.x, 0.0f, under->normal.z));
    const ho::vec3 offset = position - squirrel;
    const ho::vec3 level = ho::vec3(offset.x, 0.0f, offset.z);
    // Straight above or below the squirrel the target has no side.
    const float round =
        glm::length(level) > 0.1f * glm::length(offset) ? signed_angle_or_zero(out, level, ho::vec3_up) : 0.0f;
    const float rise = glm::length(offset) > 1e-4f ? 90.0f - ho::angle_between(ho::vec3_up, offset) : 0.0f;
    const ho::vec3 side = ho::angle_axis(std::clamp(round, -off_bark_angle, off_bark_angle), ho::vec3_up) * out;
    const ho::vec3 view =
        ho::angle_axis(-std::clamp(rise, min_bark_rise, max_bark_rise), glm::cross(ho::vec3_up, side)) * side;
    float reach = maxCameraDistance;
    if (auto hit = physics.raycast(squirrel, view, reach, layers, ho::QueryTriggers::ignore))
        reach = std::max(clipZoomMinDistanceFactor * maxCameraDistance,
                         hit->distance - clipZoomPaddingFactor * maxCameraDistance);
    position = squirrel + view * reach;
    rotation = ho::look_rotation(-view, ho::vec3_up);
    return true;
}

const ho::Object* CameraAbstract::fight_foe(const ho::Object& observed) {
    if (!enemies_found_) {
        enemies_found_ = true;
        for (ho::Object* o : world().objects())
            if (o->get_component<wiring::Enemy>()) enemies_.emplace_back(o);
    }
    const ho::vec3 squirrel = observed.transform().position();
    const ho::Object* nearest = nullptr;
    float best = fight_reach;
    for (const auto& ref : enemies_) {
        const ho::Object* o = ref.get();
        if (!o || !o->active_in_hierarchy()) continue;
        const auto* enemy = o->get_component<wiring::Enemy>();
        if (!enemy || !enemy->in_a_fight()) continue;
        const float d = glm::length(o->transform().position() - squirrel);
        if (d <= best) best = d, nearest = o;
    }
    return nearest;
}

// Behind the squirrel and off to the side the camera is on already, far enough back for both, and
// looking between them: from straight behind, a small enemy would hide behind the squirrel.
void CameraAbstract::frame_fight(const ho::Object& observed, const ho::Object& foe, ho::vec3& position,
                                 ho::quat& rotation) const {
    const ho::vec3 squirrel = observed.transform().position();
    const ho::vec3 enemy = foe.transform().position();
    ho::vec3 across = enemy - squirrel;
    across.y = 0.0f;
    const float span = glm::length(across);
    ho::vec3 along = span > 1e-3f ? across / span : ho::unit_or_zero(ho::vec3(transform().forward().x, 0.0f, transform().forward().z));
    if (glm::length(along) < 0.5f) along = ho::vec3_forward;
    ho::vec3 side = glm::cross(ho::vec3_up, along);
    if (glm::dot(side, transform().position() - squirrel) < 0.0f) side = -side;
    const ho::vec3 back = glm::normalize(-along * 0.8f + side * 0.6f);
    const float distance = std::max(maxCameraDistance, 1.6f + span * 0.9f);
    position = squirrel + back * distance + ho::vec3_up * (0.4f * distance);
    rotation = ho::look_rotation((squirrel + enemy) * 0.5f - position, ho::vec3_up);
}

// In front of the squirrel, a little aside and above, turned so the squirrel stands in the picture's
// left margin beside the panel's card instead of behind it.
void CameraAbstract::frame_on_panel(const ho::Object& observed, ho::vec3& position, ho::quat& rotation) const {
    const ho::vec3 at = observed.transform().position() + ho::vec3_up * 0.15f;
    ho::vec3 ahead = observed.transform().forward();
    ahead.y = 0.0f;
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : ho::vec3_forward;
    const ho::vec3 aside = glm::cross(ho::vec3_up, ahead);
    position = at + ahead * 2.0f + aside * 0.8f + ho::vec3_up * 0.8f;
    const ho::vec3 view = at - position;
    const ho::vec3 right = glm::normalize(glm::cross(ho::vec3_up, view));
    // The card leaves about a fifth of the width on each side: the squirrel at three quarters of the
    // way from the middle to the left edge.
    const ho::Camera* camera = cam.get();
    const float half_height = std::tan(glm::radians(camera ? camera->field_of_view : 60.0f) * 0.5f);
    const float shift = 0.75f * glm::length(view) * half_height * (16.0f / 9.0f);
    rotation = ho::look_rotation(at + right * shift - position, ho::vec3_up);
}

// The easing goes straight for the target, and the clip zoom only watches the target: a camera
// easing round a trunk, or left behind a wall by a jump of the squirrel, would show the inside of
// the wood. So where scenery stands between the squirrel and the camera, the camera takes the
// target's place at once, as the clip zoom does, or, when the target too is behind it (nearer than
// the clip zoom's minimum distance), the place in front of it, lifted over the squirrel's head if
// that place is inside the squirrel. Scenery that the hiding draws as shadows only does not count.
// Then the near plane is kept off surfaces the camera slides along. Only the camera moves: the
// target, which the steering reads, is the clip zoom's.
void CameraAbstract::keep_in_sight(const ho::Object& observed, const ho::Object& target, const ho::vec3& goal) {
    auto& physics = world().service<ho::PhysicsWorld>();
    const ho::LayerMask layers = sight_layers();
    const ho::vec3 from = observed.transform().position();
    auto obstacle = [&](const ho::vec3& to) -> std::optional<ho::RaycastHit> {
        const float distance = glm::length(to - from);
        if (distance < 1e-4f) return std::nullopt;
        return physics.raycast(from, (to - from) / distance, distance, layers, ho::QueryTriggers::ignore);
    };
    if (obstacle(transform().position())) {
        // Off a trunk the camera heads for its own place, not the target's by the bark.
        const ho::vec3 place = framing_ == Framing::climb ? goal : target.transform().position();
        if (auto hit = obstacle(place)) {
            const float gap = clipZoomPaddingFactor * maxCameraDistance;
            ho::vec3 spot = from + ho::unit_or_zero(place - from) * std::max(0.0f, hit->distance - gap);
            if (glm::length(spot - from) < body_clearance) {
                // As high over it as is clear, to see more than the squirrel's back.
                for (float lift : {3.0f * body_clearance, 2.0f * body_clearance, body_clearance}) {
                    const ho::vec3 lifted = spot + observed.transform().up() * lift;
                    if (obstacle(lifted)) continue;
                    spot = lifted;
                    break;
                }
            }
            transform().set_position(spot);
        } else {
            transform().set_position(place);
        }
    }
    transform().set_position(clear_of_tail_and_grass(observed, transform().position(), layers));
    face_observed(observed, target);
    // Scenery that is not hidden is drawn, so the near plane keeps off it too.
    auto drawn_layers = static_cast<ho::LayerMask>(clipZoomLayer);
    if (enableObstructionHiding) drawn_layers |= static_cast<ho::LayerMask>(obstructionHidingLayer);
    clear_near_plane(physics, drawn_layers);
}

ho::LayerMask CameraAbstract::sight_layers() const {
    auto layers = static_cast<ho::LayerMask>(clipZoomLayer);
    // Where the hiding takes every layer the clip zoom sees, a wall is still a wall.
    if (enableObstructionHiding && (layers & ~static_cast<ho::LayerMask>(obstructionHidingLayer)) != 0)
        layers &= ~static_cast<ho::LayerMask>(obstructionHidingLayer);
    return layers;
}

bool CameraAbstract::in_sight(const ho::vec3& from, const ho::vec3& to, ho::LayerMask layers) {
    const float distance = glm::length(to - from);
    if (distance < 1e-4f) return true;
    return !world().service<ho::PhysicsWorld>().raycast(from, (to - from) / distance, distance, layers,
                                                        ho::QueryTriggers::ignore);
}

namespace {

// The drawn pieces of a squirrel's tail, wherever they hang below it.
void tail_pieces(const ho::Object& o, std::vector<const ho::MeshRenderer*>& out) {
    for (const ho::Object* child : o.children()) {
        if (child->name().rfind("Tail ", 0) == 0)
            if (const auto* renderer = child->get_component<ho::MeshRenderer>(); renderer && renderer->mesh)
                out.push_back(renderer);
        tail_pieces(*child, out);
    }
}

}  // namespace

bool CameraAbstract::in_tail(const std::vector<const ho::MeshRenderer*>& pieces, const ho::vec3& point) {
    for (const ho::MeshRenderer* piece : pieces) {
        const ho::Bounds b = piece->mesh->bounds();
        const ho::vec3 local = piece->transform().inverse_transform_point(point);
        const ho::vec3 margin(tail_clearance);
        if (glm::all(glm::greaterThanEqual(local, b.min - margin)) &&
            glm::all(glm::lessThanEqual(local, b.max + margin)))
            return true;
    }
    return false;
}

// Pulled in close behind the squirrel, the camera would be in the tail's fur, and the picture all
// fur. It steps aside out of the tail, to the side it is on already (a tail is narrow from side to
// side, so that is the shortest way out and looks over the squirrel's shoulder), or to the other
// side, or up over the tail, whichever is nearest clear of the tail with the squirrel still in sight.
// Grass and ferns have no colliders: over the land (where they grow) the camera keeps above their
// tops, or the picture would be blades of grass. Other ground (a log, a rock, a branch) grows none.
ho::vec3 CameraAbstract::clear_of_tail_and_grass(const ho::Object& observed, ho::vec3 at, ho::LayerMask layers) {
    const ho::Transform& frame = observed.transform();
    // Found once: the way out below asks of them at each place it tries.
    std::vector<const ho::MeshRenderer*> tail;
    tail_pieces(observed, tail);
    if (in_tail(tail, at)) {
        const float side = glm::dot(at - frame.position(), frame.right()) < 0.0f ? -1.0f : 1.0f;
        const auto step_out = [&]() -> std::optional<ho::vec3> {
            for (float step : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f})
                for (const ho::vec3& way : {frame.right() * side, -frame.right() * side, frame.up()}) {
                    const ho::vec3 to = at + way * step;
                    if (!in_tail(tail, to) && in_sight(frame.position(), to, layers)) return to;
                }
            return std::nullopt;
        };
        at = step_out().value_or(at);
    }
    const auto below = world().service<ho::PhysicsWorld>().raycast(at, ho::vec3_down, ground_cover_height, layers,
                                                                   ho::QueryTriggers::ignore);
    if (below && dynamic_cast<const ho::HeightfieldCollider*>(below->collider)) {
        const ho::vec3 lifted = at + ho::vec3_up * (ground_cover_height - below->distance);
        if (in_sight(frame.position(), lifted, layers)) at = lifted;
    }
    return at;
}

// The camera eases toward its target's bearing, which looks at the squirrel from the target's
// place; one that has been put elsewhere would for a moment look far past it.
void CameraAbstract::face_observed(const ho::Object& observed, const ho::Object& target) {
    const ho::vec3 to_observed = observed.transform().position() - transform().position();
    const float distance = glm::length(to_observed);
    if (distance < 1e-3f || glm::dot(transform().forward(), to_observed / distance) >= std::cos(glm::radians(45.0f)))
        return;
    transform().set_rotation(ho::look_rotation(to_observed, target.transform().up()));
}

void CameraAbstract::clear_near_plane(ho::PhysicsWorld& physics, ho::LayerMask layers) {
    const ho::Camera* camera = cam.get();
    if (!camera) return;
    // The widest phone screens, so the corners are clear on any of them.
    constexpr float widest_aspect = 2.2f;
    ho::Transform& t = transform();
    const float half_height = camera->near_clip * std::tan(glm::radians(camera->field_of_view) * 0.5f);
    const float half_width = half_height * widest_aspect;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) {
            const ho::vec3 corner = t.forward() * camera->near_clip + t.right() * (x * half_width) + t.up() * (y * half_height);
            const float reach = glm::length(corner) * 1.5f;
            auto hit = physics.raycast(t.position(), corner / glm::length(corner), reach, layers, ho::QueryTriggers::ignore);
            if (hit) t.set_position(t.position() + hit->normal * (reach - hit->distance));
        }
}

ho::vec3 CameraAbstract::getCamTargetPosition() const {
    const ho::Object* target = camTarget.get();
    return target ? target->transform().position() : ho::vec3(0.0f);
}

ho::quat CameraAbstract::getCamTargetRotation() const {
    const ho::Object* target = camTarget.get();
    return target ? target->transform().rotation() : ho::quat_identity();
}

void CameraAbstract::setTargetPosition(const ho::vec3& position) {
    if (ho::Object* target = camTarget.get()) target->transform().set_position(position);
}

void CameraAbstract::setTargetRotation(const ho::quat& rotation) {
    if (ho::Object* target = camTarget.get()) target->transform().set_rotation(rotation);
}

void SmoothCamera::awake() {
    if (!create_target()) return;
    ho::Object* observed = observedObject.get();
    lastObservedObjectNormal = observed->transform().up();
    camTarget->set_parent(observed, true);
}

void SmoothCamera::update() {
    frame_step();
    if (rollDamp == 0.0f) return;
    ho::Object* observed = observedObject.get();
    ho::Object* target = camTarget.get();
    if (!observed || !target) return;
    const ho::vec3 a = lastObservedObjectNormal;
    const ho::vec3 b = observed->transform().up();
    const float s = signed_angle_or_zero(a, b, target->transform().right());
    RotateCameraVertical(-s * rollDamp, true);
    lastObservedObjectNormal = b;
}

ho::vec3 SmoothCamera::getHorizontalRotationAxis() const {
    const ho::Object* observed = observedObject.get();
    return observed ? observed->transform().up() : ho::vec3_up;
}

ho::vec3 SmoothCamera::getVerticalRotationAxis() const {
    const ho::Object* target = camTarget.get();
    return target ? target->transform().right() : ho::vec3_right;
}

void register_smooth_camera(ho::Registry& registry) {
    registry.add<SmoothCamera>("SmoothCamera")
        .field("showDebug", &SmoothCamera::showDebug)
        .field("observedObject", &SmoothCamera::observedObject)
        .field("translationSpeed", &SmoothCamera::translationSpeed)
        .field("rotationSpeed", &SmoothCamera::rotationSpeed)
        .field("XSensitivity", &SmoothCamera::XSensitivity)
        .field("YSensitivity", &SmoothCamera::YSensitivity)
        .field("positionInterpolationType", &SmoothCamera::positionInterpolationType)
        .field("camUpperAngleMargin", &SmoothCamera::camUpperAngleMargin)
        .field("camLowerAngleMargin", &SmoothCamera::camLowerAngleMargin)
        .field("enableClipZoom", &SmoothCamera::enableClipZoom)
        .field("clipZoomLayer", &SmoothCamera::clipZoomLayer)
        .field("clipZoomPaddingFactor", &SmoothCamera::clipZoomPaddingFactor)
        .field("clipZoomMinDistanceFactor", &SmoothCamera::clipZoomMinDistanceFactor)
        .field("enableObstructionHiding", &SmoothCamera::enableObstructionHiding)
        .field("obstructionHidingLayer", &SmoothCamera::obstructionHidingLayer)
        .field("rayRadiusObstructionHiding", &SmoothCamera::rayRadiusObstructionHiding)
        .field("rollDamp", &SmoothCamera::rollDamp);
}

}  // namespace game
