// A held world: what is held waits where it stands (updates, physics steps, delayed calls, routines)
// while what runs while held (the screens, the persistent objects) goes on in time that still
// passes; letting go resumes the held ones where they were, and a scene load lets go.

#include "core_test_support.h"

using namespace core_test;

namespace {

// Kept apart from Ticker so a test can copy the four counts out of a live component: initialising
// a Ticks from a Ticker slices off just these numbers.
struct Ticks {
    int updates = 0, late_updates = 0, fixed_updates = 0, routine_frames = 0;
};

class Ticker : public ho::ComponentOf<Ticker>, public Ticks {
public:
    void update() override { ++updates; }
    void late_update() override { ++late_updates; }
    void fixed_update() override { ++fixed_updates; }
    // Never returns. The count goes up before each wait, so every resume adds one and a routine
    // left waiting adds nothing.
    ho::Routine count() {
        for (;;) {
            ++routine_frames;
            co_await ho::next_frame();
        }
    }
};

class PlayHoldTest : public CoreTest {
protected:
    struct Probe {
        Ticker* ticker;
        Counter* counter;
    };
    // Gives each object the same things to watch: the three hooks, a running routine and, through
    // Counter, a target for delayed calls.
    Probe probe(ho::Object* object) {
        Probe p{object->add_component<Ticker>(), object->add_component<Counter>()};
        p.ticker->start_routine(p.ticker->count());
        return p;
    }
    // Half a second falls due well inside the one second the test then runs, so a call that waits
    // can be told from one that fires.
    void bump_later(const Probe& p) { p.counter->invoke("Bump", 0.5f); }
};

TEST_F(PlayHoldTest, HeldObjectsWaitWhileScreensAndPersistentOnesRunOn) {
    world.create_empty_scene("level");
    const Probe level = probe(world.create_object("Squirrel"));
    ho::Object* screens = world.create_object("Canvas");
    screens->set_runs_while_held(true);
    const Probe panel = probe(world.create_object("Pause Card", screens));
    ho::Object* lasting = world.create_object("Adverts");
    world.mark_persistent(*lasting);
    const Probe advert = probe(lasting);
    world.run_frames(2);

    world.set_play_held(true);
    for (const Probe* p : {&level, &panel, &advert}) bump_later(*p);
    // All three objects have run the same two frames, so the level's counts serve as the starting
    // point for the panel and the advert too.
    const Ticks before = *level.ticker;
    run_seconds(1.0);
    EXPECT_EQ(level.ticker->updates, before.updates);
    EXPECT_EQ(level.ticker->late_updates, before.late_updates);
    EXPECT_EQ(level.ticker->fixed_updates, before.fixed_updates) << "no physics steps while held";
    EXPECT_EQ(level.ticker->routine_frames, before.routine_frames);
    EXPECT_EQ(level.counter->bumps, 0) << "its delayed call waits";
    for (const Probe* p : {&panel, &advert}) {
        EXPECT_GE(p->ticker->updates, before.updates + 59);
        EXPECT_GE(p->ticker->routine_frames, before.routine_frames + 59);
        EXPECT_EQ(p->counter->bumps, 1) << "its half second passed";
        EXPECT_EQ(p->ticker->fixed_updates, before.fixed_updates) << "physics steps for no one while held";
    }

    world.set_play_held(false);
    world.run_frames(1);
    EXPECT_EQ(level.counter->bumps, 1) << "the call that fell due while held runs once let go";
    EXPECT_EQ(level.ticker->updates, before.updates + 1);
    // One frame may hold a physics step or none; making up for the second spent held would show as
    // many steps at once.
    EXPECT_LE(level.ticker->fixed_updates, before.fixed_updates + 1) << "the held steps are not owed";
}

TEST_F(PlayHoldTest, ALoadedSceneStartsUnheld) {
    world.set_build_scenes({"menu", "level"});
    world.set_scene_builder([](ho::World&, ho::Scene&, const ho::SceneRequest&) { return true; });
    world.create_empty_scene("level");
    world.set_play_held(true);
    // The number is an index into the build scenes, so 1 is "level"; the frame after it gives the
    // load its turn.
    world.load_scene(1);
    world.run_frames(1);
    EXPECT_FALSE(world.play_held());
}

}  // namespace
