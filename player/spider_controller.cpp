/*
 * Builds a move direction from the input axes and the camera's view, flattened onto the plane
 * across the spider's own up, and hands it to the spider to walk or run and then to turn. The
 * ground check is set apart from this, once a frame, from the Space key. Beside it, one component
 * swaps player and automatic control on Tab, relying on its start to leave one of each pair
 * enabled, and another reloads the active scene.
 */
#include "player/spider_controller.h"

#include "platform/core/world.h"
#include "platform/input/input.h"

#include <cmath>

namespace game {
namespace {

constexpr const char* who = "SpiderController";
constexpr float smallest_float = std::numeric_limits<float>::denorm_min();


// An up of zero length defines no plane, so the vector passes through unchanged; the threshold is
// the smallest positive float, so only a squared length of exactly zero takes that way.
ho::vec3 flatten(const ho::vec3& v, const ho::vec3& up) {
    return glm::dot(up, up) < smallest_float ? v : ho::project_on_plane(v, up);
}

// Both of a pair enabled: the second gives way; neither: the first takes over.
void settle_pair(ho::Component* first, ho::Component* second) {
    if (!first || !second) return;
    if (first->enabled() && second->enabled())
        second->set_enabled(false);
    else if (!first->enabled() && !second->enabled())
        first->set_enabled(true);
}

// Flipping both halves of a settled pair keeps exactly one enabled; a missing half is skipped and
// the other flips alone.
void invert(ho::Component* c) {
    if (c) c->set_enabled(!c->enabled());
}

}  // namespace

ho::vec3 SpiderController::getInput() const {
    const Spider* body = spider.get();
    const wiring::SmoothCamera* cam = smoothCam.get();
    if (!body || !cam) return ho::vec3(0.0f);
    const ho::vec3 u = body->transform().up();
    const ho::vec3 r = body->transform().right();
    const ho::quat view = cam->getCamTargetRotation();
    // Looking straight along the body's up flattens this to nothing, so the vertical axis then
    // adds no movement.
    const ho::vec3 forward = ho::unit_or_zero(flatten(view * ho::vec3_forward, u));
    const ho::vec3 right = ho::unit_or_zero(flatten(view * ho::vec3_right, u));

    const auto& input = world().service<ho::Input>();
    ho::vec3 direction = forward * input.play_axis("Vertical") + right * input.play_axis("Horizontal");

    // Leans the input into the surface the body is settling onto.
    const ho::vec3 normal = body->grdInfo.groundNormal;
    float tilt = 0.0f;
    // A ground normal of zero length has no angle to measure, so the tilt stays 0 and the
    // direction is not turned.
    if (glm::length(u) * glm::length(normal) >= 1e-15f) {
        tilt = ho::angle_between(u, normal);
        // The angle itself has no sign; the cross product gives it one. With up +y and right +x, a
        // normal leaning to +z turns positively about right, one leaning to -z negatively.
        if (glm::dot(glm::cross(u, normal), r) < 0.0f) tilt = -tilt;
    }
    direction = ho::angle_axis(tilt, r) * direction;
    // Only longer input is shortened: both axes at 1 give about 1.41 and become 1, while a
    // half-pressed 0.5 keeps its slower pace.
    if (glm::length(direction) > 1.0f) direction = glm::normalize(direction);
    return direction;
}

void SpiderController::fixed_update() {
    Spider* body = require_ref(spider, who, "spider");
    wiring::SmoothCamera* cam = require_ref(smoothCam, who, "smoothCam");
    if (!body || !cam) return;
    const ho::vec3 direction = getInput();
    if (world().service<ho::Input>().play_key(ho::KeyCode::LeftShift))
        body->run(direction);
    else
        body->walk(direction);

    // The camera target must be read before the turn and put back after it, or the view, and with
    // it the next step's input, could follow the body round.
    const ho::quat saved_rotation = cam->getCamTargetRotation();
    const ho::vec3 saved_position = cam->getCamTargetPosition();
    body->turn(direction);
    cam->setTargetRotation(saved_rotation);
    cam->setTargetPosition(saved_position);
}

void SpiderController::update() {
    Spider* body = require_ref(spider, who, "spider");
    if (!body) return;
    body->groundCheckOn = !world().service<ho::Input>().play_key(ho::KeyCode::Space);
}

void SpiderModeSwitch::start() {
    settle_pair(controllerCam.get(), npcCam.get());
    settle_pair(spiderController.get(), spiderNPC.get());
}

void SpiderModeSwitch::update() {
    if (!world().service<ho::Input>().play_key_down(ho::KeyCode::Tab)) return;
    invert(spiderController.get());
    invert(spiderNPC.get());
    invert(controllerCam.get());
    invert(npcCam.get());
}

void GeneralSettings::awake() { world().service<ho::Input>().set_cursor_locked(true); }

void GeneralSettings::update() {
    if (!world().service<ho::Input>().play_key_down(ho::KeyCode::Escape)) return;
    const ho::Scene* scene = world().active_scene();
    // A scene with a negative build index cannot be loaded by number, so its name is used; with no
    // active scene nothing happens.
    if (scene && scene->build_index() >= 0)
        world().load_scene(scene->build_index());
    else if (scene)
        world().load_scene(scene->name());
}

void register_spider_controller(ho::Registry& registry) {
    registry.add<SpiderController>("SpiderController")
        .field("spider", &SpiderController::spider)
        .field("smoothCam", &SpiderController::smoothCam);
    registry.add<SpiderModeSwitch>("SpiderModeSwitch")
        .field("spiderController", &SpiderModeSwitch::spiderController)
        .field("spiderNPC", &SpiderModeSwitch::spiderNPC)
        .field("controllerCam", &SpiderModeSwitch::controllerCam)
        .field("npcCam", &SpiderModeSwitch::npcCam);
    registry.add<GeneralSettings>("GeneralSettings");
}

}  // namespace game
