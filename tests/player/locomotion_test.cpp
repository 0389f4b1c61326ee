/*
 * Drives the squirrel through scripted stick and key input and checks its movement, ground casts,
 * visual body, controller and the mode switch and settings companions. The fixture builds the
 * squirrel inactive, so a test first sets speeds, weights, scale or pose, then calls wake(), then
 * feeds input and runs frames. With steps(n) each frame carries one physics step of 0.02 s, and
 * the probe adds one pose per step, which lets a test compare single steps with numbers worked out
 * by hand. Table-driven suites hold their expected results beside the inputs, and these are
 * derived from the fixture's sizes and speeds, so a change there has to be carried into the
 * tables.
 */
#include "locomotion_fixture.h"

#include "platform/render/render_components.h"
#include "player/ik_chain.h"

#include <cmath>
#include <string>

namespace {

using test::Locomotion;

// Log entries are counted by this text, so it has to stay in step with the message the spider
// logs.
constexpr const char* scale_warning =
    "The xyz scales of the Spider are not equal. Please make sure they are. The scale of the spider is "
    "defaulted to be the Y scale and a lot of values depend on this scale.";
constexpr const char* no_legs_for_centroid = "Cant calculate leg centroid, legs not assigned.";
constexpr const char* no_legs_for_normal = "Cant calculate normal, legs not assigned.";

::testing::AssertionResult near(const ho::vec3& actual, const ho::vec3& expected, float tolerance) {
    // Measures the straight-line distance between the points, not each component. A distance equal
    // to the tolerance passes, and a NaN fails because the comparison is false.
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// ---- the body alone on the ground ----

TEST_F(Locomotion, ReleasingTheStickStopsMovingDrinkingAndTheAnimationAtOnce) {
    // Both passes run on the same squirrel: walking first, then running from where the first pass
    // left it. The zero stick at the end of a pass is what makes the next one start from rest.
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "after running" : "after walking");
        hold(ho::KeyCode::LeftShift, running);
        wake();
        stick(1.0f);
        steps(10);
        ASSERT_TRUE(anim->get_bool(running ? "run" : "walk"));
        ASSERT_FALSE(anim->get_bool(running ? "walk" : "run"));

        // Taken while the stick is still pushed, so one more step of motion or drain after the
        // release would show up. The comparisons below are exact, with no tolerance for creeping.
        const ho::vec3 where = position();
        const float water = water_bar->fill_amount();
        stick(0.0f);
        steps(1);  // a frame with a physics step, which writes the resting body's pose back
        EXPECT_EQ(position(), where);
        EXPECT_EQ(water_bar->fill_amount(), water);
        EXPECT_FALSE(spider->getIsMoving());
        EXPECT_FALSE(anim->get_bool("walk"));
        EXPECT_FALSE(anim->get_bool("run"));

        world.run_frames(30);
        EXPECT_EQ(position(), where);
        EXPECT_EQ(water_bar->fill_amount(), water);
        EXPECT_FALSE(anim->get_bool("walk"));
    }
}

// The stick stays at zero throughout, so the moving flag has to come from the body's actual motion
// and not from the input.
TEST_F(Locomotion, APushedBodyCountsAsMoving) {
    wake();
    steps(5);
    ASSERT_FALSE(spider->getIsMoving());
    rb->set_velocity({0.0f, 0.0f, 1.0f});
    steps(1);
    EXPECT_TRUE(spider->getIsMoving());
    rb->set_velocity({0.0f, 0.0f, 0.0f});
    steps(2);
    EXPECT_FALSE(spider->getIsMoving());
}

TEST_F(Locomotion, AStickBehindTurnsInPlaceUntilTheSquirrelFacesWithinARightAngle) {
    // Facing starts 180 degrees off and closes by 7 a step: 13 steps bring it to 180 - 91 = 89, so
    // the 14th is the first to move. The fixture's 6 would reach exactly 90 after 15 steps, where
    // rounding could decide either way.
    spider->turnSpeed = 7.0f;  // never lands on exactly 90 degrees
    wake();
    const ho::vec3 start = position();
    const ho::vec3 behind = ho::vec3_back;
    stick(-1.0f);
    steps(20);
    ASSERT_EQ(probe->poses.size(), 20u);

    // The first recorded pose needs a predecessor too, so the chain starts from the pose the
    // fixture authored: the start position with no rotation.
    test::StepProbe::Pose before{start, ho::quat_identity()};
    int moving_steps = 0;
    for (std::size_t k = 0; k < probe->poses.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        const auto& now = probe->poses[k];
        // Whether a step may move is judged by the facing before that step's turn, so the angle is
        // taken from the previous pose. The turn itself is the turn speed or what is left of the
        // angle, whichever is smaller.
        const float off = ho::angle_between(before.forward(), behind);
        EXPECT_NEAR(ho::angle_between(before.forward(), now.forward()), std::min(7.0f, off), 0.01f);
        const ho::vec3 moved = now.position - before.position;
        if (off >= 90.0f) {
            EXPECT_EQ(glm::length(moved), 0.0f);
        } else {
            ++moving_steps;
            EXPECT_GT(glm::length(moved), 0.0f);
            EXPECT_TRUE(near(glm::normalize(moved), behind, 1e-3f)) << "moves along the stick, not its facing";
        }
        before = now;
    }
    EXPECT_EQ(probe->poses.front().position, start) << "no forward motion in the first step";
    // Twenty steps leave seven past the right angle. This check keeps the loop from passing on a
    // squirrel that merely turned.
    EXPECT_GT(moving_steps, 0);
}

TEST_F(Locomotion, AFractionOfADegreeOffIsTurnedAwayInOneStep) {
    target->transform().set_rotation(ho::euler(0.0f, 0.1f, 0.0f));
    wake();
    stick(1.0f);
    steps(1);
    const ho::vec3 wanted = ho::euler(0.0f, 0.1f, 0.0f) * ho::vec3_forward;
    // The length of the cross product is the sine of the angle between the two directions, which
    // stays accurate for tiny angles where the arccosine of a float dot product does not. Left
    // unturned, 0.1 degrees would give about 0.0017, far above the limit.
    EXPECT_LT(glm::length(glm::cross(squirrel->transform().forward(), wanted)), 1e-5f);
}

// One row sets stick, run key, run speed and drag, and gives the move expected of the very first
// physics step from rest. Walk speed is not in the row and stays at the fixture's 60.
struct StepCase {
    const char* name;
    float vertical;
    float horizontal;
    bool run;
    float run_speed;
    float walk_drag;
    float step;       // expected length of the first step
    ho::vec3 along;   // and its direction
};

class LocomotionSteps : public Locomotion, public ::testing::WithParamInterface<StepCase> {};

TEST_P(LocomotionSteps, FirstStep) {
    const StepCase& c = GetParam();
    // Speeds and drag are set before wake(), so the first step already runs with them.
    spider->runSpeed = c.run_speed;
    spider->walkDrag = c.walk_drag;
    hold(ho::KeyCode::LeftShift, c.run);
    wake();
    const ho::vec3 start = position();
    stick(c.vertical, c.horizontal);
    steps(1);
    ASSERT_EQ(probe->poses.size(), 1u);
    const ho::vec3 moved = probe->poses[0].position - start;
    // The same move is checked three ways: the length and direction the probe saw, the velocity
    // the spider reports per physics step, and that velocity per second, which is the step divided
    // by 0.02. The last has a wider tolerance because the division magnifies rounding fifty times.
    EXPECT_NEAR(glm::length(moved), c.step, 1e-6f);
    EXPECT_TRUE(near(moved, c.along * c.step, 1e-6f));
    EXPECT_TRUE(near(spider->getCurrentVelocityPerFixedFrame(), moved, 1e-6f));
    EXPECT_TRUE(near(spider->getCurrentVelocityPerSecond(), moved / 0.02f, 1e-4f));
    // Holds for each row, not just the capped one: a single step stays shorter than the radius of
    // the down cast.
    EXPECT_LE(glm::length(moved), 0.99f * spider->downRayRadius + 1e-7f);
}

// Repeats the fixture's capsule radius of 0.25, which is protected there and cannot be named at
// namespace scope. Change both together.
const float down_radius = 0.9f * 0.25f;
const ho::vec3 diagonal = glm::normalize(ho::vec3(1.0f, 0.0f, 1.0f));

INSTANTIATE_TEST_SUITE_P(
    Locomotion, LocomotionSteps,
    ::testing::Values(StepCase{"HalfStickWalking", 0.5f, 0.0f, false, 150.0f, 0.0f, 60.0f * 0.0002f, ho::vec3_forward},
                      StepCase{"HalfStickRunning", 0.5f, 0.0f, true, 150.0f, 0.0f, 150.0f * 0.0002f, ho::vec3_forward},
                      StepCase{"FullStickWalking", 1.0f, 0.0f, false, 150.0f, 0.0f, 60.0f * 0.0004f, ho::vec3_forward},
                      // unit length after capping; cos(45)^2 of the full step, along the stick
                      StepCase{"DiagonalStick", 1.0f, 1.0f, false, 150.0f, 0.0f, 60.0f * 0.0004f * 0.5f, diagonal},
                      StepCase{"DragHalvesTheFirstStep", 1.0f, 0.0f, false, 150.0f, 0.5f, 60.0f * 0.0002f,
                               ho::vec3_forward},
                      StepCase{"FastRunIsCappedUnderTheDownCastRadius", 1.0f, 0.0f, true, 2000.0f, 0.0f,
                               0.99f * down_radius, ho::vec3_forward}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Locomotion, ASecondOfMovingDrainsTheWaterBarByGameTimeNotFrames) {
    struct Case {
        bool run;
        double fps;
        float drain;
    };
    // The two running rows differ only in frame rate and expect the same drain. A drain counted
    // per frame would be 2.4 times as large at 60 fps as at 25.
    const Case cases[] = {{false, 60.0, 0.0002f}, {true, 60.0, 0.002f}, {true, 25.0, 0.002f}};
    wake();
    stick(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.run ? "running" : "walking") + " at " + std::to_string(c.fps) + " fps");
        hold(ho::KeyCode::LeftShift, c.run);
        world.run_frames(1, 1.0 / c.fps);  // the new key is in from here on
        // The frame that took in the new key may have drained at the old rate, so the bar and the
        // recorded poses start afresh after it.
        water_bar->set_fill_amount(0.8f);
        probe->poses.clear();
        // As many frames as the rate make one second of game time, which must hold 50 physics
        // steps of 0.02 s. At 25 fps that is two steps in each frame.
        world.run_frames(static_cast<int>(c.fps), 1.0 / c.fps);
        ASSERT_EQ(probe->poses.size(), 50u);
        EXPECT_NEAR(0.8f - water_bar->fill_amount(), c.drain, 5e-6f);
    }
}

// The used value is the scale the spider is expected to work with, which is the y scale in each
// row. A warning is due as soon as the three scales differ, even by 0.001 on one axis.
struct ScaleCase {
    const char* name;
    ho::vec3 scale;
    bool warns;
    float used;
};

class LocomotionScale : public Locomotion, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(LocomotionScale, TheYScaleSizesTheBody) {
    const ScaleCase& c = GetParam();
    const float s = c.used;
    squirrel->transform().set_local_scale(c.scale);
    // The wider of the x and y scales sets how far the capsule reaches down, so the root is raised
    // to leave the same 0.01 gap. For scales of 1 and 2 that is 0.25 * 2 + 0.01 = 0.51, and the
    // ground distance checked below depends on it.
    squirrel->transform().set_position({0.0f, radius * std::max(c.scale.x, c.scale.y) + 0.01f, 0.0f});
    // Capturing has to start before wake(), because the warning is logged while the spider is
    // being set up.
    ho::LogCapture log;
    wake();
    EXPECT_EQ(log.count(scale_warning), c.warns ? 1u : 0u);
    EXPECT_FLOAT_EQ(spider->getScale(), s);
    EXPECT_FLOAT_EQ(spider->getColliderRadius(), s * radius);
    EXPECT_FLOAT_EQ(spider->getColliderLength(), s * height);
    // Cast sizes follow the scaled body: radii are shares of the capsule radius and lengths are
    // multiples of its height. Unscaled, the down cast has radius 0.225 and length 1.2 * 0.6 =
    // 0.72.
    EXPECT_FLOAT_EQ(spider->downRayRadius, 0.9f * s * radius);
    EXPECT_FLOAT_EQ(spider->downRay.getRadius(), 0.9f * s * radius);
    EXPECT_FLOAT_EQ(spider->forwardRay.getRadius(), 0.66f * s * radius);
    EXPECT_NEAR(spider->downRay.getDistance(), 1.2f * s * height, 1e-5f);
    EXPECT_NEAR(spider->forwardRay.getDistance(), 1.0f * s * height, 1e-5f);
    // A cast's direction carries its full length, so it is divided by the distance before it is
    // compared with a unit vector.
    EXPECT_TRUE(near(spider->downRay.getDirection() / spider->downRay.getDistance(), ho::vec3_down, 1e-5f));
    EXPECT_TRUE(near(spider->forwardRay.getDirection() / spider->forwardRay.getDistance(), ho::vec3_forward, 1e-5f));

    const ho::vec3 start = position();
    // Movement scales as well: the half-stick walking step of 0.012 becomes 0.024 at a scale of 2.
    stick(0.5f);
    steps(1);
    EXPECT_NEAR(glm::length(position() - start), s * 60.0f * 0.0002f, 1e-6f);
    EXPECT_EQ(spider->grdInfo.rayType, game::RayType::DownRay);
    EXPECT_NEAR(spider->grdInfo.distanceToGround, 0.01f, 1e-4f);
    EXPECT_EQ(log.count(scale_warning), c.warns ? 1u : 0u) << "warned when created only";
}

INSTANTIATE_TEST_SUITE_P(Locomotion, LocomotionScale,
                         ::testing::Values(ScaleCase{"TallerThanWide", {1.0f, 2.0f, 1.0f}, true, 2.0f},
                                           ScaleCase{"EvenlyDoubled", {2.0f, 2.0f, 2.0f}, false, 2.0f},
                                           ScaleCase{"Unscaled", {1.0f, 1.0f, 1.0f}, false, 1.0f},
                                           ScaleCase{"LongerByAHair", {1.0f, 1.0f, 1.001f}, true, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- finding the surface ----

TEST_F(Locomotion, HoldingSpaceOnAWallTurnsTheSquirrelUprightAndLetsItFall) {
    ho::Object* wall = world.create_object("Wall");
    wall->transform().set_position({0.0f, 3.0f, 0.5f});
    wall->add_component<ho::BoxCollider>()->set_size({4.0f, 4.0f, 1.0f});  // face at z = 0, normal -z
    // Leaves a gap of 0.01 to the wall, well inside the gravity-off distance of 0.15. The wall
    // spans heights 1 to 5, so at 3 the squirrel has wall above and below it.
    squirrel->transform().set_position({0.0f, 3.0f, -(radius + 0.01f)});
    squirrel->transform().set_rotation(ho::look_rotation(ho::vec3_up, ho::vec3_back));  // climbing, belly on the wall
    wake();

    steps(10);  // clinging: the wall is its ground and it is close enough to need no pull
    EXPECT_EQ(spider->grdInfo.rayType, game::RayType::DownRay);
    EXPECT_TRUE(near(spider->getGroundNormal(), ho::vec3_back, 1e-3f));
    EXPECT_TRUE(near(squirrel->transform().up(), ho::vec3_back, 1e-3f));
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-4f);
    const float height_on_wall = position().y;

    hold(ho::KeyCode::Space);
    steps(1);  // the frame's step ran before the controller saw the key
    EXPECT_FALSE(spider->groundCheckOn);
    // Drops the poses recorded against the wall, so the first one kept is the first step without a
    // ground check, taken from an up axis that still points away from the wall.
    probe->poses.clear();
    steps(10);
    // With the check off, the wall no longer counts as ground although it is still within reach.
    // The normal falls back to world up and the distance becomes infinite, not zero.
    EXPECT_FALSE(spider->grdInfo.isGrounded);
    EXPECT_EQ(spider->grdInfo.rayType, game::RayType::None);
    EXPECT_EQ(spider->getGroundNormal(), ho::vec3_up);
    EXPECT_TRUE(std::isinf(spider->grdInfo.distanceToGround));
    // Each airborne step turns the up axis a fifth (0.02 x 10) of the rest of the way to world up.
    float off = ho::angle_between(ho::vec3_back, ho::vec3_up);
    ho::vec3 last_up = ho::vec3_back;
    // The angle left shrinks from 90 to 72 to 57.6 and so on, reaching about 9.7 after ten steps.
    // The angle left and the angle turned must add up to the angle before, so the up axis has to
    // swing straight towards world up and not around it.
    for (const auto& pose : probe->poses) {
        EXPECT_NEAR(ho::angle_between(pose.up(), ho::vec3_up), 0.8f * off, 0.05f);
        EXPECT_NEAR(ho::angle_between(last_up, pose.up()), 0.2f * off, 0.05f);
        off = ho::angle_between(pose.up(), ho::vec3_up);
        last_up = pose.up();
    }
    EXPECT_LT(rb->velocity().y, -1.0f);
    EXPECT_LT(position().y, height_on_wall - 0.05f);

    hold(ho::KeyCode::Space, false);
    steps(1);
    EXPECT_TRUE(spider->groundCheckOn);
}

// A row names the cast that should win and the normal it should give. The two adjust speeds always
// differ, so using the wrong one would turn the body by ten times too much or too little.
struct CastCase {
    const char* name;
    bool wall_ahead;
    float pitch;  // of the squirrel, degrees about its right axis (negative: nose up)
    float forward_speed;
    float ground_speed;
    game::RayType ray;
    ho::vec3 normal;
    float turned;  // degrees the up axis turns in the first step
};

class LocomotionCasts : public Locomotion, public ::testing::WithParamInterface<CastCase> {};

TEST_P(LocomotionCasts, TheCastThatHitsPicksTheNormalAndItsSpeed) {
    const CastCase& c = GetParam();
    // The wall's face is 0.4 ahead of the root, within the forward cast's length of 1.0 * 0.6 =
    // 0.6. The ground is in reach as well, so these rows also show that a forward hit is preferred
    // to a down hit.
    if (c.wall_ahead) {
        ho::Object* wall = world.create_object("Wall");
        wall->transform().set_position({0.0f, 1.0f, 0.9f});
        wall->add_component<ho::BoxCollider>()->set_size({4.0f, 2.0f, 1.0f});  // face at z = 0.4
    }
    squirrel->transform().set_rotation(ho::euler(c.pitch, 0.0f, 0.0f));
    spider->forwardNormalAdjustSpeed = c.forward_speed;
    spider->groundNormalAdjustSpeed = c.ground_speed;
    const ho::vec3 up_before = squirrel->transform().up();
    wake();
    steps(1);
    EXPECT_TRUE(spider->grdInfo.isGrounded);
    EXPECT_EQ(spider->grdInfo.rayType, c.ray);
    EXPECT_TRUE(near(spider->grdInfo.groundNormal, c.normal, 1e-4f));
    EXPECT_NEAR(ho::angle_between(up_before, probe->poses[0].up()), c.turned, 0.01f);
    // The last normal is the up axis from before the step's turn, not the normal the cast has just
    // found.
    EXPECT_TRUE(near(spider->getLastNormal(), up_before, 1e-5f));
    // Guards the direction: the size of the turn alone would also fit a body turning away from the
    // normal.
    EXPECT_LT(ho::angle_between(probe->poses[0].up(), c.normal), ho::angle_between(up_before, c.normal));
}

// The turn is the angle to the normal times 0.02 times the matching speed. Towards the wall that
// is 90 * 0.2 = 18 or 90 * 0.02 = 1.8 degrees, and towards the ground from 30 degrees it is 6 or
// 0.6.
INSTANTIATE_TEST_SUITE_P(
    Locomotion, LocomotionCasts,
    ::testing::Values(CastCase{"WallAheadFastForward", true, 0.0f, 10.0f, 1.0f, game::RayType::ForwardRay,
                               ho::vec3_back, 90.0f * 0.2f},
                      CastCase{"WallAheadSlowForward", true, 0.0f, 1.0f, 10.0f, game::RayType::ForwardRay,
                               ho::vec3_back, 90.0f * 0.02f},
                      CastCase{"NoseUpOnTheGroundSlowGround", false, -30.0f, 10.0f, 1.0f, game::RayType::DownRay,
                               ho::vec3_up, 30.0f * 0.02f},
                      CastCase{"NoseUpOnTheGroundFastGround", false, -30.0f, 1.0f, 10.0f, game::RayType::DownRay,
                               ho::vec3_up, 30.0f * 0.2f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the visual body ----

TEST_F(Locomotion, LegOptionsWithoutLegsReportOncePerSceneAndLeaveTheBodyAlone) {
    struct Case {
        bool centroid;
        bool normal;
    };
    // One capture spans the three cases, since the reports are counted for the whole scene and not
    // for each case.
    ho::LogCapture log;
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.centroid ? "centroid " : "") + (c.normal ? "normal" : ""));
        spider->legCentroidAdjustment = c.centroid;
        spider->legNormalAdjustment = c.normal;
        wake();
        world.run_frames(7);
        EXPECT_TRUE(near(body->transform().position(), position(), 1e-6f));
        EXPECT_LT(ho::angle_between(body->transform().rotation(), squirrel->transform().rotation()), 0.01f);
    }
    // Every frame of every case lacked legs; the scene heard of each lack once.
    EXPECT_EQ(log.count(no_legs_for_centroid), 1u);
    EXPECT_EQ(log.count(no_legs_for_normal), 1u);
    // The total of two also rules out errors other than the pair counted above.
    EXPECT_EQ(log.errors(), 2u) << testing::PrintToString(log.texts());
}

TEST_F(Locomotion, TheBodySitsOverTheFeetByTheWeights) {
    // Feet a little to the right of the squirrel; the default centroid is 0.1 above the root.
    spider->bodyOffsetHeight = 0.1f;
    spider->legCentroidAdjustment = true;
    spider->legCentroidSpeed = 1000.0f;  // follows within one frame
    // The four feet average to 0.05 on x and 0 on z at height 0, so only a sideways shift and a
    // height difference are left to test.
    for (float x : {-0.05f, 0.15f}) {
        for (float z : {-0.1f, 0.1f}) {
            ho::Object* leg = world.create_object("Leg", squirrel);
            ho::Object* foot = world.create_object("Foot", leg);
            foot->transform().set_position({x, 0.0f, z});
            auto* chain = leg->add_component<game::IKChain>();
            chain->endEffector.reset(foot);
            spider->legs.emplace_back(chain);
        }
    }
    wake();
    const ho::vec3 root = position();
    // Centroid 0.36 high; the feet say 0.35 (their height plus the centroid's height over the capsule's
    // bottom) and 0.05 to the right.
    struct Case {
        float normal_weight;
        float tangent_weight;
        ho::vec3 expected;
    };
    // Each weight blends from the default centroid to what the feet say, one along the up axis and
    // one across it. A normal weight of 0.5 gives 0.36 - 0.5 * 0.01 = 0.355. Weights are held to
    // the range 0 to 1: 2 acts as 1 and gives 0.05, and -1 acts as 0 and keeps 0.36.
    const Case cases[] = {{1.0f, 1.0f, {0.05f, 0.35f, 0.0f}},
                          {0.0f, 0.0f, {0.0f, 0.36f, 0.0f}},
                          {0.5f, 2.0f, {0.05f, 0.355f, 0.0f}},
                          {-1.0f, 0.5f, {0.025f, 0.36f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.normal_weight) + " / " + std::to_string(c.tangent_weight));
        spider->legCentroidNormalWeight = c.normal_weight;
        spider->legCentroidTangentWeight = c.tangent_weight;
        // The weights are read anew each frame, and at this centroid speed a single frame settles
        // the body, so the cases need no reset between them.
        world.run_frames(1);
        EXPECT_TRUE(near(body->transform().position(), ho::vec3(root.x, 0.0f, root.z) + c.expected, 1e-5f));
        EXPECT_TRUE(near(spider->bodyCentroid, body->transform().position(), 1e-6f));
    }
}

TEST_F(Locomotion, BreathingLiftsTheBodyBetweenTheCentroidAndTwoBreathHeights) {
    spider->breathing = true;
    spider->breathePeriod = 1.0f;
    spider->breatheMagnitude = 0.2f;
    wake();
    const float base = position().y;
    float lowest = 1e9f, highest = -1e9f;
    for (int frame = 0; frame < 60; ++frame) {
        world.run_frames(1);
        const float t = world.time().time();
        // The sine is lifted by 1 so the body never sinks below its base. The breath height is 0.2
        // * 0.25 = 0.05: a quarter into the 1 s period the body is 0.1 up, at three quarters it is
        // back at the base.
        const float expected = base + 0.2f * radius * (std::sin(2.0f * 3.14159265f * t) + 1.0f);
        EXPECT_NEAR(body->transform().position().y, expected, 1e-4f) << "at " << t << " s";
        lowest = std::min(lowest, body->transform().position().y);
        highest = std::max(highest, body->transform().position().y);
    }
    // The loop must run long enough to pass both the trough and the peak, or the extremes it
    // collected would fall short of these limits.
    EXPECT_NEAR(lowest, base, 1e-3f);
    EXPECT_NEAR(highest, base + 2.0f * 0.2f * radius, 1e-3f);
    // Breathing moves the body's transform and leaves the stored centroid alone, so the lift
    // cannot build up from frame to frame.
    EXPECT_EQ(spider->bodyCentroid, spider->getDefaultCentroid());
}

// ---- the controller ----

TEST_F(Locomotion, TheStickIsReadInTheCameraTargetsFrame) {
    wake();
    steps(1);
    struct Case {
        const char* name;
        float target_pitch;
        float target_yaw;
        float vertical;
        float horizontal;
        ho::vec3 ground_normal;
        ho::vec3 expected;
    };
    // A target yawed by 90 degrees has its forward along world right and its right along world
    // back. Pitching it by 40 does not shorten the input, which is laid into the ground plane at
    // full length. With a wall's normal as the ground normal, forward becomes up along the wall,
    // while right already lies in the wall and stays as it is.
    const Case cases[] = {
        {"ahead", 0.0f, 0.0f, 1.0f, 0.0f, ho::vec3_up, ho::vec3_forward},
        {"target turned right", 0.0f, 90.0f, 1.0f, 0.0f, ho::vec3_up, ho::vec3_right},
        {"sideways, target turned right", 0.0f, 90.0f, 0.0f, 1.0f, ho::vec3_up, ho::vec3_back},
        {"half push", 0.0f, 0.0f, 0.5f, 0.0f, ho::vec3_up, 0.5f * ho::vec3_forward},
        {"diagonal is capped", 0.0f, 0.0f, 1.0f, 1.0f, ho::vec3_up, diagonal},
        {"target looking down", 40.0f, 0.0f, 1.0f, 0.0f, ho::vec3_up, ho::vec3_forward},
        {"wall ahead leans it up the wall", 0.0f, 0.0f, 1.0f, 0.0f, ho::vec3_back, ho::vec3_up},
        {"wall ahead, sideways stays sideways", 0.0f, 0.0f, 0.0f, 1.0f, ho::vec3_back, ho::vec3_right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in world space, so the squirrel's own rotation does not enter into the expected
        // directions.
        target->transform().set_rotation(ho::euler(c.target_pitch, c.target_yaw, 0.0f));
        stick(c.vertical, c.horizontal);
        input->begin_frame();  // takes the stick in without a physics step redoing the ground check
        spider->grdInfo.groundNormal = c.ground_normal;
        EXPECT_TRUE(near(controller->getInput(), c.expected, 1e-5f));
    }
}

// The target is a child of the squirrel and would swing round with it by the full 60 degrees
// unless its world pose were put back after the turn. As the stick is read in the target's frame,
// the wanted direction would then run ahead of the body as it turns.
TEST_F(Locomotion, TurningTheBodyLeavesTheCameraTargetWhereItWas) {
    target->transform().set_rotation(ho::euler(20.0f, 0.0f, 0.0f));
    wake();
    steps(1);
    const ho::vec3 target_position = target->transform().position();
    const ho::quat target_rotation = target->transform().rotation();
    stick(-1.0f);  // turns in place for 15 steps
    steps(10);
    EXPECT_NEAR(ho::angle_between(squirrel->transform().forward(), ho::vec3_forward), 60.0f, 0.01f);
    EXPECT_TRUE(near(target->transform().position(), target_position, 1e-5f));
    EXPECT_LT(ho::angle_between(target->transform().rotation(), target_rotation), 0.01f);
    EXPECT_EQ(target->parent(), squirrel) << "it still rides on the squirrel";
}

// ---- the companions ----

struct SwitchCase {
    const char* name;
    bool controller_cam, npc_cam, controller, npc;  // enabled as authored
    // Same order as the authored flags and the component array in the test: player camera, walker
    // camera, controller, walker.
    bool expect[4];                                 // after the first frame
};

class ModeSwitch : public Locomotion, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ModeSwitch, PairsAreSettledOnTheFirstFrameAndTabSwapsAll) {
    const SwitchCase& c = GetParam();
    wake();
    auto* controller_cam = world.create_object("Controller Camera")->add_component<ho::Camera>();
    auto* npc_cam = world.create_object("Walker Camera")->add_component<ho::Camera>();
    auto* npc = world.create_object("Walker")->add_component<test::WalkerStandIn>();
    auto* mode = world.create_object("Mode Switch")->add_component<game::SpiderModeSwitch>();
    mode->spiderController.reset(controller);
    mode->spiderNPC.reset(npc);
    mode->controllerCam.reset(controller_cam);
    mode->npcCam.reset(npc_cam);
    ho::Component* all[] = {controller_cam, npc_cam, controller, npc};
    const bool authored[] = {c.controller_cam, c.npc_cam, c.controller, c.npc};
    // Flags go in after the references are wired but before any frame has run, so the first frame
    // finds the authored mix and has to settle it.
    for (int i = 0; i < 4; ++i) all[i]->set_enabled(authored[i]);

    // Taking the array by reference fixes its length at four, so a list of another size does not
    // compile.
    auto expect = [&](const bool (&want)[4], const char* when) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(all[i]->enabled(), want[i]) << when << ", flag " << i;
    };
    world.run_frames(1);
    expect(c.expect, "first frame");
    const bool inverted[] = {!c.expect[0], !c.expect[1], !c.expect[2], !c.expect[3]};
    hold(ho::KeyCode::Tab);
    world.run_frames(1);
    expect(inverted, "Tab pressed");
    world.run_frames(3);
    expect(inverted, "Tab held");
    hold(ho::KeyCode::Tab, false);
    // A frame with the key up is needed in between; without it the second press would look like
    // the first still being held.
    world.run_frames(1);
    hold(ho::KeyCode::Tab);
    world.run_frames(1);
    expect(c.expect, "Tab pressed again");
}

// Cameras and controllers are settled as two separate pairs. A pair that agrees, both on or both
// off, goes to the player's side, and a pair that differs is kept as authored. The crossed row
// therefore stays mixed, with the walker's camera and the player's controller.
INSTANTIATE_TEST_SUITE_P(
    Locomotion, ModeSwitch,
    ::testing::Values(SwitchCase{"AllOn", true, true, true, true, {true, false, true, false}},
                      SwitchCase{"AllOff", false, false, false, false, {true, false, true, false}},
                      SwitchCase{"WalkerSideOnly", false, true, false, true, {false, true, false, true}},
                      SwitchCase{"PlayerSideOnly", true, false, true, false, {true, false, true, false}},
                      SwitchCase{"CamerasOnControllersOff", true, true, false, false, {true, false, true, false}},
                      SwitchCase{"Crossed", false, true, true, false, {false, true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeneralSettings, LocksTheCursorWhenCreatedAndEscapeReloadsTheLevel) {
    test::register_locomotion_stand_ins();
    ho::World world;
    auto& input = world.service<ho::Input>();
    world.set_build_scenes({"menu", "glade"});
    std::vector<ho::SceneRequest> requests;
    // Stands in for loading a level: it notes each request and builds a scene with nothing but a
    // fresh settings object, so a reload creates that object again.
    world.set_scene_builder([&](ho::World& w, ho::Scene& scene, const ho::SceneRequest& request) {
        requests.push_back(request);
        scene.create_root(w, "Settings")->add_component<game::GeneralSettings>();
        return true;
    });
    ASSERT_TRUE(world.load_scene_now({1, "glade"}));
    // The load above went through the builder too, so its request is dropped before counting those
    // that Escape causes.
    requests.clear();
    EXPECT_TRUE(input.cursor_locked());

    // Unlocked by hand so that finding the cursor locked after the reload proves the new settings
    // object did it.
    input.set_cursor_locked(false);
    world.run_frames(3);
    EXPECT_TRUE(requests.empty());
    input.set_key(ho::InputSource::script, ho::KeyCode::Escape, true);
    world.run_frames(1);
    ASSERT_EQ(requests.size(), 1u);
    // The level asked for is the active one, index 1, and not the first in the build list.
    EXPECT_EQ(requests[0].build_index, 1);
    EXPECT_EQ(world.active_scene()->build_index(), 1);
    EXPECT_TRUE(input.cursor_locked()) << "the reloaded level locks it again";
    // The reloaded settings object starts life with Escape still down and must not take that for a
    // new press, or the level would keep reloading.
    world.run_frames(3);
    EXPECT_EQ(requests.size(), 1u) << "held, not pressed again";
}

}  // namespace
