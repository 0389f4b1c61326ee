// The bake and the mesh's own queries: ground and obstacles, areas, slopes, water cut out, samples
// that find the ground and samples that fail, paths round what is in the way, bytes that are not a mesh.

#include "nav_test_support.h"

#include "platform/nav/nav_mesh.h"

using namespace nav_test;
using ho::NavMeshHit;
using ho::NavPathStatus;

namespace {

class NavMeshTest : public NavTest {};

TEST_F(NavMeshTest, APathGoesRoundAWallAndEndsAtTheGoal) {
    floor_with_wall();
    ASSERT_NE(navigation().mesh(), nullptr);

    const ho::NavPath path = navigation().find_path(vec3(-4, 0, 0), vec3(4, 0, 0));
    ASSERT_EQ(path.status, NavPathStatus::complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_TRUE(near(path.corners.front(), vec3(-4, 0, 0), 0.2f));
    EXPECT_TRUE(near(path.corners.back(), vec3(4, 0, 0), 0.2f));
    // It turns past an end of the wall (5 m from the middle), with the agent's radius to spare.
    bool round_the_end = false;
    for (const vec3& c : path.corners) round_the_end |= std::abs(c.z) > 5.2f;
    EXPECT_TRUE(round_the_end);
    // No corner is inside the wall or the margin an agent keeps from it.
    for (const vec3& c : path.corners) EXPECT_FALSE(std::abs(c.x) < 0.8f && std::abs(c.z) < 5.2f) << glm::to_string(c);
}

TEST_F(NavMeshTest, SamplesFindTheNearestGroundOfTheirMaskWithinTheirRadius) {
    ground("Floor", vec3(0.0f), 20.0f);
    box("Rock", vec3(5.0f, 1.0f, 5.0f), vec3(3.0f, 2.0f, 3.0f));
    // A raised platform marked area 2.
    ho::BoxCollider* stage = box("Stage", vec3(-5.0f, 0.25f, -5.0f), vec3(6.0f, 0.5f, 6.0f));
    stage->object().add_component<ho::NavArea>()->area = 2;
    bake();

    struct Case {
        const char* what;
        vec3 source;
        float radius;
        int mask;
        bool hit;
        vec3 expected;
        int area;
    };
    const Case cases[] = {
        {"just above the floor", vec3(2, 0.5f, 2), 1.0f, 1, true, vec3(2, 0, 2), 1},
        {"beside the floor, within reach", vec3(2, 0, 11), 2.0f, -1, true, vec3(2, 0, 9.3f), 1},
        {"far off the floor", vec3(50, 0, 50), 5.0f, -1, false, vec3(50, 0, 50), 0},
        {"on top of the rock, which is no ground", vec3(5, 2.1f, 5), 1.0f, -1, false, vec3(5, 2.1f, 5), 0},
        {"on the stage, any area", vec3(-5, 0.6f, -5), 1.0f, -1, true, vec3(-5, 0.5f, -5), 2},
        {"on the stage, ground only", vec3(-5, 0.6f, -5), 1.0f, 1, false, vec3(-5, 0.6f, -5), 0},
        {"a radius of nothing", vec3(2, 0.5f, 2), 0.0f, -1, false, vec3(2, 0.5f, 2), 0},
        {"a point that is not a number", vec3(NAN, 0, 0), 5.0f, -1, false, vec3(NAN, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavMeshHit hit = navigation().sample_position(c.source, c.radius, c.mask);
        EXPECT_EQ(hit.hit, c.hit);
        EXPECT_EQ(hit.area, c.area);
        if (c.hit) {
            // The floor's edge is eroded by the agent's radius (0.4 m) rounded up to cells, and a cell more.
            EXPECT_TRUE(near(hit.position, c.expected, 0.35f));
            EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.source), 1e-4f);
            EXPECT_LE(hit.distance, c.radius);
        } else if (std::isfinite(c.source.x)) {
            EXPECT_EQ(hit.position, c.source);
        }
    }
}

TEST_F(NavMeshTest, SteepSlopesAndWaterAreNotWalkable) {
    // A floor that rises at 60 degrees beyond x = 4, and a pool tagged as water at x < -4.
    ground("Floor", vec3(0.0f), 20.0f, [](float x, float) { return x > 4.0f ? (x - 4.0f) * 1.732f : 0.0f; });
    ho::BoxCollider* pool = box("Pool", vec3(-7.0f, 0.0f, 0.0f), vec3(4.0f, 1.0f, 20.0f));
    pool->set_trigger(true);
    pool->object().set_tag("water");
    bake();

    EXPECT_TRUE(navigation().sample_position(vec3(0, 0, 0), 0.5f).hit);
    EXPECT_FALSE(navigation().sample_position(vec3(7, 5.2f, 0), 0.5f).hit) << "the slope";
    EXPECT_FALSE(navigation().sample_position(vec3(-7, 0, 0), 0.5f).hit) << "the water";
    EXPECT_EQ(navigation().find_path(vec3(0, 0, 0), vec3(-8, 0, 0)).status, NavPathStatus::invalid);
}

TEST_F(NavMeshTest, AGentleSlopeIsGround) {
    ground("Hill", vec3(0.0f), 20.0f, [](float x, float) { return x * 0.36f; });  // 20 degrees
    bake();
    const NavMeshHit hit = navigation().sample_position(vec3(5, 2.2f, 0), 1.0f);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.y, 1.8f, 0.15f);
}

TEST_F(NavMeshTest, NothingWalkableMakesNoMeshAndSamplesFail) {
    box("Crate", vec3(0.0f), vec3(2.0f));
    bake();
    EXPECT_EQ(navigation().mesh(), nullptr);
    EXPECT_TRUE(log.contains("nothing is walkable") || log.contains("no ground to walk on"));
    EXPECT_FALSE(navigation().sample_position(vec3(0, 1, 0), 10.0f).hit);
    EXPECT_EQ(navigation().find_path(vec3(0, 1, 0), vec3(1, 1, 0)).status, NavPathStatus::invalid);
}

TEST_F(NavMeshTest, BytesThatAreNotAMeshAreRefused) {
    ground("Floor", vec3(0.0f), 20.0f);
    bake();
    const std::vector<std::uint8_t> good = navigation().mesh()->to_bytes();
    std::string error;
    ASSERT_NE(ho::NavMesh::from_bytes(good, error), nullptr) << error;

    std::vector<std::uint8_t> short_by_one(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> bad_magic = good;
    bad_magic[0] ^= 0xff;
    std::vector<std::uint8_t> grown_count = good;
    // The header's polygon count (after magic, version, x, y, layer, user id).
    grown_count[24] += 1;
    for (const auto& bytes : {std::vector<std::uint8_t>{}, short_by_one, bad_magic, grown_count}) {
        error.clear();
        EXPECT_EQ(ho::NavMesh::from_bytes(bytes, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
