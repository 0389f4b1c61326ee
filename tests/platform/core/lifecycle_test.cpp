// The order of lifecycle calls: scene load, first activation, the phases of one frame, physics steps
// per frame, and the pairing of on_enable with on_disable.

#include "core_test_support.h"

#include <cmath>

using namespace core_test;
using ho::Object;
using ho::Scene;
using ho::SceneRequest;
using ho::World;

namespace {

// Adds no state of its own. CoreTest's SetUp clears the journal, which is a static shared by the
// whole test program, so no entry carries over from one test to the next.
class LifecycleTest : public CoreTest {};

// Adds a component to another object from its first update.
class Spawner : public ho::ComponentOf<Spawner> {
public:
    // The check on `spawned` makes this a one-time act: later updates find the pointer set and add
    // nothing. While `target` is null the update does nothing, so a test can let the spawner start
    // first and arm it afterwards.
    void update() override {
        if (target && !spawned) {
            spawned = target->add_component<Probe>("late");
            note("spawner", "spawned");
        }
    }
    Object* target = nullptr;
    Probe* spawned = nullptr;
};

// Leaves the entry "call.ran" when its operation runs, which gives a delayed call its own place in
// the journal beside the probes' hooks.
struct Marker : ho::ComponentOf<Marker> {
    void mark() { note("call", "ran"); }
};

// invoke names its operation by string, so the class and its "Mark" operation are registered
// before the test schedules the call.
void register_marker() { ho::Registry::global().add<Marker>("CoreTestMarker").op("Mark", &Marker::mark); }

}  // namespace

// Builds one object for each way of being on or off at load, then compares journal positions:
// every on_enable of the running probes has to come before the earliest start.
TEST_F(LifecycleTest, SceneLoadWakesAndEnablesEveryActiveObjectBeforeAnyStart) {
    world.set_build_scenes({"Menu", "Level"});
    world.set_scene_builder([](World& w, Scene& scene, const SceneRequest&) {
        Object* a = scene.create_root(w, "A");
        a->add_component<Probe>("a1");
        a->add_component<Probe>("a2");
        Object* b = scene.create_root(w, "B");
        b->add_component<Probe>("b");
        Object* c = b->create_child("C");
        c->add_component<Probe>("c");
        Object* sleeper = scene.create_root(w, "Sleeper");
        // The probe is added while its object is still active. Nothing wakes during the build, so
        // switching the object off afterwards still leaves it with no hooks at all.
        sleeper->add_component<Probe>("sleeper");
        sleeper->set_active(false);
        // Hidden's own active flag is never turned off; it stays asleep only because its parent is
        // inactive.
        Object* hidden = sleeper->create_child("Hidden");
        hidden->add_component<Probe>("hidden");
        Object* d = scene.create_root(w, "D");
        d->add_component<Probe>("off")->set_enabled(false);
        return true;
    });
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    world.step(1.0 / 60.0);

    const std::vector<std::string> running = {"a1", "a2", "b", "c"};
    long first_start = first_index("a1.start");
    // first_index gives -1 for a missing entry, so the position comparisons below mean something
    // only once a1.start is known to be there.
    ASSERT_GE(first_start, 0);
    for (const auto& label : running) {
        SCOPED_TRACE(label);
        // No fixed_update in the list: the single frame of 1/60 s, about 0.0167 s, is shorter than
        // one physics step of 0.02 s.
        EXPECT_EQ(hooks_of(label), (std::vector<std::string>{"awake", "on_enable", "start", "update", "late_update"}));
        EXPECT_LT(first_index(label + ".on_enable"), first_start);
        // a1 was created first, so its start is the earliest; for a1 itself the two positions are
        // equal, hence GE and not GT.
        EXPECT_GE(first_index(label + ".start"), first_start);
    }
    // Woken with its object, though it stays disabled.
    EXPECT_EQ(hooks_of("off"), std::vector<std::string>{"awake"});
    EXPECT_TRUE(hooks_of("sleeper").empty());
    EXPECT_TRUE(hooks_of("hidden").empty());
    EXPECT_EQ(log.errors(), 0u);
}

// A scene file may arrange its objects before the scene is installed: moving one under another, or
// turning one off and on again. None of that may count as the object's first activation.
TEST_F(LifecycleTest, ObjectsRearrangedWhileTheSceneIsBuiltStillWakeAtLoad) {
    world.set_scene_builder([](World& w, Scene& scene, const SceneRequest&) {
        Object* holder = scene.create_root(w, "Holder");
        Object* moved = scene.create_root(w, "Moved");
        moved->add_component<Probe>("moved");
        // Reparenting and the off-and-on flip below both pass through the active-state code before
        // the scene is installed. If either counted as an activation, the hooks would be missing
        // or doubled when checked after the load.
        moved->set_parent(holder);
        Object* flipped = scene.create_root(w, "Flipped");
        flipped->add_component<Probe>("flipped");
        flipped->set_active(false);
        flipped->set_active(true);
        Object* late_off = scene.create_root(w, "LateOff");
        late_off->add_component<Probe>("late_off");
        late_off->set_active(false);
        late_off->set_parent(holder);
        return true;
    });
    ASSERT_TRUE(world.load_scene_now({-1, "Arranged"}));
    // No frame has been stepped yet, so awake and on_enable come from the load itself, once each,
    // and start is still to come.
    EXPECT_EQ(hooks_of("moved"), (std::vector<std::string>{"awake", "on_enable"}));
    EXPECT_EQ(hooks_of("flipped"), (std::vector<std::string>{"awake", "on_enable"}));
    EXPECT_TRUE(hooks_of("late_off").empty());
    Object* moved = world.find("Holder/Moved");
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->active_in_hierarchy());

    // Off at load, so this is the object's first real activation. Its hooks run inside set_active,
    // without waiting for a frame.
    world.find("Holder")->find("LateOff")->set_active(true);
    EXPECT_EQ(hooks_of("late_off"), (std::vector<std::string>{"awake", "on_enable"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesAtItsFirstActivationOnly) {
    Object* parent = world.create_object("Parent");
    parent->set_active(false);
    Object* child = parent->create_child("Child");
    Probe* probe = child->add_component<Probe>("child");
    world.run_frames(5);
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(child->active_in_hierarchy());

    // Activating the child alone is not enough while its parent is off.
    child->set_active(false);
    child->set_active(true);
    world.run_frames(2);
    EXPECT_TRUE(journal().empty());

    // The child's own flag is already on, so turning on the parent is what makes it active in the
    // hierarchy, and the probe below it wakes at once.
    parent->set_active(true);
    EXPECT_EQ(hooks_of("child"), (std::vector<std::string>{"awake", "on_enable"}));
    world.step(1.0 / 60.0);
    EXPECT_TRUE(probe->started());

    journal().clear();
    parent->set_active(false);
    parent->set_active(true);
    world.step(1.0 / 60.0);
    // The second activation brings on_enable again but neither awake nor start, since each of
    // those runs once in a component's life.
    EXPECT_EQ(hooks_of("child", {"awake", "on_disable", "on_enable", "start", "update"}),
              (std::vector<std::string>{"on_disable", "on_enable", "update"}));
}

// Gives each phase of the frame something that writes to the journal, runs a single frame, and
// checks the order by comparing positions of first and last entries.
TEST_F(LifecycleTest, OneFrameRunsItsPhasesInOrder) {
    auto& engine = world.service<PhaseRecorder>();
    Object* first = world.create_object("First");
    first->add_component<Probe>("p");
    register_marker();
    // A delay of zero does not run the call on the spot: it falls due in the coming frame, after
    // the updates.
    first->add_component<Marker>()->invoke("Mark", 0.0f);
    Object* second = world.create_object("Second");
    second->add_component<Probe>("q");

    struct Waiter : ho::ComponentOf<Waiter> {
        ho::Routine wait_once() {
            co_await ho::next_frame();
            note("routine", "resumed");
        }
    };
    Waiter* waiter = second->add_component<Waiter>();
    ASSERT_TRUE(waiter->start_routine(waiter->wait_once()));

    // Drops the awake and on_enable entries written while the objects were set up, so that
    // engine.input can be expected at position 0.
    journal().clear();
    // Two physics steps fit in this frame's 0.05 s.
    world.step(0.05);
    EXPECT_EQ(engine.steps, 2);

    auto at = [](std::string_view e) { return first_index(e); };
    EXPECT_EQ(at("engine.input"), 0);
    EXPECT_LT(at("engine.input"), at("p.start"));
    EXPECT_LT(at("q.start"), at("p.fixed_update"));
    // Each step: fixed_update of every component, then the physics world.
    EXPECT_LT(at("q.fixed_update"), at("engine.physics"));
    // Last physics entry against first update: both steps must be over before any update, not just
    // the first of them.
    EXPECT_LT(last_index("engine.physics"), at("p.update"));
    EXPECT_LT(last_index("q.fixed_update"), at("p.update"));
    EXPECT_EQ(count_of("p.fixed_update"), 2u);
    // Every update before any late_update; due routines between them.
    EXPECT_LT(at("q.update"), at("call.ran"));
    EXPECT_LT(at("call.ran"), at("routine.resumed"));
    EXPECT_LT(at("routine.resumed"), at("p.late_update"));
    EXPECT_LT(last_index("q.late_update"), at("engine.draw"));
    EXPECT_LT(at("engine.draw"), at("engine.end_frame"));
    EXPECT_EQ(count_of("call.ran"), 1u);
}

// Tells a late start apart from a late physics hook: the probe arrives after the frame's step, and
// in the next frame must get start before its first fixed_update.
TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsAtTheBeginningOfTheNextFrame) {
    auto& engine = world.service<PhaseRecorder>();
    Object* host = world.create_object("Host");
    Object* target = world.create_object("Target");
    Spawner* spawner = host->add_component<Spawner>();
    world.step(0.005);  // starts the spawner; no physics step fits yet
    spawner->target = target;

    journal().clear();
    // The 0.005 s left from the previous frame plus 0.02 s makes 0.025 s: one step runs and 0.005
    // s stays over, so the next frame of 0.02 s again holds exactly one.
    world.step(0.02);  // the spawner adds the probe here, after this frame's one physics step
    EXPECT_EQ(engine.steps, 1);
    EXPECT_EQ(hooks_of("late"), (std::vector<std::string>{"awake", "on_enable"}));

    journal().clear();
    world.step(0.02);
    EXPECT_EQ(hooks_of("late"), (std::vector<std::string>{"start", "fixed_update", "update", "late_update"}));
    EXPECT_LT(first_index("late.start"), first_index("engine.physics"));
}

// One row of the step table. `frame_seconds` is real time per frame, while `expected_time` and
// `expected_delta` are game time, after the stall limit and the time scale; `expected_delta` is
// that of the last frame.
struct StepCase {
    const char* name;
    float time_scale;
    int frames;
    double frame_seconds;
    int expected_steps;
    double expected_time;
    float expected_delta;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// StepCase. Failures then show the row's name.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class PhysicsStepsPerFrame : public CoreTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PhysicsStepsPerFrame, CountsFixedStepsOfScaledTime) {
    const StepCase& c = GetParam();
    auto& engine = world.service<PhaseRecorder>();
    Probe* probe = world.create_object("Body")->add_component<Probe>("body");
    world.set_time_scale(c.time_scale);
    world.run_frames(c.frames, c.frame_seconds);

    EXPECT_EQ(engine.steps, c.expected_steps);
    EXPECT_EQ(probe->fixed_updates, c.expected_steps);
    EXPECT_EQ(probe->updates, c.frames);
    EXPECT_NEAR(world.time().time(), c.expected_time, 1e-4);
    EXPECT_NEAR(world.time().delta_time(), c.expected_delta, 1e-6);
    // Unscaled time ignores both the time scale and the stall limit: a frame of 1.0 s reports 1.0
    // here although game time moves on by only a third of a second.
    EXPECT_NEAR(world.time().unscaled_delta_time(), c.frame_seconds, 1e-6);
    EXPECT_NEAR(world.time().unscaled_time(), c.frames * c.frame_seconds, 1e-4);
    EXPECT_EQ(world.time().frame_count(), c.frames);
    // In the paused row no step runs, and `last_step` keeps its initial 0.
    if (c.expected_steps > 0) {
        // The time scale changes how many steps run, not their length: at half speed there are 25
        // steps in a second, each still 0.02 s.
        EXPECT_FLOAT_EQ(engine.last_step, 0.02f);
    }
}

// Steps are game time divided by 0.02 s, rounded down. Half speed gives 60 frames * 1/60 s * 0.5 =
// 0.5 s, so 25; one stall at half speed gives 1/6 s, so 8.33 and thus 8. Rows such as full_speed
// end exactly on a step boundary, so the last step must not be lost to rounding.
INSTANTIATE_TEST_SUITE_P(
    Core, PhysicsStepsPerFrame,
    ::testing::Values(StepCase{"full_speed", 1.0f, 60, 1.0 / 60.0, 50, 1.0, 1.0f / 60.0f},
                      StepCase{"half_speed", 0.5f, 60, 1.0 / 60.0, 25, 0.5, 0.5f / 60.0f},
                      StepCase{"paused", 0.0f, 60, 1.0 / 60.0, 0, 0.0, 0.0f},
                      StepCase{"fast_frames", 1.0f, 120, 1.0 / 120.0, 50, 1.0, 1.0f / 120.0f},
                      // A stalled frame counts as a third of a second: 16 steps, not 50.
                      StepCase{"one_stalled_frame", 1.0f, 1, 1.0, 16, 1.0 / 3.0, 1.0f / 3.0f},
                      StepCase{"three_stalled_frames", 1.0f, 3, 1.0, 50, 1.0, 1.0f / 3.0f},
                      StepCase{"stalled_at_half_speed", 0.5f, 1, 1.0, 8, 1.0 / 6.0, 1.0f / 6.0f},
                      StepCase{"long_run", 1.0f, 3600, 1.0 / 60.0, 3000, 60.0, 1.0f / 60.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The 600 paused frames last 10 s of real time, worth 500 steps at full speed. None of them may be
// run or saved up for later.
TEST_F(LifecycleTest, PauseBanksNoPhysicsSteps) {
    auto& engine = world.service<PhaseRecorder>();
    world.create_object("Body")->add_component<Probe>("body");
    world.run_frames(30);
    int before = engine.steps;
    world.set_time_scale(0.0f);
    world.run_frames(600);
    EXPECT_EQ(engine.steps, before);
    world.set_time_scale(1.0f);
    world.step(1.0 / 60.0);
    // The remainder kept from before the pause is under 0.02 s, and this frame adds 1/60 s.
    // Together that is less than 0.04 s, so at most one step fits.
    EXPECT_LE(engine.steps - before, 1);
    world.run_frames(59);
    // One frame and these 59 make 1 s of game time, hence 50 steps counted from the pause.
    EXPECT_EQ(engine.steps - before, 50);
}

// Records the clock from within fixed_update, where it must show the step's time and length and
// not the frame's.
TEST_F(LifecycleTest, TimeInsidePhysicsStepsIsTheStepsOwn) {
    struct StepClock : ho::ComponentOf<StepClock> {
        void fixed_update() override {
            times.push_back(time().time());
            deltas.push_back(time().delta_time());
        }
        std::vector<float> times, deltas;
    };
    StepClock* clock = world.create_object("Clock")->add_component<StepClock>();
    world.step(0.005);  // start only: no step fits yet
    world.step(0.05);
    ASSERT_EQ(clock->times.size(), 2u);
    // Step times count from zero in multiples of 0.02 s, not from the frame's start at 0.005 s. Of
    // the 0.055 s elapsed, two steps use 0.04 s and 0.015 s waits for a later frame.
    EXPECT_NEAR(clock->times[0], 0.02f, 1e-6);
    EXPECT_NEAR(clock->times[1], 0.04f, 1e-6);
    EXPECT_FLOAT_EQ(clock->deltas[0], 0.02f);
    // After the steps the clock is back on frame time: 0.005 + 0.05 = 0.055 s.
    EXPECT_NEAR(world.time().time(), 0.055, 1e-6);
}

// Each row changes one thing and lists the hooks the probe receives for it.
struct ToggleCase {
    const char* action;
    std::vector<std::string> hooks;
};

TEST_F(LifecycleTest, EnableAndDisableStayPairedAcrossToggles) {
    Object* parent = world.create_object("Parent");
    Object* object = parent->create_child("Object");
    Probe* probe = object->add_component<Probe>("p");
    world.step(1.0 / 60.0);
    journal().clear();

    // The rows share one object and run in order, each starting from the state the row before left
    // behind. Moving or removing a row changes what the following ones should expect.
    const std::vector<std::pair<ToggleCase, std::function<void()>>> steps = {
        {{"object off", {"on_disable"}}, [&] { object->set_active(false); }},
        {{"object off again", {}}, [&] { object->set_active(false); }},
        {{"object on", {"on_enable"}}, [&] { object->set_active(true); }},
        {{"component off", {"on_disable"}}, [&] { probe->set_enabled(false); }},
        {{"component off again", {}}, [&] { probe->set_enabled(false); }},
        {{"object off while component off", {}}, [&] { object->set_active(false); }},
        {{"component on while object off", {}}, [&] { probe->set_enabled(true); }},
        {{"object on with component on", {"on_enable"}}, [&] { object->set_active(true); }},
        {{"parent off", {"on_disable"}}, [&] { parent->set_active(false); }},
        {{"object off under inactive parent", {}}, [&] { object->set_active(false); }},
        {{"parent on, object still off", {}}, [&] { parent->set_active(true); }},
        {{"object on", {"on_enable"}}, [&] { object->set_active(true); }},
        {{"component off, then on", {"on_disable", "on_enable"}}, [&] {
             probe->set_enabled(false);
             probe->set_enabled(true);
         }},
    };
    for (const auto& [expect, act] : steps) {
        SCOPED_TRACE(expect.action);
        // Cleared before each action, so an empty expected list means that this action called no
        // hook at all.
        journal().clear();
        act();
        EXPECT_EQ(hooks_of("p"), expect.hooks);
    }

    journal().clear();
    // The last row leaves the probe enabled and active, so destroying the parent owes it one
    // on_disable before on_destroy. The step lets the destruction complete.
    world.destroy(parent);
    world.step(1.0 / 60.0);
    EXPECT_EQ(hooks_of("p", {"awake", "on_enable", "on_disable", "on_destroy"}),
              (std::vector<std::string>{"on_disable", "on_destroy"}));
}

TEST_F(LifecycleTest, DisabledComponentSkipsFrameHooksAndStartsWhenFirstEnabled) {
    Object* object = world.create_object("O");
    // On an active object add_component would wake and enable the probe at once. With the object
    // off, the component can be disabled before its first activation.
    object->set_active(false);
    Probe* probe = object->add_component<Probe>("p");
    probe->set_enabled(false);
    object->set_active(true);
    world.run_frames(3);
    EXPECT_EQ(hooks_of("p"), std::vector<std::string>{"awake"});
    EXPECT_FALSE(probe->started());

    journal().clear();
    probe->set_enabled(true);
    world.step(1.0 / 60.0);
    // fixed_update appears once: the three frames before made 0.05 s, two steps with 0.01 s left,
    // and this frame brings that to about 0.027 s, room for one more.
    EXPECT_EQ(hooks_of("p"), (std::vector<std::string>{"on_enable", "start", "fixed_update", "update", "late_update"}));
}

// The probe is enabled three times before its first start: when added, when its object comes back
// on, and when it is itself turned on again. However many times it was enabled, it must start
// once.
TEST_F(LifecycleTest, ComponentTurnedOffBeforeItsFirstFrameStartsOnlyOnce) {
    Object* object = world.create_object("O");
    Probe* probe = object->add_component<Probe>("p");
    object->set_active(false);
    world.step(1.0 / 60.0);
    object->set_active(true);
    probe->set_enabled(false);
    probe->set_enabled(true);
    world.run_frames(3);
    EXPECT_EQ(count_of("p.awake"), 1u);
    EXPECT_EQ(count_of("p.start"), 1u);
    // Three updates for the last three frames; the frame stepped while the object was off adds
    // none.
    EXPECT_EQ(count_of("p.update"), 3u);
}

// A hook that switches its own object off in the middle of an activation: the rest of the object's
// components and its children must not be told they were enabled.
TEST_F(LifecycleTest, ObjectSwitchedOffByItsOwnOnEnableLeavesTheRestAsleep) {
    // Calls set_active from inside the activation that is enabling it, so the engine has to cope
    // with the object's state changing while it walks the components.
    struct Shy : ho::ComponentOf<Shy> {
        void on_enable() override {
            note("shy", "on_enable");
            object().set_active(false);
        }
        void on_disable() override { note("shy", "on_disable"); }
    };
    Object* object = world.create_object("O");
    object->set_active(false);
    // Shy is added first so that the activation reaches it before the probe and the child; in
    // another order they would already be enabled.
    object->add_component<Shy>();
    object->add_component<Probe>("after");
    object->create_child("Child")->add_component<Probe>("child");
    object->set_active(true);
    EXPECT_FALSE(object->active_in_hierarchy());
    // Shy had been enabled, so it still gets the matching on_disable. The others were not reached,
    // and so have not even an awake.
    EXPECT_EQ(hooks_of("shy"), (std::vector<std::string>{"on_enable", "on_disable"}));
    EXPECT_TRUE(hooks_of("after").empty());
    EXPECT_TRUE(hooks_of("child").empty());
}
