/*
 * Drives a game::Squirrel with scripted key presses and checks which animator booleans it leaves
 * true. The fixture puts the squirrel and its animator on one object; hold() feeds keys in and
 * runs frames, then true_poses() reads the animator and logged_times() the captured log. The first
 * tests look at the immediate pose changes, the later ones at the half-second routines that two of
 * the keys start. Time moves in fixed frames of 0.1 s, so a routine's end can be found by counting
 * frames.
 */
#include "player/squirrel.h"

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using ho::KeyCode;

// Each case's expected set is built from this list, so a pose missing here would be neither preset
// nor expected.
const char* const poses[] = {"idle", "walk", "run",  "runleft", "runright", "left",
                             "right", "up",  "down", "stand",   "eat",      "die"};

class SquirrelDriver : public ::testing::Test {
protected:
    void SetUp() override {
        model = world.create_object("Squirrel");
        anim = model->add_component<ho::Animator>();
        driver = model->add_component<game::Squirrel>();
    }

    // Held for `count` frames of 0.1 s, then let go.
    void hold(std::initializer_list<KeyCode> keys, int count = 1) {
        auto& input = world.service<ho::Input>();
        // The keys go down before the frames run and stay down through all of them; letting go
        // afterwards keeps them out of the next hold().
        for (KeyCode k : keys) input.set_key(ho::InputSource::script, k, true);
        frames(count);
        input.release_all(ho::InputSource::script);
    }
    void frames(int n) { world.run_frames(n, 0.1); }
    void set_all(bool value) {
        for (const char* p : poses) anim->set_bool(p, value);
    }
    std::set<std::string> true_poses() const {
        std::set<std::string> out;
        for (const auto& [name, value] : anim->booleans())
            if (value) out.insert(name);
        return out;
    }
    std::vector<float> logged_times() const {
        std::vector<float> out;
        // strtof reads the number at the start of the text and stops at the first other character,
        // so a log line has to open with its time in seconds.
        for (const auto& text : log.texts()) out.push_back(std::strtof(text.c_str(), nullptr));
        return out;
    }

    ho::World world;
    ho::LogCapture log;
    ho::Object* model = nullptr;
    ho::Animator* anim = nullptr;
    game::Squirrel* driver = nullptr;
};

TEST_F(SquirrelDriver, EachKeySetsItsPoseClearsItsRivalsAndLeavesTheRest) {
    struct Case {
        KeyCode key;
        const char* on;
        // Poses the key must write false. Those in neither on nor off must keep the true they were
        // given.
        std::set<std::string> off;
    };
    const Case cases[] = {
        {KeyCode::UpArrow, "run", {"idle", "runleft", "runright", "walk", "left", "right", "stand", "eat"}},
        {KeyCode::DownArrow, "idle", {"run", "runleft", "runright", "walk", "left", "right", "stand", "eat"}},
        {KeyCode::S, "idle", {"run", "runleft", "runright", "walk", "left", "right", "stand", "eat"}},
        {KeyCode::LeftArrow, "runleft", {"runright", "run", "idle", "walk", "left", "right", "stand", "eat"}},
        {KeyCode::RightArrow, "runright", {"runleft", "run", "idle", "walk", "left", "right", "stand", "eat"}},
        {KeyCode::W, "walk", {"left", "right", "run", "runleft", "runright", "idle", "stand", "eat"}},
        {KeyCode::A, "left", {"walk", "right", "run", "runleft", "runright", "idle", "stand", "eat"}},
        {KeyCode::D, "right", {"left", "walk", "run", "runleft", "runright", "idle", "stand", "eat"}},
        {KeyCode::Alpha1, "up", {"walk", "right", "left", "run", "runleft", "runright", "idle"}},
        {KeyCode::Alpha2, "down", {"up", "walk", "right", "run", "runleft", "runright", "idle", "stand"}},
        {KeyCode::Alpha3, "eat", {"down", "up", "walk", "right", "left", "run", "runleft", "runright", "idle", "stand"}},
        {KeyCode::Alpha0, "die", {"run", "runleft", "runright"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on);
        // Every other pose starts true, the key's own one false: what changed shows what was written.
        set_all(true);
        anim->set_bool(c.on, false);
        hold({c.key});
        std::set<std::string> expected;
        for (const char* p : poses)
            if (!c.off.count(p)) expected.insert(p);
        EXPECT_EQ(true_poses(), expected);
        // Alpha1 and Alpha2 leave routines waiting half a second, which is five frames; stopped
        // here, they cannot write into a case that runs later.
        world.stop_routines(*driver);
    }
}

TEST_F(SquirrelDriver, WithSeveralKeysHeldTheLaterBlockWins) {
    struct Case {
        // Aggregate initialization keeps each list's backing array alive as long as the cases
        // array, so rows are used by reference; a copied Case must not outlive them.
        std::initializer_list<KeyCode> keys;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {{KeyCode::UpArrow, KeyCode::W}, {"walk"}},
        {{KeyCode::DownArrow, KeyCode::S}, {"idle"}},
        {{KeyCode::W, KeyCode::LeftArrow}, {"walk"}},
        {{KeyCode::RightArrow, KeyCode::Alpha3}, {"eat"}},
        // Dying clears only the running poses, so the walk set by an earlier block stays.
        {{KeyCode::W, KeyCode::UpArrow, KeyCode::Alpha0}, {"walk", "die"}},
    };
    for (const auto& c : cases) {
        set_all(false);
        hold(c.keys);
        EXPECT_EQ(true_poses(), c.expected);
    }
}

TEST_F(SquirrelDriver, NoKeyHeldWritesNothing) {
    frames(5);
    EXPECT_TRUE(anim->booleans().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SquirrelDriver, RearingUpTurnsIntoStandingHalfASecondLater) {
    hold({KeyCode::Alpha1});  // at 0.1 s
    EXPECT_TRUE(anim->get_bool("up"));
    // The routine starts at 0.1 s and waits 0.5 s, so it ends at 0.6 s. The checks sit a frame
    // either side of that, at 0.5 s and 0.7 s.
    frames(4);  // 0.5 s
    EXPECT_TRUE(anim->get_bool("up"));
    EXPECT_FALSE(anim->get_bool("stand"));
    frames(2);  // 0.7 s
    EXPECT_TRUE(anim->get_bool("stand"));
    EXPECT_FALSE(anim->get_bool("up"));
    const auto times = logged_times();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 0.1f, 1e-4f);
    EXPECT_NEAR(times[1], 0.6f, 1e-4f);
}

TEST_F(SquirrelDriver, CrouchingTurnsIntoStandingAndIdling) {
    anim->set_bool("up", true);
    hold({KeyCode::Alpha2});
    EXPECT_TRUE(anim->get_bool("down"));
    EXPECT_FALSE(anim->get_bool("up"));
    EXPECT_EQ(world.running_routine_count(), 2u);
    frames(6);
    EXPECT_EQ(true_poses(), (std::set<std::string>{"stand", "idle"}));
    EXPECT_EQ(world.running_routine_count(), 0u);
    // Both routines note when they start and when they finish waiting.
    const auto times = logged_times();
    ASSERT_EQ(times.size(), 4u);
    EXPECT_NEAR(times[0], 0.1f, 1e-4f);
    EXPECT_NEAR(times[1], 0.1f, 1e-4f);
    EXPECT_NEAR(times[2], 0.6f, 1e-4f);
    EXPECT_NEAR(times[3], 0.6f, 1e-4f);
}

TEST_F(SquirrelDriver, AKeyHeldForSeveralFramesStartsARoutineInEach) {
    hold({KeyCode::Alpha1}, 3);
    // Alpha1 starts one routine a frame, making 3; Alpha2 starts two a frame, adding 4. The total
    // of 7 is read at 0.5 s, before the first ends at 0.6 s. With a line at each start and each
    // finish they log 14.
    EXPECT_EQ(world.running_routine_count(), 3u);
    hold({KeyCode::Alpha2}, 2);
    EXPECT_EQ(world.running_routine_count(), 7u);
    frames(10);
    EXPECT_EQ(world.running_routine_count(), 0u);
    EXPECT_EQ(log.lines().size(), 14u);
}

TEST_F(SquirrelDriver, RoutinesStopWhenTheSquirrelIsDeactivated) {
    hold({KeyCode::Alpha2});
    model->set_active(false);
    EXPECT_EQ(world.running_routine_count(), 0u);
    frames(10);
    model->set_active(true);
    frames(1);
    // Deactivation drops the routines rather than pausing them, so down is still set after
    // switching back on and neither stand nor idle arrives.
    EXPECT_EQ(true_poses(), (std::set<std::string>{"down"}));
}

TEST_F(SquirrelDriver, ATimeScaleOfZeroHoldsTheRoutines) {
    hold({KeyCode::Alpha1});
    world.set_time_scale(0.0f);
    frames(20);
    EXPECT_TRUE(anim->get_bool("up"));
    EXPECT_FALSE(anim->get_bool("stand"));
    world.set_time_scale(1.0f);
    // The 20 frames at scale zero did not count towards the wait; these six give 0.6 s, enough for
    // its 0.5 s.
    frames(6);
    EXPECT_TRUE(anim->get_bool("stand"));
    EXPECT_FALSE(anim->get_bool("up"));
}

TEST_F(SquirrelDriver, WithoutAControllerItSaysSoAndWritesNothing) {
    ho::Object* bare = world.create_object("Bare");
    bare->add_component<game::Squirrel>();
    hold({KeyCode::UpArrow});
    // The fixture's own squirrel gets the same key without complaint, so the single error belongs
    // to Bare. Three more frames with the key held add none: it is reported once, not per frame.
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_TRUE(log.contains("Bare"));
    hold({KeyCode::UpArrow}, 3);
    EXPECT_EQ(log.errors(), 1u);
}

}  // namespace
