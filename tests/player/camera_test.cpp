/*
 * Runs `game::SmoothCamera` in a small world built in code and checks where it ends up after a
 * known number of frames. Two things are followed: the camera's target, a child of the squirrel
 * that orbiting and clip zoom move directly, and the camera itself, which in open space eases
 * toward that target. Each camera is built inactive, given its settings and only then switched on,
 * because waking makes the target, checks the margins and measures the greatest distance. After
 * that a test moves the squirrel, the scenery or the mouse axes, runs frames and compares
 * positions, angles, shadow modes and log counts. The expected numbers assume frames of 1/60 s.
 */
#include "platform/content/scene_loader.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/render/render_components.h"
#include "player/camera_abstract.h"
#include "player_fixture.h"
#include "woodland/squirrel_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Compared with the text the camera logs, so a change of wording there has to be made here as
// well.
constexpr const char* margins_error = "Upper Angle has to be smaller than Lower Angle";

::testing::AssertionResult near(const ho::vec3& actual, const ho::vec3& expected, float tolerance = 1e-4f) {
    // Measures the straight distance between the points, so the tolerance is a radius in metres
    // and not a limit for each axis.
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The squirrel at the origin and the camera 2 behind and 2 above it, looking at it: 45 degrees from
// the squirrel's up axis, inside the default margins of 30 and 60.
class FollowCamera : public ::testing::Test {
protected:
    // The length of (0, 2, -2), which is 2 times the square root of 2: how far the camera starts
    // from the squirrel.
    static constexpr float distance = 2.8284271f;

    // Leaves the camera inactive, so a test can still change settings that are read on waking; the
    // test then calls `wake()`.
    void SetUp() override {
        test::register_everything();
        ho::register_render_components(ho::Registry::global());
        input = &world.service<ho::Input>();
        world.service<ho::PhysicsWorld>();
        squirrel = world.create_object("Squirrel");
        // Layer 9 is in neither of the masks set below, so the squirrel doesn't count as an
        // obstacle to its own camera.
        squirrel->set_layer(9);
        rig = world.create_object("Camera Rig");
        // Raised by half a metre so that world and local positions differ: a camera at world
        // height 2 is only 1.5 above its rig, and a mix-up on leaving the rig would show.
        rig->transform().set_position({0.0f, 0.5f, 0.0f});
        camera_object = world.create_object("Main Camera", rig);
        camera_object->set_active(false);
        camera_object->transform().set_position({0.0f, 2.0f, -2.0f});
        // From (0, 2, -2) the direction (0, -1, 1) leads straight to the origin, where the
        // squirrel is.
        camera_object->transform().set_rotation(ho::look_rotation({0.0f, -1.0f, 1.0f}));
        cam = camera_object->add_component<ho::Camera>();
        smooth = camera_object->add_component<game::SmoothCamera>();
        smooth->observedObject.reset(squirrel);
        smooth->translationSpeed = 6.0f;
        smooth->rotationSpeed = 6.0f;
        smooth->XSensitivity = 1.0f;
        smooth->YSensitivity = 1.0f;
        // Both layer settings are bit masks. A box on layer 0 stops the clip zoom and can be
        // hidden, while one on layer 3 can only be hidden.
        smooth->clipZoomLayer = static_cast<int>(ho::layer_bit(0));
        smooth->obstructionHidingLayer = static_cast<int>(ho::layer_bit(0) | ho::layer_bit(3));
    }

    // Switching the object on is what starts the camera. Margins and speeds belong before this
    // call, since the margins are checked and the distance measured here.
    void wake() { camera_object->set_active(true); }
    ho::vec3 camera_position() const { return camera_object->transform().position(); }
    ho::Object* target() const { return smooth->getCameraTarget(); }
    // Degrees between the squirrel's up axis and the way from the squirrel to `point`.
    float from_up(const ho::vec3& point) const {
        // Uses the squirrel's own up and not the world's, so the angle stays meaningful on a trunk
        // or a tilted squirrel. The starting point (0, 2, -2) gives 45.
        return ho::angle_between(squirrel->transform().up(), point - squirrel->transform().position());
    }
    // With the fixture's sensitivity of 1 the values act as degrees in a frame: a `y` of -5 takes
    // the target from 45 to 40 degrees from up.
    void drag(float x, float y) {
        input->set_axis(ho::InputSource::script, "Mouse X", x);
        input->set_axis(ho::InputSource::script, "Mouse Y", y);
    }
    // Makes a solid box centred on `at`. The default layer 0 makes it block the clip zoom as well,
    // so scenery that should only be hidden has to be given another layer.
    ho::Object* box(const char* name, const ho::vec3& at, const ho::vec3& size, int layer = 0) {
        ho::Object* o = world.create_object(name);
        o->set_layer(layer);
        o->transform().set_position(at);
        o->add_component<ho::BoxCollider>()->set_size(size);
        return o;
    }

    // The world makes the objects and components; the pointers below only refer to them and are
    // set in `SetUp()`.
    ho::World world;
    ho::Input* input = nullptr;
    ho::Object* squirrel = nullptr;
    ho::Object* rig = nullptr;
    ho::Object* camera_object = nullptr;
    ho::Camera* cam = nullptr;
    game::SmoothCamera* smooth = nullptr;
};

// Covers what waking sets up: the target's name, parent and pose, the camera's release from its
// rig, and the distance that later limits the zoom.
TEST_F(FollowCamera, TheTargetIsMadeAtTheCameraAndRidesOnTheSquirrel) {
    // Created before waking so that errors logged during the start are counted too.
    ho::LogCapture log;
    wake();
    ASSERT_NE(target(), nullptr);
    EXPECT_EQ(target()->name(), "Main Camera Target");
    EXPECT_EQ(target()->parent(), squirrel);
    EXPECT_TRUE(near(target()->transform().position(), {0.0f, 2.0f, -2.0f}));
    EXPECT_LT(ho::angle_between(target()->transform().rotation(), camera_object->transform().rotation()), 0.01f);
    EXPECT_EQ(camera_object->parent(), nullptr) << "the camera leaves its rig";
    EXPECT_TRUE(near(camera_position(), {0.0f, 2.0f, -2.0f})) << "where it was in the world";
    EXPECT_NEAR(smooth->maxCameraDistance, distance, 1e-4f);
    EXPECT_EQ(smooth->getCamera(), cam);
    EXPECT_EQ(smooth->getObservedObject(), squirrel);
    EXPECT_NEAR(smooth->hideRayCamToPlayer.getRadius(), 0.1f, 1e-6f) << "10 hundredths of the camera's height scale";
    EXPECT_EQ(log.errors(), 0u);

    // No frame is run after this move. The target goes from (0, 2, -2) to (3, 2, -1) purely
    // because it is the squirrel's child.
    squirrel->transform().set_position({3.0f, 0.0f, 1.0f});
    EXPECT_TRUE(near(smooth->getCamTargetPosition(), {3.0f, 2.0f, -1.0f}));
    smooth->setTargetPosition({1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(near(target()->transform().position(), {1.0f, 1.0f, 1.0f}));
    smooth->setTargetRotation(ho::euler(0.0f, 30.0f, 0.0f));
    EXPECT_LT(ho::angle_between(smooth->getCamTargetRotation(), ho::euler(0.0f, 30.0f, 0.0f)), 0.01f);
}

// Margins are checked when the camera wakes. A pair that isn't strictly upper below lower is
// logged once and replaced by 45 and 90, and a valid pair is left alone.
TEST_F(FollowCamera, MarginsInTheWrongOrderAreReportedAndReplaced) {
    struct Case {
        float upper, lower;
        bool reported;
        float used_upper, used_lower;
    };
    // The equal pair 40 and 40 pins down the border: equal margins leave no room to orbit and
    // count as wrong.
    const Case cases[] = {{60.0f, 30.0f, true, 45.0f, 90.0f},
                          {40.0f, 40.0f, true, 45.0f, 90.0f},
                          {30.0f, 60.0f, false, 30.0f, 60.0f},
                          {10.0f, 80.0f, false, 10.0f, 80.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.upper) + " / " + std::to_string(c.lower));
        ho::Object* o = world.create_object("Another Camera");
        // Adding the component to an inactive object holds back the check until the case's margins
        // are in place.
        o->set_active(false);
        o->transform().set_position({0.0f, 2.0f, -2.0f});
        auto* other = o->add_component<game::SmoothCamera>();
        other->observedObject.reset(squirrel);
        other->camUpperAngleMargin = c.upper;
        other->camLowerAngleMargin = c.lower;
        // A new capture for each case, opened just before waking, so that the counts belong to
        // this camera alone.
        ho::LogCapture log;
        o->set_active(true);
        EXPECT_EQ(log.count(margins_error), c.reported ? 1u : 0u);
        EXPECT_EQ(log.errors(), c.reported ? 1u : 0u);
        EXPECT_EQ(other->camUpperAngleMargin, c.used_upper);
        EXPECT_EQ(other->camLowerAngleMargin, c.used_lower);
    }
    // A camera made outside a world shows the plain defaults, which have to be a valid pair
    // themselves.
    EXPECT_EQ(game::SmoothCamera().camUpperAngleMargin, 30.0f);
    EXPECT_EQ(game::SmoothCamera().camLowerAngleMargin, 60.0f);
}

// Shows that the replacement is really used for clamping and not just stored: with 45..90 in
// force, a drag of 80 from 45 would reach 125 and stops at 90.
TEST_F(FollowCamera, TheReplacedMarginsHoldTheOrbit) {
    smooth->camUpperAngleMargin = 60.0f;
    smooth->camLowerAngleMargin = 30.0f;
    wake();
    world.run_frames(1);
    EXPECT_NEAR(from_up(target()->transform().position()), 45.0f, 0.01f) << "45 is allowed by 45..90";
    drag(0.0f, 80.0f);
    world.run_frames(1);
    EXPECT_NEAR(from_up(target()->transform().position()), 90.0f, 0.01f);
}

// ---- orbiting ----

TEST_F(FollowCamera, DraggingOrbitsWithinTheMargins) {
    // `mouse_y` is the drag in degrees and `from_up` the angle expected after it, with each case
    // starting at 45 under margins of 30 and 60.
    struct Case {
        const char* name;
        float mouse_y;
        float from_up;
    };
    // Dragging down (negative "Mouse Y") raises the camera toward the squirrel's up axis.
    const Case cases[] = {{"a little up", -5.0f, 40.0f},
                          {"past the upper margin", -100.0f, 30.0f},
                          {"a little down", 10.0f, 55.0f},
                          {"past the lower margin", 100.0f, 60.0f},
                          {"a whole turn and a bit, wrapped", 370.0f, 55.0f},
                          {"nearly a whole turn, wrapped", 350.0f, 35.0f},
                          {"half a turn reads as half a turn up", 180.0f, 30.0f}};
    wake();
    world.run_frames(1);
    // The result is 45 plus the drag, wrapped to half a turn either way and then clamped to
    // 30..60. So 370 becomes 10 and gives 55, 350 becomes -10 and gives 35, and 180 is taken as
    // -180, which clamps to 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ho::vec3 start = {0.0f, 2.0f, -2.0f};
        // Target and camera both go back to the start, otherwise each drag would add to the one
        // before and the camera would still be easing from its last place.
        smooth->setTargetPosition(start);
        smooth->setTargetRotation(ho::look_rotation(-start));
        camera_object->transform().set_position(start);
        drag(0.0f, c.mouse_y);
        world.run_frames(1);
        const ho::vec3 t = target()->transform().position();
        EXPECT_NEAR(from_up(t), c.from_up, 0.01f);
        // Orbiting has to turn the target about the squirrel without changing its distance, and an
        // up or down drag has to leave it in the plane x = 0.
        EXPECT_NEAR(glm::length(t), distance, 1e-4f);
        EXPECT_NEAR(t.x, 0.0f, 1e-4f);
        EXPECT_NEAR(from_up(camera_position()), c.from_up, 0.01f) << "the camera orbits with its target";
        EXPECT_LT(ho::angle_between(target()->transform().forward(), -t), 0.05f) << "and still faces the squirrel";
    }

    // Held at the margin, further drags change nothing.
    drag(0.0f, -100.0f);
    // The first frame brings the target to the margin. The three that follow would show any
    // creeping or jitter from clamping again and again.
    world.run_frames(1);
    const ho::vec3 at_margin = target()->transform().position();
    world.run_frames(3);
    EXPECT_TRUE(near(target()->transform().position(), at_margin, 1e-5f));
    EXPECT_NEAR(from_up(at_margin), 30.0f, 0.01f);
}

// A sideways drag of 90 is a quarter turn about the squirrel's up, from (0, 2, -2) to (-2, 2, 0).
// Height and distance stay, and the camera gets there in the same frame as its target, not by
// easing.
TEST_F(FollowCamera, SidewaysDragsTurnAboutTheSquirrelsUp) {
    wake();
    world.run_frames(1);
    drag(90.0f, 0.0f);
    world.run_frames(1);
    EXPECT_TRUE(near(target()->transform().position(), {-2.0f, 2.0f, 0.0f}));
    EXPECT_TRUE(near(camera_position(), {-2.0f, 2.0f, 0.0f}));
    EXPECT_TRUE(near(target()->transform().forward(), glm::normalize(ho::vec3(2.0f, -2.0f, 0.0f)), 1e-3f));
}

// ---- scenery ----

struct WallCase {
    // Also the suffix of the test's name, so it may hold only letters, digits and underscores, and
    // has to differ between cases.
    const char* name;
    float face;   // distance of the wall's face from the squirrel, along the way to the camera
    float ends;   // where the target ends up, along that way
    // Where the camera does: with the target, unless the nearest allowed distance would put it
    // behind the wall's face, when it stops in front of the face, lifted over the squirrel if
    // that is inside it.
    ho::vec3 camera_at;
};

// Joins the camera fixture with a test parameter, so each wall gets a freshly built world.
class FollowCameraWalls : public FollowCamera, public ::testing::WithParamInterface<WallCase> {};

// Checks both directions of the clip zoom: inward the camera jumps with its target so that it
// doesn't spend frames behind the wall, outward it eases.
TEST_P(FollowCameraWalls, AWallBetweenPullsTheCameraInFrontOfItAtOnce) {
    const WallCase& c = GetParam();
    camera_object->transform().set_position({0.0f, 0.0f, -2.0f});  // level with the squirrel
    // Level with the squirrel is 90 degrees from its up, outside the default lower margin of 60.
    // Without this the orbit would lift the target and spoil the numbers along z.
    smooth->camLowerAngleMargin = 100.0f;
    cam->near_clip = 0.02f;  // as the level's: the near plane itself keeps the camera off the wall
    smooth->translationSpeed = 1.0f;  // easing alone would take seconds
    smooth->rotationSpeed = 1.0f;
    // The camera's starting distance on its new place, and so the length that the padding and the
    // nearest distance are shares of.
    const float max = 2.0f;
    // The box is 0.1 thick and centred 0.05 beyond `face`, which puts its near side exactly at
    // `face`.
    ho::Object* wall = box("Wall", {0.0f, 0.0f, -c.face - 0.05f}, {6.0f, 6.0f, 0.1f});
    wake();
    // A single frame. Easing at speed 1 would cover only a sixtieth of the way, so reaching the
    // expected place now proves the jump.
    world.run_frames(1);
    const ho::vec3 expected = {0.0f, 0.0f, -c.ends};
    EXPECT_NEAR(smooth->maxCameraDistance, max, 1e-5f);
    EXPECT_TRUE(near(camera_position(), c.camera_at, 1e-3f));
    // Applies only to the case lifted over the squirrel. A dot product of 0.7 allows the view to
    // be about 45 degrees off.
    if (c.camera_at.y > 0.0f) {
        EXPECT_GE(glm::dot(camera_object->transform().forward(), ho::unit_or_zero(-c.camera_at)), 0.7f)
            << "off its target the camera still looks toward the squirrel";
    }
    EXPECT_TRUE(near(target()->transform().position(), expected, 1e-3f));
    // The hit that shortened the distance stays readable after the frame.
    EXPECT_EQ(smooth->hitInfo.object, wall);

    // Once the wall is gone the target goes back out at once; the camera follows it at its own pace.
    wall->transform().set_position({50.0f, 0.0f, 0.0f});
    world.run_frames(1);
    EXPECT_TRUE(near(target()->transform().position(), {0.0f, 0.0f, -max}, 1e-3f));
    // At speed 1 one frame covers 1/60 of what is left. In the far case the camera goes from 1.4
    // to 1.41 out while its target is already back at 2.
    const ho::vec3 eased = c.camera_at + (ho::vec3(0.0f, 0.0f, -max) - c.camera_at) / 60.0f;
    EXPECT_TRUE(near(camera_position(), eased, 1e-3f));
}

// With a distance of 2 the gap is 0.05 * 2 = 0.1 and the nearest allowed distance 0.2 * 2 = 0.4. A
// face at 0.05 gives -0.05 and one at 0.45 gives 0.35, both raised to 0.4; a face at 1.5 leaves
// 1.4.
INSTANTIATE_TEST_SUITE_P(FollowCamera, FollowCameraWalls,
                         ::testing::Values(
                             // so close that the gap puts the target behind the squirrel: nearest
                             // allowed, which is in the wall; the camera goes over the squirrel
                             WallCase{"RightBehind", 0.05f, 0.2f * 2.0f, {0.0f, 1.05f, 0.0f}},
                             // in front of the squirrel but nearer than allowed
                             WallCase{"Close", 0.45f, 0.2f * 2.0f, {0.0f, 0.0f, -0.2f * 2.0f}},
                             // far enough: the gap in front of the face
                             WallCase{"Far", 1.5f, 1.5f - 0.05f * 2.0f, {0.0f, 0.0f, -(1.5f - 0.05f * 2.0f)}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- where the camera itself keeps out of ----

// A share of the picture, on a grid of rays through it, that meets `what` within `reach`.
float share_of_picture(ho::World& world, const ho::Camera& camera, const ho::Object& what, float reach) {
    auto& physics = world.service<ho::PhysicsWorld>();
    const ho::Transform& eye = camera.transform();
    // Half the picture's height on a plane one unit ahead of the eye. The width follows from the
    // 16:9 shape that `sees()` uses too.
    const float half_height = std::tan(glm::radians(camera.field_of_view) * 0.5f);
    const float half_width = half_height * 16.0f / 9.0f;
    int hits = 0, rays = 0;
    // Casts 16 by 9 rays, 144 in all, so one ray stands for about 0.7 percent of the picture.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 9; ++j) {
            // Takes the middle of each cell in a range of -1 to 1: `x` runs from -0.9375 to
            // 0.9375, so no ray lies on the picture's edge.
            const float x = (static_cast<float>(i) + 0.5f) / 8.0f - 1.0f,
                        y = (static_cast<float>(j) + 0.5f) / 4.5f - 1.0f;
            // Normalised so that `reach` is a distance from the eye in every direction, also
            // toward the corners.
            const ho::vec3 ray =
                glm::normalize(eye.forward() + eye.right() * (x * half_width) + eye.up() * (y * half_height));
            const auto hit = physics.raycast(eye.position(), ray, reach, ho::all_layers, ho::QueryTriggers::ignore);
            // The ray reports one hit, so `what` counts only where nothing else stands in front of
            // it.
            hits += hit && hit->object == &what;
            ++rays;
        }
    return static_cast<float>(hits) / static_cast<float>(rays);
}

// Whether the squirrel is in the picture and nothing solid stands between.
::testing::AssertionResult sees(ho::World& world, const ho::Camera& camera, const ho::vec3& squirrel) {
    // The result has x and y as shares of the picture from 0 to 1 and z as the depth ahead. A
    // point behind the eye can still have a plausible x and y, so the depth is tested as well.
    const ho::vec3 v = camera.world_to_viewport(squirrel, 16.0f / 9.0f);
    // The outer 5 percent on each side count as out of the picture, so a squirrel just at the edge
    // fails.
    if (v.z <= camera.near_clip || v.x < 0.05f || v.x > 0.95f || v.y < 0.05f || v.y > 0.95f)
        return ::testing::AssertionFailure() << "the squirrel is at " << v.x << ", " << v.y << " on screen";
    const ho::vec3 from = camera.transform().position();
    // Used as a divisor below, so the camera must not be exactly at the squirrel's position.
    const float distance = glm::length(squirrel - from);
    // Looks only at layer 0, the solid scenery. The ray ends at the squirrel, so things beyond it
    // don't count.
    if (auto hit = world.service<ho::PhysicsWorld>().raycast(from, (squirrel - from) / distance, distance,
                                                             ho::layer_bit(0), ho::QueryTriggers::ignore))
        return ::testing::AssertionFailure() << hit->object->name() << " hides the squirrel";
    return ::testing::AssertionSuccess();
}

// Up a trunk the orbit keeps the target 50 to 85 degrees from the bark's outward normal, as the
// levels' camera has it: from nearly along the bark, the trunk filled the picture.
TEST_F(FollowCamera, OnATrunkTheCameraStandsOffTheBark) {
    // Each case places a squirrel on the bark with its up pointing out of the trunk, starts a
    // camera of its own there, and judges the picture after the motion has settled.
    struct Case {
        const char* name;
        float heading;  // degrees round the bark's normal from straight up the trunk
        float from_up;  // the target's angle from the squirrel's up when it set out
        bool left_behind = false;  // the camera on the trunk's far side, as when the squirrel runs round
    };
    // The headings go round the bark because world up is only sometimes behind or ahead of the
    // squirrel here. The angles lie within the margins of 50..85, with "slanting up" right on the
    // upper number.
    const Case cases[] = {{"climbing up, camera low along the bark", 0.0f, 80.0f},
                          {"climbing up, camera a little out", 0.0f, 60.0f},
                          {"head first down", 180.0f, 80.0f},
                          {"across the bark to the left", 90.0f, 80.0f},
                          {"across to the right", -90.0f, 80.0f},
                          {"slanting up", 40.0f, 85.0f},
                          {"slanting down", 140.0f, 70.0f},
                          {"climbing up, camera behind the trunk", 0.0f, 70.0f, true},
                          {"across, camera behind the trunk", 90.0f, 70.0f, true}};
    const float radius = 1.0f;  // an old oak
    ho::Object* trunk = world.create_object("Trunk");
    trunk->transform().set_position({0.0f, 6.0f, 0.0f});
    auto* capsule = trunk->add_component<ho::CapsuleCollider>();
    capsule->set_radius(radius);
    capsule->set_height(14.0f);
    box("Ground", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
    smooth->camUpperAngleMargin = 50.0f;
    smooth->camLowerAngleMargin = 85.0f;
    smooth->translationSpeed = 8.0f;
    cam->near_clip = 0.02f;
    // A diagonal normal, so that a result can't come out right by lying along a world axis.
    const ho::vec3 normal = glm::normalize(ho::vec3(1.0f, 0.0f, -1.0f));
    // Three metres up and 0.25 off the bark, which is 1.25 from the trunk's axis.
    const ho::vec3 squirrel_at = ho::vec3(0.0f, 3.0f, 0.0f) + normal * (radius + 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turning world up about the normal keeps the direction in the bark's surface: 0 climbs,
        // 180 heads down and 90 goes across.
        const ho::vec3 forward = ho::angle_axis(c.heading, normal) * ho::vec3_up;
        squirrel->transform().set_position(squirrel_at);
        squirrel->transform().set_rotation(ho::look_rotation(forward, normal));
        // Behind the squirrel, c.from_up from its up, 2.5 m out.
        const ho::vec3 behind =
            glm::normalize(-forward * std::sin(glm::radians(c.from_up)) + normal * std::cos(glm::radians(c.from_up)));
        // A new camera for each case, because the target and the greatest distance, here 2.5, come
        // from where the camera stands when it wakes.
        ho::Object* o = world.create_object(std::string("Camera ") + c.name);
        o->set_active(false);
        o->transform().set_position(squirrel_at + behind * 2.5f);
        o->transform().set_rotation(ho::look_rotation(-behind, normal));
        auto* eye = o->add_component<ho::Camera>();
        eye->near_clip = 0.02f;
        auto* follow = o->add_component<game::SmoothCamera>();
        follow->observedObject.reset(squirrel);
        follow->camUpperAngleMargin = 50.0f;
        follow->camLowerAngleMargin = 85.0f;
        follow->translationSpeed = 8.0f;
        follow->clipZoomLayer = static_cast<int>(ho::layer_bit(0));
        follow->obstructionHidingLayer = static_cast<int>(ho::layer_bit(3));
        camera_object->set_active(false);
        o->set_active(true);
        // One frame runs first so that the target is made at the proper place. Then only the
        // camera is moved, 2.5 from the trunk's axis on the far side, with the whole trunk between
        // it and the squirrel.
        if (c.left_behind) {
            world.run_frames(1);
            const ho::vec3 far_side = ho::vec3(0.0f, 3.0f, 0.0f) - normal * (radius + 1.5f);
            o->transform().set_position(far_side);
            o->transform().set_rotation(ho::look_rotation(squirrel_at - far_side));
        }
        // One and a half seconds, enough at speed 8 for the easing to settle before the picture is
        // judged.
        world.run_frames(90);
        const ho::vec3 at = o->transform().position();
        // Bark behind the squirrel is its backdrop; bark nearer than the squirrel is the wood the
        // camera looks along (it was an eighth to two fifths of the picture).
        EXPECT_LT(share_of_picture(world, *eye, *trunk, glm::length(at - squirrel_at)), 0.125f)
            << "of the picture is bark before the squirrel";
        // Little bark in the picture isn't enough by itself: a camera turned away would pass that
        // check too.
        EXPECT_TRUE(sees(world, *eye, squirrel_at));
        EXPECT_GT(glm::length(at - squirrel_at), 2.0f) << "as far out as the target";
        EXPECT_EQ(follow->framing(), game::CameraAbstract::Framing::climb);
        // Switched off so that it stops following when the next case moves the squirrel.
        o->set_active(false);
    }
}

// Grass and ferns have no colliders; over the land the camera keeps above their tops, wherever its
// target is.
TEST_F(FollowCamera, TheCameraKeepsAboveTheGrass) {
    // `target_height` is measured from the land at y = 0 also in the log case, where the log's top
    // is at 0.2 and the target only 0.05 above it.
    struct Case {
        const char* name;
        float target_height;  // over the ground
        bool on_a_log;        // the ground under the target is a log, where no grass grows
        bool lifted;
    };
    const Case cases[] = {{"target in the grass's roots", 0.05f, false, true},
                          {"in its middle", 0.2f, false, true},
                          {"just under the tops", 0.32f, false, true},
                          {"over the tops", 0.5f, false, false},
                          {"low over a log", 0.25f, true, false}};  // its top 0.2 over the land
    ho::Object* land = world.create_object("Land");
    // The field starts at its object's corner, so moving it by -10 centres the 20 by 20 metres on
    // the origin. Four equal heights make it flat.
    land->transform().set_position({-10.0f, 0.0f, -10.0f});
    auto* field = land->add_component<ho::HeightfieldCollider>();
    field->set_heights({0.0f, 0.0f, 0.0f, 0.0f}, 2);
    field->set_size({20.0f, 1.0f, 20.0f});
    ho::Object* log = box("Log", {50.0f, -0.5f, -2.6f}, {1.0f, 1.0f, 1.0f});
    // The lowest target, 0.2 below the squirrel at a distance of 2.83, is about 94 degrees from
    // up. A smaller margin would lift it and hide what the test looks for.
    smooth->camLowerAngleMargin = 95.0f;  // lets the target down to the ground
    cam->near_clip = 0.02f;
    wake();
    squirrel->transform().set_position({0.0f, 0.25f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is 1 high and centred at -0.3, so its top is at 0.2. Along z it covers -3.1 to
        // -2.1, which includes the target at about -2.83. Other cases keep it 50 metres away.
        log->transform().set_position({c.on_a_log ? 0.0f : 50.0f, -0.3f, -2.6f});
        // As far out as the clip zoom puts it.
        const float rise = c.target_height - 0.25f;
        // Pythagoras with the height difference to the squirrel at 0.25, so that the target's
        // distance stays the same in every case and only its height changes.
        const ho::vec3 place = {0.0f, c.target_height, -std::sqrt(distance * distance - rise * rise)};
        smooth->setTargetPosition(place);
        smooth->setTargetRotation(ho::look_rotation(squirrel->transform().position() - place));
        // Camera and target start together, so a height that differs at the end comes from the
        // lift and not from easing left over.
        camera_object->transform().set_position(place);
        camera_object->transform().set_rotation(ho::look_rotation(squirrel->transform().position() - place));
        world.run_frames(60);
        const float height = camera_position().y;
        // A lifted camera may end higher than the grass, so only a lower bound is checked; without
        // a lift it has to be exactly at its target's height.
        if (c.lifted)
            EXPECT_GE(height, game::CameraAbstract::ground_cover_height - 1e-3f);
        else
            EXPECT_NEAR(height, c.target_height, 1e-3f) << "where its target is";
        EXPECT_TRUE(sees(world, *cam, squirrel->transform().position()));
        // A camera that rose without tilting down would let the squirrel sink in the picture,
        // which the height alone doesn't reveal.
        const ho::vec3 on_screen = cam->world_to_viewport(squirrel->transform().position(), 16.0f / 9.0f);
        EXPECT_NEAR(on_screen.y, 0.5f, 0.1f) << "the squirrel stays near the middle of the picture";
        // The lift belongs to the camera alone. Moving the target would change the orbit and carry
        // over into later frames.
        EXPECT_NEAR(target()->transform().position().y, c.target_height, 1e-3f) << "the target stays";
    }
}

// Inside the box of a piece of the squirrel's tail, as the tail hangs now.
std::string in_the_tail(const ho::Object& squirrel, const ho::vec3& point) {
    // Returns the name of the piece that holds the point, for the failure message, or an empty
    // string when the point is outside every piece.
    std::vector<ho::MeshRenderer*> parts;
    squirrel.get_components_in_children(parts, true);
    for (const ho::MeshRenderer* part : parts) {
        // `rfind` with position 0 is a prefix test: it matches only names that begin with "Tail ".
        if (part->object().name().rfind("Tail ", 0) != 0) continue;
        const ho::Bounds b = part->mesh->bounds();
        // In the piece's own space its box lies along the axes, so comparing with the bounds is
        // right even for a bent or turned tail. The box is roomier than the mesh, which makes the
        // test strict.
        const ho::vec3 local = part->transform().inverse_transform_point(point);
        if (glm::all(glm::greaterThanEqual(local, b.min)) && glm::all(glm::lessThanEqual(local, b.max)))
            return "in " + part->object().name();
    }
    return {};
}

// The clip zoom pulls the camera in close behind the squirrel, where its tail is. The camera steps
// out of the tail (to its side, the other side, or over it, whichever it still sees the squirrel
// from), as the squirrel faces.
TEST_F(FollowCamera, PulledInBehindTheCameraKeepsOutOfTheTail) {
    // A wall close behind pulls the camera into the tail's place, and walls at the sides close off
    // the ways out one after the other.
    struct Case {
        const char* name;
        float heading;                    // the squirrel's, degrees about world up
        float from_up;                    // the target's angle from the squirrel's up
        int walled_sides;                 // 0, the camera's own side, or both
        enum { aside, left, over } ends;  // in the squirrel's frame
    };
    const Case cases[] = {{"low behind", 0.0f, 80.0f, 0, Case::aside},
                          {"higher behind", 0.0f, 60.0f, 0, Case::aside},
                          {"turned", 120.0f, 75.0f, 0, Case::aside},
                          {"a wall on its right", 0.0f, 70.0f, 1, Case::left},
                          {"walls both sides", -40.0f, 70.0f, 2, Case::over}};
    woodland::build_squirrel_into(*squirrel, "fur_grey");  // its tail at rest: the S over its back
    cam->near_clip = 0.02f;
    smooth->camLowerAngleMargin = 85.0f;
    // For the distance of 3 these factors make a gap of 0.24 and a nearest distance of 0.36.
    smooth->clipZoomPaddingFactor = 0.08f;  // as the levels' camera
    smooth->clipZoomMinDistanceFactor = 0.12f;
    camera_object->transform().set_position({0.0f, 0.0f, -3.0f});
    wake();
    // Read after waking, since it is measured then; it is 3 here, the camera's distance at that
    // moment.
    const float max = smooth->maxCameraDistance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        squirrel->transform().set_rotation(ho::euler(0.0f, c.heading, 0.0f));
        const ho::Transform& frame = squirrel->transform();
        // Made at the origin and moved once all the walls exist, because their places are given in
        // the turned squirrel's frame.
        std::vector<ho::Object*> walls = {box("Wall behind", {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 0.1f})};
        for (int i = 0; i < c.walled_sides; ++i)
            walls.push_back(box("Wall aside", {0.0f, 0.0f, 0.0f}, {0.02f, 4.0f, 0.4f}));
        // The wall's near face is 0.6 behind the squirrel. Straight back, the gap of 0.24 leaves
        // 0.36, just the nearest allowed distance.
        walls[0]->transform().set_position(frame.transform_point({0.0f, 0.0f, -0.65f}));
        // The first side wall goes on the squirrel's right at x = 0.2 and the second on its left
        // at -0.2, which is why one wall sends the camera left and two send it over the top.
        for (std::size_t i = 1; i < walls.size(); ++i)
            walls[i]->transform().set_position(frame.transform_point({i == 1 ? 0.2f : -0.2f, 0.0f, -0.3f}));
        for (ho::Object* w : walls) w->transform().set_rotation(frame.rotation());
        // Built in the squirrel's frame and then turned with it. At 80 degrees from up and a
        // distance of 3 this is about 0.52 up and 2.95 back.
        const ho::vec3 place = frame.transform_point(
            ho::vec3(0.0f, std::cos(glm::radians(c.from_up)), -std::sin(glm::radians(c.from_up))) * max);
        smooth->setTargetPosition(place);
        smooth->setTargetRotation(ho::look_rotation(-place, frame.up()));
        camera_object->transform().set_position(place);
        camera_object->transform().set_rotation(ho::look_rotation(-place, frame.up()));
        world.run_frames(60);  // the turn to look from the new place eases in
        const ho::vec3 local = frame.inverse_transform_point(camera_position());
        EXPECT_EQ(in_the_tail(*squirrel, camera_position()), "")
            << "at (" << local.x << ", " << local.y << ", " << local.z << ")";
        // Judged in the squirrel's frame, so the heading doesn't matter. `aside` accepts either
        // side, because with no wall there both are good.
        switch (c.ends) {
            case Case::aside: EXPECT_GT(std::abs(local.x), 0.1f); break;
            case Case::left: EXPECT_LT(local.x, -0.1f); break;
            case Case::over: EXPECT_GT(local.y, 0.5f); break;
        }
        EXPECT_LT(local.z, -0.2f) << "still behind the squirrel";
        EXPECT_TRUE(sees(world, *cam, frame.position()));
        const ho::vec3 on_screen = cam->world_to_viewport(frame.position(), 16.0f / 9.0f);
        EXPECT_LT(glm::length(ho::vec2(on_screen) - ho::vec2(0.5f)), 0.2f) << "the squirrel stays near the middle";
        // Removes this case's walls and runs a frame without them, so they can't affect the next
        // placement.
        for (ho::Object* w : walls) world.destroy(w);
        world.run_frames(1);
    }
}

// Compares the three ways of easing over the same move. At speed 6 a frame covers 6/60, a tenth of
// the way.
TEST_F(FollowCamera, NoWallLetsTheCameraEaseBy) {
    struct Case {
        game::PositionInterpolation type;
        const char* name;
    };
    for (const Case& c : {Case{game::PositionInterpolation::Lerp, "lerp"}, Case{game::PositionInterpolation::Slerp, "slerp"},
                          Case{game::PositionInterpolation::SmoothDamp, "smooth damp"}}) {
        SCOPED_TRACE(c.name);
        ho::Object* o = world.create_object(std::string("Camera ") + c.name);
        o->set_active(false);
        o->transform().set_position({0.0f, 2.0f, -2.0f});
        o->add_component<ho::Camera>();
        auto* follow = o->add_component<game::SmoothCamera>();
        follow->observedObject.reset(squirrel);
        follow->translationSpeed = 6.0f;
        follow->rotationSpeed = 6.0f;
        // Zoom and hiding are off so that only the easing moves the camera.
        follow->enableClipZoom = false;
        follow->enableObstructionHiding = false;
        follow->positionInterpolationType = c.type;
        o->set_active(true);
        // Lets the camera start and settle, so that `from` is its true place before the target
        // moves.
        world.run_frames(1);
        const ho::vec3 from = o->transform().position();
        const ho::quat turned_from = o->transform().rotation();
        // A quarter turn about the up axis, but only 60 degrees as seen from the squirrel: the dot
        // product with the start is 4 and both lengths squared are 8.
        const ho::vec3 to = {2.0f, 2.0f, 0.0f};  // a quarter turn about the squirrel, as far from it
        const ho::quat turned_to = ho::look_rotation(-to);
        follow->setTargetPosition(to);
        follow->setTargetRotation(turned_to);
        world.run_frames(1);
        const ho::vec3 now = o->transform().position();
        // Lerp cuts across to (0.2, 2, -1.8), a little inside the orbit. Slerp turns a tenth of
        // the angle and keeps the distance, so each check would fail for the other method.
        switch (c.type) {
            case game::PositionInterpolation::Lerp: EXPECT_TRUE(near(now, from + (to - from) * 0.1f)); break;
            case game::PositionInterpolation::Slerp:
                EXPECT_NEAR(glm::length(now), distance, 1e-4f) << "stays on the orbit";
                EXPECT_NEAR(ho::angle_between(from, now), 6.0f, 0.01f) << "a tenth of the 60 degrees";
                break;
            case game::PositionInterpolation::SmoothDamp: {
                // Smoothing time 1/6 s: the first frame covers 1 - 1.2 / (1 + x + 0.48 x^2 + 0.235 x^3), x = 0.2.
                const float x = 0.2f;
                // The share of the way still left after one frame from rest. The 1.2 is 1 + x, and
                // the result is about 0.983, so the first frame covers under 2 percent.
                const float kept = 1.2f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
                EXPECT_TRUE(near(now, to + (from - to) * kept));
                // Two more seconds show that the damping arrives at the target and doesn't stop
                // short or swing on.
                world.run_frames(120);
                EXPECT_TRUE(near(o->transform().position(), to, 1e-3f));
                break;
            }
        }
        // The smooth damp case has run 120 more frames by now, so its rotation can no longer be
        // compared with that of a first frame.
        if (c.type != game::PositionInterpolation::SmoothDamp) {
            EXPECT_LT(ho::angle_between(o->transform().rotation(), ho::slerp_clamped(turned_from, turned_to, 0.1f)),
                      0.01f);
        }
        o->set_active(false);
    }
}

// Things on the line from camera to squirrel are switched to shadows only and get their own mode
// back once clear. The line runs through points with x = 0 and y = -z.
TEST_F(FollowCamera, SceneryBetweenCameraAndSquirrelCastsOnlyItsShadowWhileItBlocks) {
    struct Blocker {
        const char* name;
        int layer;
        ho::ShadowMode own;
        ho::vec3 at;
        bool hidden;
    };
    // Each entry differs in one respect: the trunk's own mode is off, the bush is on the other
    // layer of the mask, the fern is on the line but outside the mask, and the rock is in the mask
    // but off the line.
    const Blocker blockers[] = {
        {"Trunk", 3, ho::ShadowMode::off, {0.0f, 1.0f, -1.0f}, true},
        {"Bush", 0, ho::ShadowMode::on, {0.0f, 1.5f, -1.5f}, true},
        {"Fern on another layer", 4, ho::ShadowMode::on, {0.0f, 0.6f, -0.6f}, false},
        {"Rock aside", 3, ho::ShadowMode::on, {3.0f, 1.0f, -1.0f}, false},
    };
    smooth->clipZoomLayer = static_cast<int>(ho::layer_bit(5));  // keeps the camera where it is
    std::vector<ho::MeshRenderer*> renderers;
    for (const Blocker& b : blockers) {
        ho::Object* o = box(b.name, b.at, {0.3f, 0.3f, 0.3f}, b.layer);
        auto* r = o->add_component<ho::MeshRenderer>();
        r->shadow_mode = b.own;
        renderers.push_back(r);
    }
    // On the line and in the mask but without a renderer, so the hiding has to cope with an object
    // that has nothing to switch.
    box("Bare stump", {0.0f, 0.25f, -0.25f}, {0.3f, 0.3f, 0.3f}, 3);  // blocks, has nothing to hide
    wake();
    ho::LogCapture log;
    world.run_frames(1);
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        SCOPED_TRACE(blockers[i].name);
        EXPECT_EQ(renderers[i]->shadow_mode, blockers[i].hidden ? ho::ShadowMode::shadows_only : blockers[i].own);
    }
    // Trunk, bush and bare stump: obstructions are counted by what the ray meets, not by what
    // could be hidden.
    EXPECT_EQ(smooth->camObstructions.size(), 3u);
    // While a thing stays hidden its current mode is `shadows_only`. If a later frame saved that
    // as its own mode, the check for `off` below would fail.
    world.run_frames(2);
    EXPECT_EQ(renderers[0]->shadow_mode, ho::ShadowMode::shadows_only) << "stays hidden while it blocks";

    renderers[0]->object().transform().set_position({-3.0f, 1.0f, -1.0f});
    world.run_frames(1);
    EXPECT_EQ(renderers[0]->shadow_mode, ho::ShadowMode::off) << "its own mode, in the first frame it is clear";
    // Freeing the trunk must not bring back the bush, which still blocks.
    EXPECT_EQ(renderers[1]->shadow_mode, ho::ShadowMode::shadows_only);
    EXPECT_EQ(log.errors(), 0u);
}

// Both colliders lead to one renderer. If the second hit saved the mode after the first had
// changed it, the object would be given back `shadows_only` and stay unseen.
TEST_F(FollowCamera, AHiddenObjectWithTwoCollidersStillComesBack) {
    smooth->clipZoomLayer = static_cast<int>(ho::layer_bit(5));
    ho::Object* trunk = box("Trunk", {0.0f, 1.0f, -1.0f}, {0.3f, 0.3f, 0.3f}, 3);
    auto* branch = trunk->add_component<ho::BoxCollider>();
    branch->set_size({0.2f, 0.2f, 0.2f});
    // An offset from the trunk, which puts the branch at (0, 1.5, -1.5) in the world, also on the
    // line to the camera.
    branch->set_center({0.0f, 0.5f, -0.5f});
    auto* renderer = trunk->add_component<ho::MeshRenderer>();
    renderer->shadow_mode = ho::ShadowMode::off;
    wake();
    world.run_frames(3);
    // One entry for each collider; without two of them the test wouldn't reach the case it is
    // about.
    ASSERT_EQ(smooth->camObstructions.size(), 2u);
    ASSERT_EQ(renderer->shadow_mode, ho::ShadowMode::shadows_only);
    trunk->transform().set_position({-3.0f, 1.0f, -1.0f});
    world.run_frames(1);
    EXPECT_EQ(renderer->shadow_mode, ho::ShadowMode::off);
}

// The camera remembers what it hid from one frame to the next, so an object destroyed in between
// has to drop out without being restored.
TEST_F(FollowCamera, AHiddenObjectThatIsDestroyedIsForgotten) {
    smooth->clipZoomLayer = static_cast<int>(ho::layer_bit(5));
    ho::Object* acorn = box("Acorn", {0.0f, 1.0f, -1.0f}, {0.3f, 0.3f, 0.3f}, 3);
    acorn->add_component<ho::MeshRenderer>();
    wake();
    world.run_frames(2);
    // Makes sure the object really was hidden, otherwise forgetting it would prove nothing.
    ASSERT_EQ(acorn->get_component<ho::MeshRenderer>()->shadow_mode, ho::ShadowMode::shadows_only);
    ho::LogCapture log;
    world.destroy(acorn);
    world.run_frames(3);
    EXPECT_TRUE(smooth->camObstructions.empty());
    EXPECT_EQ(log.errors(), 0u);
}

// Orbiting goes on without an enabled `Camera` component, while zoom and hiding wait for it. Ledge
// and bush block from the start, so either one acting too early would show.
TEST_F(FollowCamera, ADisabledCameraStillOrbitsButNeitherZoomsNorHides) {
    box("Ledge", {0.0f, 1.5f, -1.0f}, {6.0f, 0.2f, 6.0f});
    // On layer 3, which is only in the hiding mask, so any shortening of the distance comes from
    // the ledge.
    auto* renderer = box("Bush", {0.0f, 0.5f, -0.5f}, {0.3f, 0.3f, 0.3f}, 3)->add_component<ho::MeshRenderer>();
    cam->set_enabled(false);
    wake();
    drag(0.0f, -5.0f);
    world.run_frames(1);
    EXPECT_NEAR(from_up(target()->transform().position()), 40.0f, 0.01f);
    EXPECT_NEAR(glm::length(target()->transform().position()), distance, 1e-4f);
    EXPECT_EQ(renderer->shadow_mode, ho::ShadowMode::on);
    // From here the ledge counts. Its underside is at 1.4, about 1.83 out at 40 degrees from up,
    // well within the limit of 2.83 - 0.5.
    cam->set_enabled(true);
    world.run_frames(1);
    EXPECT_LT(glm::length(target()->transform().position()), distance - 0.5f);
    EXPECT_EQ(renderer->shadow_mode, ho::ShadowMode::shadows_only);
}

// `rollDamp` is the share of the squirrel's tilt that the target doesn't follow. At 0 it rides
// along and stays at 45, at 1 it keeps its place in the world and ends at 55, and 0.5 lands
// between them at 50.
TEST_F(FollowCamera, RollDampTurnsTheTargetBackAsTheSquirrelTilts) {
    struct Case {
        float roll_damp;
        float from_up;  // after a 10 degree tilt toward the target's far side
    };
    smooth->enableClipZoom = false;
    wake();
    world.run_frames(1);
    camera_object->transform().set_position({0.0f, 2.0f, -2.0f});
    for (const Case c : {Case{0.0f, 45.0f}, Case{0.5f, 50.0f}, Case{1.0f, 55.0f}}) {
        SCOPED_TRACE(c.roll_damp);
        // The order matters: the target is the squirrel's child, so turning the squirrel back
        // after placing the target would move it again.
        squirrel->transform().set_rotation(ho::quat_identity());
        // Earlier cases leave the tilted up here. Without the reset, going back to level would
        // count as another tilt to be damped.
        smooth->lastObservedObjectNormal = ho::vec3_up;
        smooth->setTargetPosition({0.0f, 2.0f, -2.0f});
        smooth->setTargetRotation(ho::look_rotation({0.0f, -1.0f, 1.0f}));
        smooth->rollDamp = c.roll_damp;
        const ho::vec3 local_before = target()->transform().local_position();

        squirrel->transform().set_rotation(ho::euler(10.0f, 0.0f, 0.0f));  // nose down, toward +z
        world.run_frames(1);
        EXPECT_NEAR(from_up(target()->transform().position()), c.from_up, 0.01f);
        // With no damping the target's local position doesn't change and the remembered normal
        // isn't updated either; with damping the normal follows the squirrel's up each time.
        if (c.roll_damp == 0.0f) {
            EXPECT_TRUE(near(target()->transform().local_position(), local_before, 1e-5f)) << "it just rides along";
            EXPECT_EQ(smooth->lastObservedObjectNormal, ho::vec3_up);
        } else {
            EXPECT_TRUE(near(smooth->lastObservedObjectNormal, squirrel->transform().up(), 1e-6f));
        }
    }
}

// Tilts the squirrel by 90 degrees in small steps. With no damping the target must stay fixed
// relative to it in each step, and the camera must not end up rolled.
TEST_F(FollowCamera, RollDampZeroKeepsTheCamerasRollFromGroundToWall) {
    smooth->enableClipZoom = false;
    smooth->rollDamp = 0.0f;
    wake();
    world.run_frames(1);
    const ho::quat local_before = target()->transform().local_rotation();
    // Onto a wall ahead: the squirrel's up turns from world up to -z over a second.
    for (int frame = 1; frame <= 60; ++frame) {
        squirrel->transform().set_rotation(ho::euler(-1.5f * frame, 0.0f, 0.0f));
        world.run_frames(1);
        // An assertion that ends the test, so the first frame that goes wrong is the one reported.
        ASSERT_LT(ho::angle_between(target()->transform().local_rotation(), local_before), 0.01f) << frame;
    }
    // The camera eases after its target, so it gets two seconds to catch up before its own roll is
    // measured.
    world.run_frames(120);
    // The camera's roll about its own view is what the target's is: none relative to the squirrel.
    const ho::vec3 side = camera_object->transform().right();
    // A camera without roll has its right at a right angle to the squirrel's up. An upside-down
    // one does too, which is why the next check also wants both ups on the same side.
    EXPECT_NEAR(glm::dot(side, squirrel->transform().up()), 0.0f, 1e-2f);
    EXPECT_GT(glm::dot(camera_object->transform().up(), squirrel->transform().up()), 0.0f);
}

// The fields have to be reachable by name from a scene file, with the interpolation given by its
// enum name and the observed object by its object name. The values differ from the defaults where
// those are known, so a field that was skipped would show.
TEST_F(FollowCamera, ASceneFileAuthorsTheCamera) {
    world.set_scene_builder([](ho::World& w, ho::Scene& scene, const ho::SceneRequest&) {
        return ho::load_scene_text(w, scene, R"({"objects": [
            {"name": "Squirrel"},
            {"name": "Main Camera", "position": [0, 2, -2], "components": [
                {"class": "Camera"},
                {"class": "SmoothCamera", "fields": {"observedObject": "Squirrel", "translationSpeed": 8,
                    "rotationSpeed": 6, "XSensitivity": 3, "YSensitivity": 2,
                    "positionInterpolationType": "SmoothDamp", "camUpperAngleMargin": 20,
                    "camLowerAngleMargin": 70, "enableClipZoom": false, "clipZoomLayer": 3,
                    "clipZoomPaddingFactor": 0.1, "clipZoomMinDistanceFactor": 0.3,
                    "enableObstructionHiding": false, "obstructionHidingLayer": 5,
                    "rayRadiusObstructionHiding": 20, "rollDamp": 0.5}}]}
        ]})", "camera.json");
    });
    ho::LogCapture log;
    // Stops here if loading fails, showing the last log line, because the lookups below use the
    // found objects without a check.
    ASSERT_TRUE(world.load_scene_now({-1, "camera"})) << (log.texts().empty() ? "" : log.texts().back());
    auto* loaded = world.find("Main Camera")->get_component<game::SmoothCamera>();
    EXPECT_EQ(loaded->positionInterpolationType, game::PositionInterpolation::SmoothDamp);
    EXPECT_EQ(loaded->camUpperAngleMargin, 20.0f);
    EXPECT_EQ(loaded->camLowerAngleMargin, 70.0f);
    EXPECT_EQ(loaded->rollDamp, 0.5f);
    EXPECT_EQ(loaded->getObservedObject(), world.find("Squirrel"));
    // The file's 20 is in hundredths, which gives 0.2. It shows that the loaded value also reaches
    // the ray that is set up on waking.
    EXPECT_NEAR(loaded->hideRayCamToPlayer.getRadius(), 0.2f, 1e-6f);
    EXPECT_EQ(log.errors(), 0u);
}

}  // namespace
