/*
 * Checks casts whose two ends can each ride on a different object: where the ends lie, how
 * direction, length and radius follow from them, and what the physics world then reports. Points
 * are given in world coordinates, the carrier is moved, turned or scaled, and the ends are read
 * back. The carrier starts shifted, turned and doubled in size, so confusing world and local
 * values gives a wrong number instead of passing by luck. The last test resets it to keep the
 * distances to its boxes simple.
 */
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "player/raycasting.h"
#include "player_fixture.h"

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult near(const ho::vec3& actual, const ho::vec3& expected, float tolerance = 1e-5f) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class Casts : public ::testing::Test {
protected:
    void SetUp() override {
        test::register_everything();
        physics = &world.service<ho::PhysicsWorld>();
        parent = world.create_object("Carrier");
        parent->transform().set_position({1.0f, 2.0f, 3.0f});
        // A quarter turn about the vertical, so the carrier's forward points along the world's x
        // axis.
        parent->transform().set_rotation(ho::euler(0.0f, 90.0f, 0.0f));
        parent->transform().set_local_scale({2.0f, 2.0f, 2.0f});
    }

    ho::Object* box(const ho::vec3& at, const ho::vec3& size, int layer = 0) {
        ho::Object* o = world.create_object("Box");
        o->set_layer(layer);
        o->transform().set_position(at);
        o->add_component<ho::BoxCollider>()->set_size(size);
        return o;
    }

    ho::World world;
    ho::PhysicsWorld* physics = nullptr;
    ho::Object* parent = nullptr;
};

TEST_F(Casts, APointOnAParentMovesWithItAndKeepsItsPlaceWhenItChangesParent) {
    game::PositionRelative free({4.0f, 5.0f, 6.0f}, nullptr);
    game::PositionRelative riding({1.0f, 2.0f, 5.0f}, parent);  // 2 ahead of the carrier in the world
    EXPECT_EQ(free.getLocalPosition(), ho::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(near(riding.getWorldPosition(), {1.0f, 2.0f, 5.0f}));
    // The offset (0, 0, 2) from the carrier turns back to (-2, 0, 0) in its frame, and its scale
    // of 2 halves that to -1.
    EXPECT_TRUE(near(riding.getLocalPosition(), {-1.0f, 0.0f, 0.0f})) << "in the carrier's scaled, turned frame";

    parent->transform().set_position({0.0f, 0.0f, 0.0f});
    parent->transform().set_rotation(ho::quat_identity());
    // The local -1 is kept and the scale is still 2, so without the shift and turn the point lies
    // at -2.
    EXPECT_TRUE(near(riding.getWorldPosition(), {-2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(free.getWorldPosition(), ho::vec3(4.0f, 5.0f, 6.0f));

    // Changing the parent recomputes the local value so that the point stays where it is in the
    // world; afterwards the old carrier's moves no longer reach it.
    riding.setParent(nullptr);
    EXPECT_TRUE(near(riding.getWorldPosition(), {-2.0f, 0.0f, 0.0f}));
    parent->transform().set_position({10.0f, 0.0f, 0.0f});
    EXPECT_TRUE(near(riding.getWorldPosition(), {-2.0f, 0.0f, 0.0f})) << "no longer riding";

    free.setParent(parent);
    EXPECT_TRUE(near(free.getWorldPosition(), {4.0f, 5.0f, 6.0f}));
    parent->transform().translate({0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(near(free.getWorldPosition(), {4.0f, 6.0f, 6.0f}));
    free.setWorldPosition({0.0f, 0.0f, 0.0f});
    // The carrier is at (10, 1, 0) by now, so the offset (-10, -1, 0) is halved by its scale.
    EXPECT_TRUE(near(free.getLocalPosition(), {-5.0f, -0.5f, 0.0f}));
}

TEST_F(Casts, EndsOnDifferentParentsGiveTheDirectionAndDistanceBetweenThem) {
    game::RayCast ray({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 7.0f}, parent, nullptr);
    // The direction is the plain difference between end and origin, not a unit vector, so its
    // length equals the distance.
    EXPECT_TRUE(near(ray.getDirection(), {0.0f, 0.0f, 4.0f}));
    EXPECT_FLOAT_EQ(ray.getDistance(), 4.0f);
    // Only the origin rides. It goes to (1, 5, 7), straight above the fixed end at (1, 2, 7),
    // which leaves a distance of 3.
    parent->transform().translate({0.0f, 3.0f, 4.0f});
    EXPECT_TRUE(near(ray.getOrigin(), {1.0f, 5.0f, 7.0f}));
    EXPECT_TRUE(near(ray.getEnd(), {1.0f, 2.0f, 7.0f}));
    EXPECT_TRUE(near(ray.getDirection(), {0.0f, -3.0f, 0.0f}));
    EXPECT_FLOAT_EQ(ray.getDistance(), 3.0f);

    // The end keeps its place when attached, and from then on a move of the carrier shifts both
    // ends alike.
    ray.setParentEnd(parent);
    parent->transform().translate({1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(near(ray.getDirection(), {0.0f, -3.0f, 0.0f})) << "both ends ride now";
    ray.setEnd({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(near(ray.getEnd(), {0.0f, 0.0f, 0.0f}));
}

TEST_F(Casts, ADirectionAndDistanceOrASetDistanceKeepTheDirection) {
    struct Case {
        const char* name;
        ho::vec3 direction;
        float distance;
        ho::vec3 end;
    };
    const ho::vec3 origin{1.0f, 2.0f, 3.0f};
    // The direction is brought to length one before the distance is applied: (0, 3, 4) has length
    // 5 and still ends 10 away, at (0, 6, 8). A length of 0.0005 still counts, but 0.000005 is
    // treated as no direction and leaves the end on the origin.
    const Case cases[] = {
        {"unit direction", {0.0f, 0.6f, 0.8f}, 10.0f, origin + ho::vec3(0.0f, 6.0f, 8.0f)},
        {"long direction", {0.0f, 3.0f, 4.0f}, 10.0f, origin + ho::vec3(0.0f, 6.0f, 8.0f)},
        {"short direction", {0.0f, 0.0003f, 0.0004f}, 10.0f, origin + ho::vec3(0.0f, 6.0f, 8.0f)},
        {"too short to have one", {0.0f, 0.000003f, 0.000004f}, 10.0f, origin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::RayCast ray(origin, c.direction, c.distance);
        EXPECT_TRUE(near(ray.getEnd(), c.end, 1e-4f));
        game::SphereCast sphere(origin, c.direction, c.distance, 0.5f);
        EXPECT_TRUE(near(sphere.getEnd(), c.end, 1e-4f));
    }

    // Both ends ride on the doubled carrier, so this also shows that setDistance takes world
    // units. It moves the end alone, and going from 2 to 25 to 0.5 must not bend the line.
    game::RayCast ray(origin, {0.0f, 3.0f, 4.0f}, 10.0f, parent, parent);
    for (float d : {2.0f, 25.0f, 0.5f}) {
        ray.setDistance(d);
        EXPECT_NEAR(ray.getDistance(), d, 1e-4f);
        EXPECT_TRUE(near(glm::normalize(ray.getDirection()), {0.0f, 0.6f, 0.8f}));
        EXPECT_TRUE(near(ray.getOrigin(), origin));
    }
}

TEST_F(Casts, ASpheresRadiusScalesWithItsOriginParentsDepthScale) {
    game::SphereCast plain({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f);
    EXPECT_FLOAT_EQ(plain.getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(game::SphereCast().getRadius(), 1.0f);

    // The carrier's depth scale is 2 here, so a radius of 0.5 amounts to 0.25 for each unit of
    // scale.
    game::SphereCast riding({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 9.0f}, 0.5f, parent, nullptr);
    EXPECT_FLOAT_EQ(riding.getRadius(), 0.5f) << "as given while the parent keeps its scale";
    struct Case {
        ho::vec3 scale;
        float radius;
    };
    // Only z matters: 0.25 times 4 gives 1, and a scale of 8 in x and y with 1 in z gives 0.25.
    for (const Case& c : {Case{{2.0f, 2.0f, 4.0f}, 1.0f}, Case{{8.0f, 8.0f, 1.0f}, 0.25f}, Case{{1.0f, 1.0f, 2.0f}, 0.5f}}) {
        parent->transform().set_local_scale(c.scale);
        EXPECT_FLOAT_EQ(riding.getRadius(), c.radius) << c.scale.z;
    }
    // Set while the depth scale is 2, so 3 is the radius now and 1.5 once the scale returns to 1.
    riding.setRadius(3.0f);
    EXPECT_FLOAT_EQ(riding.getRadius(), 3.0f);
    parent->transform().set_local_scale({1.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(riding.getRadius(), 1.5f);

    // The end's parent has no say.
    game::SphereCast end_riding({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, nullptr, parent);
    parent->transform().set_local_scale({5.0f, 5.0f, 5.0f});
    EXPECT_FLOAT_EQ(end_riding.getRadius(), 0.5f);
}

TEST_F(Casts, TheCastsReachAsFarAsTheirLengthWithTheirRadius) {
    parent->transform().set_position({0.0f, 0.0f, 0.0f});
    parent->transform().set_rotation(ho::quat_identity());
    parent->transform().set_local_scale({1.0f, 1.0f, 1.0f});
    box({0.8f, 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f});  // its near face at z = 4.5, 0.3 to the side of the line
    box({0.0f, 0.0f, 9.0f}, {1.0f, 1.0f, 1.0f}, 4);
    const ho::LayerMask first = ho::layer_bit(0);
    ho::RaycastHit hit;

    // Ends at z = 4.4, just short of the face at 4.5, so a hit would mean the cast ignores its
    // length.
    game::RayCast short_ray({0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 4.4f});
    EXPECT_FALSE(short_ray.castRay(*physics, hit, ho::all_layers, ho::QueryTriggers::ignore));
    game::RayCast ray({0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 10.0f});
    ASSERT_TRUE(ray.castRay(*physics, hit, ho::all_layers, ho::QueryTriggers::ignore));
    EXPECT_TRUE(near(hit.point, {0.5f, 0.0f, 4.5f}, 1e-3f));
    // At x = 0.5 the line runs right along the side of the box on layer 4; the mask leaves that
    // box out and makes the count certain.
    EXPECT_EQ(ray.castRayAll(*physics, first, ho::QueryTriggers::ignore).size(), 1u);

    // On the line through x = 0 a ray passes beside the box; a wide enough sphere touches it.
    game::SphereCast sphere({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 0.2f, parent, nullptr);
    // With a radius of 0.2 the sphere passes the box, whose side is 0.3 from the line.
    EXPECT_FALSE(sphere.castRay(*physics, hit, first, ho::QueryTriggers::ignore));
    // The sphere's origin sits on the carrier's own, so scaling changes the radius without moving
    // the cast.
    parent->transform().set_local_scale({1.0f, 1.0f, 2.0f});  // the sphere is now 0.4 across the line
    ASSERT_TRUE(sphere.castRay(*physics, hit, first, ho::QueryTriggers::ignore));
    EXPECT_NEAR(hit.point.x, 0.3f, 0.03f) << "at the box's edge, which the physics rounds a little";
    EXPECT_NEAR(hit.point.z, 4.5f, 0.03f);
    const auto all = sphere.castRayAll(*physics, ho::all_layers, ho::QueryTriggers::ignore);
    ASSERT_EQ(all.size(), 2u) << "the box straight ahead on layer 4 as well";
    // The hits come back nearest first.
    EXPECT_LT(all[0].distance, all[1].distance);
    EXPECT_EQ(sphere.castRayAll(*physics, first, ho::QueryTriggers::ignore).size(), 1u);
}

}  // namespace
