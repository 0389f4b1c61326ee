// Transforms: world values through parents, the game's axes (+Z forward, +X right, +Y up), the
// changed flag physics relies on, and moving objects between parents.

#include "core_test_support.h"

#include <glm/gtx/string_cast.hpp>

#include <functional>
#include <tuple>

using namespace core_test;
using ho::euler;
using ho::Object;
using ho::quat;
using ho::vec3;

namespace {

// Builds small object trees, changes them through the transform setters and compares the world
// values read back with values worked out by hand. The first suites set local or world values and
// follow them both ways between parent and child space, down to direction vectors and angles.
// Later tests move ancestors after a read, watch the changed flag and the two change counts around
// such moves, and carry objects from one parent to another. Vectors are compared by distance and
// rotations by the angle between them, so float rounding does not fail a check.
class TransformTest : public CoreTest {};

::testing::AssertionResult near(const vec3& actual, const vec3& expected, float tolerance = 1e-4f) {
    // The distance is taken over the whole vector, not axis by axis. A NaN in either vector makes
    // the comparison false, so it ends as a failure.
    if (glm::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
}

::testing::AssertionResult same_rotation(const quat& actual, const quat& expected, float degrees = 0.01f) {
    // Rotations are judged by one angle in degrees, which the failure message can then report
    // directly.
    float angle = ho::angle_between(actual, expected);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

}  // namespace

// One row holds the local values given to a parent and its child, then the world values expected
// of the child. Rows are filled by position, so the order of the members is part of the table
// below; angles are in degrees.
struct ParentCase {
    const char* name;
    vec3 parent_position, parent_angles, parent_scale;
    vec3 local_position, local_angles, local_scale;
    vec3 expected_position, expected_forward, expected_scale;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParentCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ParentCase& c, std::ostream* os) { *os << c.name; }

class WorldValuesThroughAParent : public CoreTest, public ::testing::WithParamInterface<ParentCase> {};

// Goes both ways: first local values are set and world values read, then world values are set and
// the local ones checked through the parent.
TEST_P(WorldValuesThroughAParent, ComposesAndInvertsLocalValues) {
    const ParentCase& c = GetParam();
    Object* parent = world.create_object("Parent");
    parent->transform().set_local_position(c.parent_position);
    parent->transform().set_local_euler_angles(c.parent_angles);
    parent->transform().set_local_scale(c.parent_scale);
    Object* child = parent->create_child("Child");
    child->transform().set_local_position(c.local_position);
    child->transform().set_local_euler_angles(c.local_angles);
    child->transform().set_local_scale(c.local_scale);
    auto& t = child->transform();

    // The parent scales, then turns, then moves the local position. In the last turned and scaled
    // row (1, 0, 0) doubles to (2, 0, 0), a quarter turn makes it (0, 0, -2), and adding (1, 2, 3)
    // gives (1, 2, 1).
    EXPECT_TRUE(near(t.position(), c.expected_position));
    EXPECT_TRUE(near(t.forward(), c.expected_forward));
    EXPECT_TRUE(near(t.lossy_scale(), c.expected_scale));
    // The parent's rotation stands on the left because the right factor of a quaternion product is
    // applied first: the child turns within the space its parent then turns.
    EXPECT_TRUE(same_rotation(t.rotation(), euler(c.parent_angles) * euler(c.local_angles)));
    EXPECT_TRUE(near(t.transform_point(vec3(0.0f)), c.expected_position));
    // Three different coordinates, one of them negative, so a swapped axis or a lost sign in the
    // round trip would show.
    EXPECT_TRUE(near(t.inverse_transform_point(t.transform_point({0.5f, -1.0f, 2.0f})), {0.5f, -1.0f, 2.0f}));
    EXPECT_TRUE(near(t.inverse_transform_direction(t.transform_direction(ho::vec3_right)), ho::vec3_right));

    // Setting world values finds the local ones that give them.
    const vec3 target{-4.0f, 2.5f, 7.0f};
    const quat turned = euler(10.0f, 45.0f, 0.0f);
    t.set_position(target);
    t.set_rotation(turned);
    // Read after the rotation was set too, so it also shows that turning the child leaves its
    // world position alone.
    EXPECT_TRUE(near(t.position(), target));
    EXPECT_TRUE(same_rotation(t.rotation(), turned));
    // The local position must lead back to the target through the parent. In the "scaled" row it
    // is (-2, 0.75, 3.5): the parent's (0, 1, 0) is taken off and the rest halved.
    EXPECT_TRUE(near(parent->transform().transform_point(t.local_position()), target));
}

// The lambda at the end turns each row's name into part of the test name, so names must be unique
// and use only letters, digits and underscores. In "pitched_down" a positive pitch takes +Z to -Y,
// hence (0, 0, 2) lands on (0, -2, 0).
INSTANTIATE_TEST_SUITE_P(
    Core, WorldValuesThroughAParent,
    ::testing::Values(
        ParentCase{"plain", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 1}, {1, 1, 1}},
        ParentCase{"moved", {5, -1, 2}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {6, 1, 5}, {0, 0, 1}, {1, 1, 1}},
        ParentCase{"turned", {10, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {11, 0, 0}, {1, 0, 0}, {1, 1, 1}},
        ParentCase{"scaled", {0, 1, 0}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 1, 0}, {0, 0, 1}, {2, 2, 2}},
        ParentCase{"turned_scaled_child_turned", {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, {1, 0, 0}, {0, 90, 0}, {1, 3, 1},
                   {1, 2, 1}, {0, 0, -1}, {2, 6, 2}},
        ParentCase{"pitched_down", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 2}, {0, 0, 0}, {1, 1, 1}, {0, -2, 0}, {0, -1, 0},
                   {1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// World angles in degrees, as pitch, yaw and roll about X, Y and Z, with the three axes they must
// give.
struct AxesCase {
    const char* name;
    vec3 angles;
    vec3 forward, right, up;
};
void PrintTo(const AxesCase& c, std::ostream* os) { *os << c.name; }

class DirectionVectors : public CoreTest, public ::testing::WithParamInterface<AxesCase> {};

// All three axes are compared because forward alone says nothing about roll. The angles read back
// are compared as rotations, since different triples can mean the same one.
TEST_P(DirectionVectors, FollowTheRotation) {
    const AxesCase& c = GetParam();
    Object* o = world.create_object("O");
    o->transform().set_rotation(euler(c.angles));
    EXPECT_TRUE(near(o->transform().forward(), c.forward));
    EXPECT_TRUE(near(o->transform().right(), c.right));
    EXPECT_TRUE(near(o->transform().up(), c.up));
    // The angles read back give the same rotation.
    EXPECT_TRUE(same_rotation(euler(o->transform().euler_angles_world()), euler(c.angles)));
}

// "yaw_after_pitch" fixes the order: pitch takes forward to (0, -1, 0), and the yaw about Y leaves
// it there. With yaw first, forward would become (1, 0, 0) and the pitch about X would leave that
// instead.
INSTANTIATE_TEST_SUITE_P(
    Core, DirectionVectors,
    ::testing::Values(AxesCase{"identity", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                      AxesCase{"yaw_right", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                      AxesCase{"yaw_left", {0, -90, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                      AxesCase{"turned_round", {0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                      AxesCase{"pitch_down", {90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                      AxesCase{"roll_left", {0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
                      // Roll first, then pitch, then yaw.
                      AxesCase{"yaw_after_pitch", {90, 90, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the sign of a yaw on the bare quaternion, with no object involved and a tighter tolerance
// than the default.
TEST_F(TransformTest, QuarterTurnAboutUpTakesForwardToRight) {
    EXPECT_TRUE(near(euler(0.0f, 90.0f, 0.0f) * ho::vec3_forward, ho::vec3_right, 1e-6f));
    EXPECT_TRUE(near(euler(0.0f, 90.0f, 0.0f) * ho::vec3_right, ho::vec3_back, 1e-6f));
}

TEST_F(TransformTest, EulerAnglesReadBackAsTheSameRotation) {
    // The list mixes angles outside the returned range with pitches of 90 and 270, where yaw and
    // roll turn about the same axis and cannot be told apart. That is why the numbers themselves
    // are not compared.
    for (vec3 angles : {vec3(10, 20, 30), vec3(0, 270, 0), vec3(350, 45, 10), vec3(80, 200, 300), vec3(-30, -60, -90),
                        vec3(90, 30, 0), vec3(270, 10, 0)}) {
        SCOPED_TRACE(glm::to_string(angles));
        vec3 read = ho::euler_angles(euler(angles));
        EXPECT_TRUE(same_rotation(euler(read), euler(angles), 0.05f));
        for (int i = 0; i < 3; ++i) {
            // Angles come back in [0, 360), so (-30, -60, -90) cannot return as given; (330, 300,
            // 270) is one answer that passes.
            EXPECT_GE(read[i], 0.0f);
            EXPECT_LT(read[i], 360.0f);
        }
    }
}

TEST_F(TransformTest, WorldValuesFollowAMovedAncestor) {
    Object* root = world.create_object("Root");
    Object* mid = root->create_child("Mid");
    Object* leaf = mid->create_child("Leaf");
    mid->transform().set_local_position({0, 0, 2});
    leaf->transform().set_local_position({0, 0, 1});
    // Read once, so cached world values exist to go stale.
    EXPECT_TRUE(near(leaf->transform().position(), {0, 0, 3}));

    // Only the root is turned, yet both descendants swing round it: their distances 2 and 3 along
    // +Z become distances along +X.
    root->transform().set_rotation(euler(0, 90, 0));
    EXPECT_TRUE(near(mid->transform().position(), {2, 0, 0}));
    EXPECT_TRUE(near(leaf->transform().position(), {3, 0, 0}));
    EXPECT_TRUE(near(leaf->transform().forward(), ho::vec3_right));

    // The -90 cancels the root's 90 for everything below mid. The leaf therefore sits one unit
    // along +Z from mid's (2, 0, 0).
    mid->transform().set_local_rotation(euler(0, -90, 0));
    EXPECT_TRUE(near(leaf->transform().position(), {2, 0, 1}));
    EXPECT_TRUE(near(leaf->transform().forward(), ho::vec3_forward));

    root->transform().translate({0, 5, 0});
    EXPECT_TRUE(near(leaf->transform().position(), {2, 5, 1}));
    // Scaling works about the root's own place at (0, 5, 0): the offset (2, 0, 1) grows to (6, 0,
    // 3) while the height stays 5.
    root->transform().set_local_scale({3, 3, 3});
    EXPECT_TRUE(near(leaf->transform().position(), {6, 5, 3}));
    EXPECT_TRUE(near(leaf->transform().lossy_scale(), {3, 3, 3}));
}

TEST_F(TransformTest, ChangedFlagIsSetByAMoveAndOnChildrenOfAMovedParent) {
    Object* root = world.create_object("Root");
    Object* child = root->create_child("Child");
    Object* grandchild = child->create_child("Grandchild");
    Object* sibling = world.create_object("Sibling");
    // Root, child, grandchild, sibling: the same order is used by the other helpers and by the
    // columns of the expected table.
    auto clear_all = [&] {
        for (Object* o : {root, child, grandchild, sibling}) o->transform().clear_changed();
    };
    auto changed = [&] {
        std::vector<bool> out;
        for (Object* o : {root, child, grandchild, sibling}) out.push_back(o->transform().has_changed());
        return out;
    };
    // The moves run one after another on the same objects, so each starts from what the earlier
    // ones left. The reparenting comes last because it takes the child out from under the root.
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"root position", [&] { root->transform().set_position({1, 0, 0}); }},
        {"root rotation", [&] { root->transform().set_rotation(euler(0, 10, 0)); }},
        {"root scale", [&] { root->transform().set_local_scale({2, 2, 2}); }},
        {"child local position", [&] { child->transform().set_local_position({0, 1, 0}); }},
        {"grandchild look_at", [&] { grandchild->transform().look_at({5, 5, 5}); }},
        {"child reparented", [&] { child->set_parent(sibling); }},
    };
    // Row i belongs to move i. Changes spread downwards only: a parent is not marked when its
    // child moves, and the sibling stays unmarked even when it gains a child.
    const std::vector<std::vector<bool>> expected = {
        {true, true, true, false},  {true, true, true, false},   {true, true, true, false},
        {false, true, true, false}, {false, false, true, false}, {false, true, true, false},
    };
    // The change count moves exactly where the flag is set, without anyone clearing it.
    auto counts = [&] {
        std::vector<unsigned long long> out;
        for (Object* o : {root, child, grandchild, sibling}) out.push_back(o->transform().change_count());
        return out;
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(moves[i].first);
        clear_all();
        EXPECT_EQ(changed(), (std::vector<bool>{false, false, false, false}));
        std::vector<unsigned long long> before = counts();
        moves[i].second();
        EXPECT_EQ(changed(), expected[i]);
        std::vector<unsigned long long> after = counts();
        // Asks only whether a count rose, so one move may raise it by more than one.
        for (std::size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k] > before[k], expected[i][k]) << "object " << k;
    }
    // Reading world values is not a change.
    clear_all();
    // The reparenting was the last move, and nothing has read the grandchild's world values since.
    // Working them out now must not count as a change.
    std::vector<unsigned long long> before = counts();
    (void)grandchild->transform().position();
    (void)grandchild->transform().rotation();
    EXPECT_EQ(changed(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(counts(), before);
}

// Physics skips its scan while this count stands still: it must move whenever a watched transform
// or anything above it moves, including above a watched part that was moved under a new parent.
TEST_F(TransformTest, WatchedCountMovesWithEveryMoveAboveAWatchedTransform) {
    Object* root = world.create_object("Root");
    // This is the innermost object, "Watched"; the "Part" between it and the root is not watched
    // itself.
    Object* part = root->create_child("Part")->create_child("Watched");
    part->transform().watch_changes();
    Object* other = world.create_object("Other");
    Object* other_leaf = other->create_child("Leaf");
    Object* holder = world.create_object("Holder");
    // The flag says whether the move must show in the count. Order matters: the holder moves only
    // after it has taken in the watched part, so watching has to follow the new parent.
    const std::vector<std::tuple<const char*, std::function<void()>, bool>> moves = {
        {"root moved", [&] { root->transform().set_position({1, 0, 0}); }, true},
        {"the watched part turned", [&] { part->transform().set_local_rotation(euler(0, 30, 0)); }, true},
        {"an unwatched tree moved", [&] { other->transform().set_position({0, 2, 0}); }, false},
        {"an unwatched leaf moved", [&] { other_leaf->transform().set_local_position({0, 0, 3}); }, false},
        {"the watched part put under the holder", [&] { part->set_parent(holder); }, true},
        {"the holder moved", [&] { holder->transform().set_position({0, 0, 5}); }, true},
    };
    for (const auto& [name, move, counted] : moves) {
        SCOPED_TRACE(name);
        // The count belongs to the class and is shared by all transforms, so only its change
        // across one move means anything.
        const unsigned long long before = ho::Transform::watched_change_count();
        move();
        EXPECT_EQ(ho::Transform::watched_change_count() != before, counted);
    }
    // The part stood at (1, 0, 0) when it changed parents and kept that place, so the holder's
    // move of 5 along Z gives (1, 0, 5).
    EXPECT_TRUE(near(part->transform().position(), {1, 0, 5}));
}

struct ReparentCase {
    bool keep_world;
    vec3 expected_world_position;
    vec3 expected_forward;
    vec3 expected_scale;
};
void PrintTo(const ReparentCase& c, std::ostream* os) { *os << (c.keep_world ? "keep_world" : "keep_local"); }

class Reparenting : public CoreTest, public ::testing::WithParamInterface<ReparentCase> {};

// The object and the holder get the same turn and scale, so taking on the holder's values as well
// shows up in position, direction and size alike.
TEST_P(Reparenting, KeepsWorldValuesOrLocalOnesAsAsked) {
    const ReparentCase& c = GetParam();
    Object* object = world.create_object("Object");
    object->transform().set_position({3, 0, 0});
    object->transform().set_rotation(euler(0, 90, 0));
    object->transform().set_local_scale({2, 2, 2});
    Object* holder = world.create_object("Holder");
    holder->transform().set_position({1, 1, 1});
    holder->transform().set_rotation(euler(0, 90, 0));
    holder->transform().set_local_scale({2, 2, 2});

    object->set_parent(holder, c.keep_world);
    EXPECT_EQ(object->parent(), holder);
    EXPECT_EQ(holder->child(0), object);
    // Once it has a parent, the object must leave the scene's list of roots, which leaves just the
    // holder.
    EXPECT_EQ(world.active_scene()->roots().size(), 1u);
    EXPECT_TRUE(near(object->transform().position(), c.expected_world_position));
    EXPECT_TRUE(near(object->transform().forward(), c.expected_forward));
    EXPECT_TRUE(near(object->transform().lossy_scale(), c.expected_scale));

    // And back to the root, keeping where it now is.
    vec3 before = object->transform().position();
    // Both cases keep world values here, so what the first move led to must stand after the parent
    // is gone.
    object->set_parent(nullptr, true);
    EXPECT_EQ(object->parent(), nullptr);
    EXPECT_EQ(world.active_scene()->roots().size(), 2u);
    EXPECT_TRUE(near(object->transform().position(), before));
    EXPECT_TRUE(near(object->transform().forward(), c.expected_forward));
    EXPECT_TRUE(near(object->transform().lossy_scale(), c.expected_scale));
}

// With local values kept, two quarter turns add up to a half turn, so forward is (0, 0, -1), and
// scale 2 within scale 2 gives 4.
INSTANTIATE_TEST_SUITE_P(
    Core, Reparenting,
    ::testing::Values(ReparentCase{true, {3, 0, 0}, {1, 0, 0}, {2, 2, 2}},
                      // Local (3, 0, 0) doubled and turned a quarter: (0, 0, -6), then moved by (1, 1, 1).
                      ReparentCase{false, {1, 1, -5}, {0, 0, -1}, {4, 4, 4}}),
    [](const auto& info) { return info.param.keep_world ? std::string("keep_world") : std::string("keep_local"); });

TEST_F(TransformTest, ReparentingFollowsTheNewParentsActivity) {
    Object* sleeping = world.create_object("Sleeping");
    sleeping->set_active(false);
    Object* object = world.create_object("Object");
    object->add_component<Probe>("p");
    object->set_parent(sleeping);
    EXPECT_FALSE(object->active_in_hierarchy());
    // The probe wakes and is enabled while its object is still active; the move under a sleeping
    // parent then disables it. No frame runs, so there is no start.
    EXPECT_EQ(hooks_of("p"), (std::vector<std::string>{"awake", "on_enable", "on_disable"}));
    object->set_parent(nullptr);
    EXPECT_TRUE(object->active_in_hierarchy());
    EXPECT_EQ(hooks_of("p").back(), "on_enable");
}

TEST_F(TransformTest, LookAtAndSetForwardAimTheForwardAxis) {
    Object* o = world.create_object("Eye");
    o->transform().set_position({1, 1, 1});
    o->transform().look_at({1, 1, -4});
    EXPECT_TRUE(near(o->transform().forward(), ho::vec3_back));
    EXPECT_TRUE(near(o->transform().up(), ho::vec3_up));
    // The way from (1, 1, 1) is (3, 4, 0), of length 5, which gives (0.6, 0.8, 0).
    o->transform().look_at({4, 5, 1});
    EXPECT_TRUE(near(o->transform().forward(), vec3(0.6f, 0.8f, 0.0f)));
    // Looking at its own position leaves it as it was.
    o->transform().look_at({1, 1, 1});
    // The direction to its own position has no length, and normalizing it would give NaN, which
    // this check would reject.
    EXPECT_TRUE(near(o->transform().forward(), vec3(0.6f, 0.8f, 0.0f)));
    o->transform().set_forward({1, 0, 1});
    EXPECT_TRUE(near(o->transform().forward(), glm::normalize(vec3(1, 0, 1))));
    EXPECT_TRUE(near(o->transform().right(), glm::normalize(vec3(1, 0, -1))));
    o->transform().set_forward({0, 1, 0});  // straight up: still a proper rotation
    EXPECT_TRUE(near(o->transform().forward(), ho::vec3_up));
    // Forward now lies along the up axis, where a right vector built from their cross product
    // would shrink to nothing. Its length is checked, not its direction, which is left open.
    EXPECT_NEAR(glm::length(o->transform().right()), 1.0f, 1e-5f);
}
