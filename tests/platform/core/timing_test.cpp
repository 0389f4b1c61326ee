// Delayed calls and timed routines: when they fall due in scaled time, what they survive (an
// inactive object for calls) and what ends them (the component's end for calls, deactivation for
// routines). Also the checks on time settings.

#include "core_test_support.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace core_test;
using ho::Object;
using ho::Routine;
using ho::World;

namespace {

class TimingTest : public CoreTest {};

// Length in seconds of one frame at 60 frames per second. The frame counts in these tests rely on
// run_frames() using the same length, so 30 frames make 0.5 s.
constexpr double frame = 1.0 / 60.0;

// Runs the routines the tests start and notes where they got to.
class Mover : public ho::ComponentOf<Mover> {
public:
    // Notes the frame count, then suspends, once per round. It also suspends after the last note,
    // so `finished` is set one resume later: count_frames(3) needs three resumes after its first
    // stretch.
    Routine count_frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            resumed_frames.push_back(time().frame_count());
            note("mover", "frame");
            co_await ho::next_frame();
        }
        finished = true;
    }
    Routine after(float seconds) {
        co_await ho::wait_seconds(seconds);
        woke_at = time().time();
        finished = true;
    }
    // Starts a routine on `other` and carries on afterwards, if it still may.
    Routine hand_over(Mover& other) {
        note("hand_over", "before");
        // start_routine() runs the first stretch of switch_off() before it returns, so this
        // routine's own object is already inactive when "after" is noted. `other` is not used
        // beyond the co_await, so the reference need not stay valid past this stretch.
        other.start_routine(other.switch_off(*this));
        note("hand_over", "after");
        co_await ho::next_frame();
        note("hand_over", "resumed");
    }
    // Switches `victim`'s object off in its first stretch.
    Routine switch_off(Mover& victim) {
        victim.object().set_active(false);
        co_await ho::next_frame();
        note("switch_off", "resumed");
    }

    // The frame count read at the start of each stretch of count_frames(), including the first,
    // which runs inside start_routine().
    std::vector<int> resumed_frames;
    // Negative until after() wakes, so a test can tell "never woke" from "woke at time 0".
    float woke_at = -1.0f;
    bool finished = false;
};

}  // namespace

// ---- delayed calls -----------------------------------------------------------------------------

TEST_F(TimingTest, DelayedCallFallsDueInScaledTimeEvenWhileItsObjectIsInactive) {
    Object* object = world.create_object("Acorn");
    Counter* counter = object->add_component<Counter>();
    counter->invoke("Bump", 0.5f);
    EXPECT_TRUE(counter->is_invoking("Bump"));
    // Switched off after the call was scheduled: the pending call must neither be dropped nor held
    // back.
    object->set_active(false);

    world.run_frames(29);  // 0.483 s
    EXPECT_EQ(counter->bumps, 0);
    world.step(frame);     // 0.5 s
    EXPECT_EQ(counter->bumps, 1);
    EXPECT_FALSE(counter->is_invoking("Bump"));
    // Another second of frames shows that the call runs once and does not repeat.
    world.run_frames(60);
    EXPECT_EQ(counter->bumps, 1);
    EXPECT_EQ(world.pending_call_count(), 0u);
}

TEST_F(TimingTest, DelayedCallHoldsWhileTimeIsStopped) {
    Counter* counter = world.create_object("Acorn")->add_component<Counter>();
    counter->invoke("Bump", 0.25f);
    world.run_frames(6);  // 0.1 s
    world.set_time_scale(0.0f);
    // 600 frames would be 10 s at normal speed, far beyond the delay, but at scale 0 they add
    // nothing to the 0.1 s already passed.
    world.run_frames(600);
    EXPECT_EQ(counter->bumps, 0);
    world.set_time_scale(1.0f);
    world.run_frames(8);  // 0.233 s
    EXPECT_EQ(counter->bumps, 0);
    // 6 + 8 + 1 frames at full scale make 15, and 15/60 is the 0.25 s asked for.
    world.run_frames(1);
    EXPECT_EQ(counter->bumps, 1);
    ASSERT_EQ(counter->bump_times.size(), 1u);
    // The recorded time is scaled time, so the stopped stretch does not show in it.
    EXPECT_NEAR(counter->bump_times[0], 0.25f, 1e-4f);
}

TEST_F(TimingTest, ZeroDelayCallWaitsForTheFrameAndBadOperationsAreReportedWhenDue) {
    Counter* counter = world.create_object("Acorn")->add_component<Counter>();
    // invoke() does not check the operation. The name and argument are checked when the call falls
    // due, which is why no error is logged before the first step.
    counter->invoke("Add", 0.0f);  // takes an int, which a delayed call cannot give
    counter->invoke("Nope", 0.0f);
    counter->invoke("Bump", 0.0f);
    EXPECT_EQ(counter->bumps, 0);
    EXPECT_EQ(log.errors(), 0u);
    world.step(frame);
    // The two failed calls ahead of it do not keep Bump from running in the same frame.
    EXPECT_EQ(counter->bumps, 1);
    EXPECT_EQ(counter->total, 0);
    EXPECT_EQ(log.errors(), 2u);
    EXPECT_EQ(log.count("CoreTestCounter.Add takes an int"), 1u);
    EXPECT_EQ(log.count("has no operation 'Nope'"), 1u);
}

// One way for a component to come to its end. The function receives the world, the root, the owner
// and the component, and each row uses what it needs.
struct OwnerEnd {
    const char* name;
    std::function<void(World&, Object& root, Object& owner, Counter&)> end;
};
void PrintTo(const OwnerEnd& c, std::ostream* os) { *os << c.name; }

class DelayedCallOwnerEnds : public CoreTest, public ::testing::WithParamInterface<OwnerEnd> {};

TEST_P(DelayedCallOwnerEnds, CallDiesWithItsComponent) {
    // Needed by the "scene_replaced" row, where load_scene("Fresh") has the builder make the new
    // scene. The other rows do not load a scene.
    world.set_scene_builder([](World& w, ho::Scene& s, const ho::SceneRequest&) {
        s.create_root(w, "Fresh");
        return true;
    });
    Object* root = world.create_object("Root");
    Object* owner = root->create_child("Owner");
    Counter* counter = owner->add_component<Counter>();
    counter->invoke("Bump", 0.1f);
    // Two calls with different delays, so that the end of the component has to clear more than one
    // entry.
    counter->invoke("Bump", 0.3f);
    world.step(frame);
    GetParam().end(world, *root, *owner, *counter);
    // One more frame lets the destruction or scene change take effect. Only about 0.033 s has
    // passed by then, so a pending count of zero means the calls were dropped, not run.
    world.step(frame);
    EXPECT_EQ(world.pending_call_count(), 0u);
    // Runs well past both due times. The counter may no longer exist, so the log is checked
    // instead of its fields.
    world.run_frames(60);
    EXPECT_EQ(log.errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Core, DelayedCallOwnerEnds,
    ::testing::Values(OwnerEnd{"component_destroyed", [](World& w, Object&, Object&, Counter& c) { w.destroy(&c); }},
                      OwnerEnd{"object_destroyed", [](World& w, Object&, Object& o, Counter&) { w.destroy(&o); }},
                      OwnerEnd{"parent_destroyed", [](World& w, Object& r, Object&, Counter&) { w.destroy(&r); }},
                      OwnerEnd{"scene_replaced",
                               [](World& w, Object&, Object&, Counter&) { w.load_scene("Fresh"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimingTest, CancelInvokeStopsOneOperationOrAll) {
    Counter* counter = world.create_object("Acorn")->add_component<Counter>();
    Counter* other = world.create_object("Other")->add_component<Counter>();
    counter->invoke("Bump", 0.1f);
    counter->invoke("Toggle", 0.1f);
    other->invoke("Bump", 0.1f);
    // Matches both the component and the name: the counter's Toggle and the other component's Bump
    // stay pending.
    counter->cancel_invoke("Bump");
    EXPECT_FALSE(counter->is_invoking("Bump"));
    EXPECT_TRUE(counter->is_invoking("Toggle"));
    EXPECT_TRUE(other->is_invoking("Bump"));

    // A cancelled name can be scheduled again, and twice at once. The cancel without a name then
    // removes both of these and the Toggle left from before, but not the other component's call.
    counter->invoke("Bump", 0.2f);
    counter->invoke("Bump", 0.3f);
    counter->cancel_invoke();
    EXPECT_FALSE(counter->is_invoking("Bump"));
    EXPECT_FALSE(counter->is_invoking("Toggle"));
    run_seconds(1.0);
    EXPECT_EQ(counter->bumps, 0);
    EXPECT_EQ(other->bumps, 1);
    EXPECT_EQ(log.errors(), 0u);
}

// Two calls fall due in the same frame and the first cancels the second: the cancel must hold.
TEST_F(TimingTest, CancelMadeByAnEarlierDueCallHoldsInTheSameFrame) {
    Counter* counter = world.create_object("Acorn")->add_component<Counter>();
    // Scheduled first with the same delay as the first Bump, so it has to run first: calls with
    // equal due times run in the order they were made.
    counter->invoke("CancelBumps", 0.05f);
    counter->invoke("Bump", 0.05f);
    counter->invoke("Bump", 0.06f);
    // One frame of 0.1 s passes all three due times at once, so the cancel has to reach calls that
    // are already due.
    world.step(0.1);
    EXPECT_EQ(counter->bumps, 0);
    // Half a second more shows that the cancelled calls were removed and not merely put off.
    world.run_frames(30);
    EXPECT_EQ(counter->bumps, 0);
}

TEST_F(TimingTest, DelayedCallThatSwitchesItsObjectOffLetsTheNextCallRun) {
    Counter* counter = world.create_object("Acorn")->add_component<Counter>();
    // Runs before Bump, which has the same delay and was scheduled later. Bump then falls due on
    // an inactive object and still has to run.
    counter->invoke("DeactivateSelf", 0.05f);
    counter->invoke("Bump", 0.05f);
    world.step(0.1);
    EXPECT_FALSE(counter->object().active_in_hierarchy());
    EXPECT_EQ(counter->bumps, 1);
}

// ---- routines ----------------------------------------------------------------------------------

TEST_F(TimingTest, NextFrameResumesOnTheFollowingFrame) {
    Mover* mover = world.create_object("Mover")->add_component<Mover>();
    world.run_frames(3);
    ASSERT_TRUE(mover->start_routine(mover->count_frames(3)));
    // The first stretch runs at once, within the call.
    EXPECT_EQ(mover->resumed_frames, std::vector<int>{3});
    world.step(frame);
    // The second entry is 3 again because the frame count goes up after the routines have run:
    // during the fourth frame it still reads 3, the number of frames completed.
    EXPECT_EQ(mover->resumed_frames, (std::vector<int>{3, 3}));
    // The fifth frame notes 4, and the sixth resumes the routine for the last time, so that it
    // leaves its loop and finishes.
    world.run_frames(2);
    EXPECT_EQ(mover->resumed_frames, (std::vector<int>{3, 3, 4}));
    EXPECT_TRUE(mover->finished);
    EXPECT_EQ(world.running_routine_count(), 0u);
}

TEST_F(TimingTest, WaitForSecondsHoldsAtTimeScaleZeroAndResumesAfter) {
    Mover* mover = world.create_object("Mover")->add_component<Mover>();
    ASSERT_TRUE(mover->start_routine(mover->after(0.5f)));
    world.run_frames(15);  // 0.25 s
    world.set_time_scale(0.0f);
    world.run_frames(300);
    EXPECT_FALSE(mover->finished);
    world.set_time_scale(1.0f);
    // 15 + 14 frames at full scale make 29, or 0.483 s. The 300 stopped frames between them count
    // for nothing, and the next frame reaches 0.5 s.
    world.run_frames(14);  // 0.483 s
    EXPECT_FALSE(mover->finished);
    world.step(frame);
    EXPECT_TRUE(mover->finished);
    EXPECT_NEAR(mover->woke_at, 0.5f, 1e-4f);
}

TEST_F(TimingTest, WaitForSecondsFollowsScaledTime) {
    Mover* mover = world.create_object("Mover")->add_component<Mover>();
    world.set_time_scale(0.5f);
    ASSERT_TRUE(mover->start_routine(mover->after(0.5f)));
    // At half scale each frame adds 1/120 s, so 59 frames give about 0.492 s and the 60th reaches
    // 0.5 s.
    world.run_frames(59);
    EXPECT_FALSE(mover->finished);
    world.step(frame);
    EXPECT_TRUE(mover->finished);
}

// Something done to a running routine's owner, and whether the routine should go on afterwards.
struct RoutineEnd {
    const char* name;
    std::function<void(World&, Object& parent, Object& owner, Mover&)> act;
    bool keeps_running;
};
void PrintTo(const RoutineEnd& c, std::ostream* os) { *os << c.name; }

class RoutineOwnerChanges : public CoreTest, public ::testing::WithParamInterface<RoutineEnd> {};

TEST_P(RoutineOwnerChanges, RoutineStopsWithItsObjectsActivity) {
    const RoutineEnd& c = GetParam();
    Object* parent = world.create_object("Parent");
    Object* owner = parent->create_child("Owner");
    Mover* mover = owner->add_component<Mover>();
    // Far more rounds than the test has frames, so the routine cannot end by itself and be
    // mistaken for a stopped one.
    ASSERT_TRUE(mover->start_routine(mover->count_frames(1000)));
    world.run_frames(3);
    // One note from the first stretch, made inside start_routine(), and one from each of the three
    // frames.
    ASSERT_EQ(count_of("mover.frame"), 4u);
    c.act(world, *parent, *owner, *mover);
    // Counted from the journal: the mover may be gone by now.
    world.run_frames(10);
    // A routine that goes on adds one note for each of the ten frames, 4 + 10 = 14.
    EXPECT_EQ(count_of("mover.frame"), c.keeps_running ? 14u : 4u);
    EXPECT_EQ(world.running_routine_count(), c.keeps_running ? 1u : 0u);
}

// In the off-and-on rows no frame passes between the two switches. The routine has to end at the
// moment of deactivation, since a check made at the next frame would find the object active again.
// Activity is judged through the hierarchy, so switching the parent off counts as well.
INSTANTIATE_TEST_SUITE_P(
    Core, RoutineOwnerChanges,
    ::testing::Values(RoutineEnd{"object_off", [](World&, Object&, Object& o, Mover&) { o.set_active(false); }, false},
                      RoutineEnd{"object_off_and_on",
                                 [](World&, Object&, Object& o, Mover&) {
                                     o.set_active(false);
                                     o.set_active(true);
                                 },
                                 false},
                      RoutineEnd{"parent_off_and_on",
                                 [](World&, Object& p, Object&, Mover&) {
                                     p.set_active(false);
                                     p.set_active(true);
                                 },
                                 false},
                      RoutineEnd{"object_destroyed", [](World& w, Object&, Object& o, Mover&) { w.destroy(&o); }, false},
                      RoutineEnd{"parent_destroyed", [](World& w, Object& p, Object&, Mover&) { w.destroy(&p); }, false},
                      RoutineEnd{"stop_all", [](World&, Object&, Object&, Mover& m) { m.stop_all_routines(); }, false},
                      // Only the object's activity governs routines, not the component's switch.
                      RoutineEnd{"component_disabled", [](World&, Object&, Object&, Mover& m) { m.set_enabled(false); },
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimingTest, StopRoutineEndsOnlyTheNamedOne) {
    Mover* mover = world.create_object("Mover")->add_component<Mover>();
    ho::RoutineId first = mover->start_routine(mover->after(0.5f));
    ho::RoutineId second = mover->start_routine(mover->count_frames(2));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(first == second);
    // Stops the waiting routine by its id, while the counting one on the same component goes on.
    mover->stop_routine(first);
    run_seconds(1.0);
    // A full second has passed, twice the wait, and woke_at still holds its starting -1.
    EXPECT_LT(mover->woke_at, 0.0f);
    EXPECT_EQ(mover->resumed_frames.size(), 2u);
    EXPECT_TRUE(mover->finished);  // by the second
}

TEST_F(TimingTest, RoutineCannotStartOnAnInactiveObject) {
    Object* object = world.create_object("Mover");
    Mover* mover = object->add_component<Mover>();
    object->set_active(false);
    // The argument is evaluated first, so the routine object exists before the refusal.
    // resumed_frames stays empty all the same: creating a Routine runs none of its body, which
    // begins only in start_routine(). A refused start returns an id that tests false.
    EXPECT_FALSE(mover->start_routine(mover->count_frames(3)));
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_TRUE(mover->resumed_frames.empty());
    EXPECT_EQ(world.running_routine_count(), 0u);
}

// A routine starts another whose first stretch switches the first routine's object off. The first
// routine is still on the stack at that moment: it finishes its stretch and goes no further.
TEST_F(TimingTest, RoutineStoppedByARoutineItStartedEndsSafely) {
    Mover* a = world.create_object("A")->add_component<Mover>();
    Mover* b = world.create_object("B")->add_component<Mover>();
    // The returned id tests true although the routine has already lost its object by the time
    // start_routine() returns.
    ASSERT_TRUE(a->start_routine(a->hand_over(*b)));
    EXPECT_FALSE(a->object().active_in_hierarchy());
    EXPECT_EQ(journal(), (std::vector<std::string>{"hand_over.before", "hand_over.after"}));
    // B is still active, so its switch_off() resumes and runs to its end, while A's routine is not
    // resumed. That leaves no routine running.
    world.run_frames(3);
    EXPECT_EQ(count_of("hand_over.resumed"), 0u);
    EXPECT_EQ(count_of("switch_off.resumed"), 1u);
    EXPECT_EQ(world.running_routine_count(), 0u);
}

// ---- time settings -----------------------------------------------------------------------------

struct BadScale {
    const char* name;
    float value;
};
void PrintTo(const BadScale& c, std::ostream* os) { *os << c.name; }

class TimeScaleChecks : public CoreTest, public ::testing::WithParamInterface<BadScale> {};

TEST_P(TimeScaleChecks, RefusedScaleLogsOnceAndKeepsTheOldOne) {
    auto& engine = world.service<PhaseRecorder>();
    world.set_time_scale(0.5f);
    // Clears the log after the valid change, so the count below covers the refused one alone.
    log.clear();
    world.set_time_scale(GetParam().value);
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.5f);
    // The frames still end, with the kept scale.
    world.run_frames(60);
    // The frames add up to 1 s, which is 0.5 s at the kept scale, and 0.5 / 0.02 gives 25 fixed
    // steps.
    EXPECT_EQ(engine.steps, 25);
    EXPECT_NEAR(world.time().time(), 0.5f, 1e-4f);
}

// An accepted scale of 1e9 would turn one frame into about 1.7e7 s, or some 8e8 fixed steps of
// 0.02 s, and an infinite one could never be worked off. This is why the test also runs frames
// after the refusal.
INSTANTIATE_TEST_SUITE_P(Core, TimeScaleChecks,
                         ::testing::Values(BadScale{"negative", -1.0f},
                                           BadScale{"not_a_number", std::numeric_limits<float>::quiet_NaN()},
                                           BadScale{"infinite", std::numeric_limits<float>::infinity()},
                                           BadScale{"absurdly_large", 1e9f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadStep {
    const char* name;
    float value;
};
void PrintTo(const BadStep& c, std::ostream* os) { *os << c.name; }

class FixedStepChecks : public CoreTest, public ::testing::WithParamInterface<BadStep> {};

TEST_P(FixedStepChecks, RefusedStepLogsOnceAndKeepsTheOldOne) {
    auto& engine = world.service<PhaseRecorder>();
    world.set_fixed_delta_time(GetParam().value);
    EXPECT_EQ(log.errors(), 1u);
    // The world starts with a fixed step of 0.02 s and has to keep it.
    EXPECT_FLOAT_EQ(world.time().fixed_delta_time(), 0.02f);
    world.run_frames(60);
    // 1 s of frames at 0.02 s per step.
    EXPECT_EQ(engine.steps, 50);
}

// Each fixed step uses up part of the frame's time, so a step of zero or less would never use it
// up. 1e-9 is positive but would need about 17 million steps for a single frame.
INSTANTIATE_TEST_SUITE_P(Core, FixedStepChecks,
                         ::testing::Values(BadStep{"zero", 0.0f}, BadStep{"negative", -0.02f},
                                           BadStep{"not_a_number", std::numeric_limits<float>::quiet_NaN()},
                                           BadStep{"infinite", std::numeric_limits<float>::infinity()},
                                           BadStep{"vanishingly_small", 1e-9f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame with an unusable length is still counted, hence a frame count of 5 for the five values,
// but neither clock moves and no fixed step runs.
TEST_F(TimingTest, BadFrameTimesAdvanceNothing) {
    auto& engine = world.service<PhaseRecorder>();
    for (double bad : {-1.0, 0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        world.step(bad);
    // Compared exactly, not within a tolerance: nothing may be added at all, and a NaN that got
    // into the clock would fail here, since NaN equals nothing.
    EXPECT_EQ(world.time().time(), 0.0f);
    EXPECT_EQ(world.time().unscaled_time(), 0.0f);
    EXPECT_EQ(world.time().frame_count(), 5);
    EXPECT_EQ(engine.steps, 0);
}
