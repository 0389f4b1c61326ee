// The cut-scene director: camera paths, activation and caption tracks over time, the end (held or
// let go), Skip, Stop, pauses, and directors read from scene files and copied from templates.

#include "platform/timeline/timeline_components.h"
#include "platform/timeline/timeline_director.h"

#include "platform/content/scene_loader.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <string>
#include <vector>

namespace {

using ho::ActivationTrack;
using ho::CameraKey;
using ho::CameraPathTrack;
using ho::Caption;
using ho::CaptionTrack;
using ho::Object;
using ho::TimelineDirector;
using ho::vec3;

// Frames of a quarter second add up to the table times exactly in float.
constexpr double quarter = 0.25;

// Compares each component on its own with an absolute tolerance, so it is no distance test. A NaN
// in either vector fails it, since the comparison with NaN is false.
bool near(const vec3& a, const vec3& b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

std::string text(const vec3& v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")"; }

// Takes the rotation as Euler angles in degrees and stores what ho::euler makes of them. No
// look_at is set here; tests that aim the camera set it on the director's own key afterwards.
CameraKey key(float time, vec3 position, vec3 degrees = vec3(0.0f)) {
    CameraKey k;
    k.time = time;
    k.position = position;
    k.rotation = ho::euler(degrees);
    return k;
}

class Timeline : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The registry is global, and the scene files
    // below name their components by class, so the classes must be registered before anything is
    // loaded.
    static void SetUpTestSuite() { ho::register_timeline_components(ho::Registry::global()); }
    void SetUp() override {
        // The echo setting belongs to the log as a whole, not to this fixture, so TearDown has to
        // switch it back on for the tests that run after this one.
        ho::Log::set_echo(false);
        world.create_empty_scene("test");
    }
    void TearDown() override { ho::Log::set_echo(true); }

    // Steps in quarter seconds until the game clock reads `seconds`.
    void run_to(double seconds) {
        while (world.time().time_precise() + 1e-9 < seconds) world.step(quarter);
    }

    // A director on its own object with a camera that starts at `camera_start`.
    TimelineDirector* director_with_camera(vec3 camera_start = vec3(0.0f, 1.0f, -10.0f)) {
        camera = world.create_object("Camera");
        // The start lies off the path, which runs along the x axis from the origin. A camera found
        // at the start was therefore not moved by the path, or was put back.
        camera->transform().set_position(camera_start);
        TimelineDirector* d = world.create_object("Cut-scene")->add_component<TimelineDirector>();
        d->duration = 2.0f;
        CameraPathTrack track;
        track.target = camera;
        // Straight interpolation keeps the expected positions simple: x is 4 times the time in
        // seconds up to the last key, so 0.5 s gives 2 and 0.75 s gives 3.
        track.smooth = false;
        // The last key is at 1 s while the director runs for 2 s, so in the second half the camera
        // has no further key to move to.
        track.keys = {key(0.0f, {0, 0, 0}, {0, 0, 0}), key(1.0f, {4, 0, 0}, {0, 90, 0})};
        // push_back stores a copy of the track. Later changes have to go through
        // d->camera_paths[0], as the look-at test does.
        d->camera_paths.push_back(track);
        return d;
    }

    bool load(std::string scene_text) {
        // The lambda captures the text by value, so the builder owns its copy and stays valid
        // after this function returns. The name "cutscene.json" also matters: the test of refused
        // tracks counts the log lines that contain it.
        world.set_scene_builder([scene_text](ho::World& w, ho::Scene& s, const ho::SceneRequest&) {
            return ho::load_scene_text(w, s, scene_text, "cutscene.json");
        });
        return world.load_scene_now({-1, "cutscene"});
    }
    // Looks the path up in whichever scene is active at the call, with a slash between parent and
    // child, as in "Canvas/Caption". Call it again after a load instead of keeping an older
    // pointer.
    Object* at(std::string_view path) const { return world.active_scene()->find(path); }

    // Declared before the world, so the capture exists while the world is built and is destroyed
    // after it.
    ho::LogCapture log;
    ho::World world;
    Object* camera = nullptr;
};

// ---- camera paths ------------------------------------------------------------------------------

TEST_F(Timeline, CameraPathPassesThroughKeysAndInterpolatesBetween) {
    struct Case {
        // Seconds since Play, not game time. The cases of a run must be in rising order, because
        // the loop that reaches them can only step forward.
        double t;
        vec3 position;
        float yaw;
    };
    // Three keys that turn a corner: the smooth curve bulges outward before the corner where the
    // straight path runs along the axis; both meet every key exactly.
    const std::vector<CameraKey> keys = {key(0, {0, 0, 0}, {0, 0, 0}), key(1, {1, 0, 0}, {0, 90, 0}),
                                         key(2, {1, 0, 1}, {0, 90, 0})};
    struct Run {
        bool smooth;
        std::vector<Case> cases;
    };
    // The middle key's tangent is (p2 - p0) / (2 s - 0 s) = (0.5, 0, 0.5), and the first key, with
    // one neighbour, uses (p1 - p0) / 1 s = (1, 0, 0). For x at 0.5 s that gives 0 + 0.125 + 0.5 -
    // 0.0625 = 0.5625, and for z it gives -0.0625. The yaw is 45 in both runs, as smoothing
    // changes the position only.
    const std::vector<Run> runs = {
        {false, {{0.0, {0, 0, 0}, 0}, {0.5, {0.5f, 0, 0}, 45}, {1.0, {1, 0, 0}, 90}, {1.5, {1, 0, 0.5f}, 90},
                 {2.0, {1, 0, 1}, 90}, {2.5, {1, 0, 1}, 90}}},
        // Hermite through the keys with tangents from the neighbours over time:
        // at 0.5 s, 0.5 * p0 + 0.125 * (1, 0, 0) + 0.5 * p1 - 0.125 * (0.5, 0, 0.5).
        {true, {{0.0, {0, 0, 0}, 0}, {0.5, {0.5625f, 0, -0.0625f}, 45}, {1.0, {1, 0, 0}, 90},
                {2.0, {1, 0, 1}, 90}}},
    };
    for (const Run& run : runs) {
        // Each run gets a world of its own, so the clock and the objects of the straight run can't
        // affect the smooth one.
        ho::World w;
        w.create_empty_scene("path");
        Object* cam = w.create_object("Camera");
        auto* d = w.create_object("Cut-scene")->add_component<TimelineDirector>();
        // One second longer than the last key, so the case at 2.5 s finds the director still
        // playing with the camera resting on that key.
        d->duration = 3.0f;
        CameraPathTrack track;
        track.target = cam;
        track.smooth = run.smooth;
        track.keys = keys;
        d->camera_paths.push_back(track);
        // Moves the game clock off zero before Play. The director's time must count from Play,
        // which is why the loop below subtracts `started`.
        w.step(quarter);
        d->Play();
        double started = w.time().time_precise();
        // The case at 0 s takes no step at all, so Play itself has to put the camera on the first
        // key.
        for (const Case& c : run.cases) {
            while (w.time().time_precise() - started + 1e-9 < c.t) w.step(quarter);
            SCOPED_TRACE(std::string(run.smooth ? "smooth" : "straight") + " at " + std::to_string(c.t) + " s");
            EXPECT_NEAR(d->time(), c.t, 1e-5);
            EXPECT_TRUE(near(cam->transform().position(), c.position)) << text(cam->transform().position());
            // Compares whole rotations and not Euler angles, because different triples of angles
            // can describe the same orientation.
            EXPECT_LT(ho::angle_between(cam->transform().rotation(), ho::euler(0, c.yaw, 0)), 0.05f)
                << text(cam->transform().euler_angles_world());
        }
    }
}

TEST_F(Timeline, LookAtAimsTheCameraAtTheObject) {
    Object* home = world.create_object("Home");
    home->transform().set_position({10, 5, 10});
    Object* squirrel = world.create_object("Squirrel");
    squirrel->transform().set_position({-3, 0, 0});

    // The dot product of two unit vectors is the cosine of the angle between them, so 0.9999
    // allows an error of about 0.8 degrees. The two objects must not share a position, or the
    // direction has no length to normalize.
    auto aims_at = [](const Object& cam, const Object& target) {
        vec3 to = glm::normalize(target.transform().position() - cam.transform().position());
        return glm::dot(cam.transform().forward(), to) > 0.9999f;
    };

    // Per key: the first key looks at the squirrel, the last at home; the authored rotations are
    // nowhere near either.
    TimelineDirector* d = director_with_camera();
    d->camera_paths[0].keys[0].look_at = squirrel;
    d->camera_paths[0].keys[1].look_at = home;
    d->Play();
    EXPECT_TRUE(aims_at(*camera, *squirrel));
    // Nothing has stepped this world before Play, so the game clock and the director's time agree,
    // and 1.0 is the moment of the second key.
    run_to(1.0);
    EXPECT_TRUE(aims_at(*camera, *home));
    d->Stop();

    // Per track: the whole way, and after the object moves.
    d->camera_paths[0].keys[0].look_at.reset();
    d->camera_paths[0].keys[1].look_at.reset();
    d->camera_paths[0].look_at = home;
    d->Play();
    for (int i = 0; i < 4; ++i) {
        world.step(quarter);
        EXPECT_TRUE(aims_at(*camera, *home)) << "frame " << i;
    }
    // Four steps have passed and the next one makes 1.25 s of the 2 s, so the director is still
    // playing. The aim has to come from where the target is now, not from where it was at Play.
    home->transform().set_position({-20, 0, 3});
    world.step(quarter);
    EXPECT_TRUE(aims_at(*camera, *home));
}

TEST_F(Timeline, WhilePlayingThePathOwnsTheCameraAndAPausedGameHoldsIt) {
    TimelineDirector* d = director_with_camera();
    d->Play();
    run_to(0.5);
    const vec3 held = camera->transform().position();
    ASSERT_TRUE(near(held, {2, 0, 0}));

    world.set_time_scale(0.0f);
    camera->transform().set_position({50, 50, 50});  // a camera rig that kept running
    // Thirty frames of 0.0625 s are 1.875 s. Added to the 0.5 s already played they would pass the
    // end at 2 s, so a director that ignored the time scale would have finished. The frames are
    // counted because run_to ends only when the game clock advances.
    world.run_frames(30, quarter / 4);
    EXPECT_FLOAT_EQ(d->time(), 0.5f);
    EXPECT_TRUE(d->is_playing());
    EXPECT_TRUE(near(camera->transform().position(), held));

    world.set_time_scale(1.0f);
    world.step(quarter);
    EXPECT_FLOAT_EQ(d->time(), 0.75f);
    EXPECT_TRUE(near(camera->transform().position(), {3, 0, 0}));

    // The director's own pause holds the same way, and Play resumes rather than restarts.
    d->Pause();
    world.run_frames(4, quarter);
    EXPECT_FLOAT_EQ(d->time(), 0.75f);
    EXPECT_TRUE(d->is_paused());
    d->Play();
    world.step(quarter);
    // Resuming gives 0.75 + 0.25 = 1.0, where a restart would read 0.25.
    EXPECT_FLOAT_EQ(d->time(), 1.0f);
}

// ---- activation and caption tracks -------------------------------------------------------------

TEST_F(Timeline, ActivationFollowsTheIntervals) {
    Object* bars = world.create_object("Letterbox");
    auto* d = world.create_object("Cut-scene")->add_component<TimelineDirector>();
    d->duration = 4.0f;
    ActivationTrack track;
    track.target = bars;
    // An interval includes its start and excludes its end: the table below expects the object on
    // at 0.5 and already off at 1.0.
    track.intervals = {{0.5f, 1.0f}, {1.5f, 2.5f}};
    d->activations.push_back(track);

    struct Case {
        double t;
        bool active;
        const char* what;
    };
    const Case cases[] = {
        {0.0, false, "before the first interval (authored active, switched off at Play)"},
        {0.5, true, "at the start of an interval"},
        {0.75, true, "inside"},
        {1.0, false, "at the end of an interval"},
        {1.25, false, "between intervals"},
        {1.5, true, "the second interval"},
        {2.25, true, "inside the second"},
        {2.5, false, "at its end"},
        {3.5, false, "after every interval"},
    };
    // Play applies the tracks at time 0 straight away. run_to(0.0) takes no step, so the first
    // case sees what Play alone did to an object that was created active.
    d->Play();
    for (const Case& c : cases) {
        run_to(c.t);
        EXPECT_EQ(bars->active_self(), c.active) << c.what << " (" << c.t << " s)";
    }
}

TEST_F(Timeline, CaptionsShowTheClipOfTheMoment) {
    Object* panel = world.create_object("Caption");
    auto* caption = panel->add_component<Caption>();
    // A text that no clip uses, so the empty caption expected at 0 s shows that the director
    // overwrote it.
    caption->text = "authored";
    auto* d = world.create_object("Cut-scene")->add_component<TimelineDirector>();
    d->duration = 5.0f;
    CaptionTrack track;
    // The track points at the object that carries the Caption, not at the component. That lets the
    // director write the text and also switch the whole panel on and off.
    track.target = panel;
    track.clips = {{0.5f, 1.5f, "The squirrel wakes."}, {1.5f, 2.5f, "Home is up the old oak."}, {3.0f, 4.0f, "Go!"}};
    d->captions.push_back(track);

    struct Case {
        double t;
        const char* text;
    };
    const Case cases[] = {
        {0.0, ""},
        {0.5, "The squirrel wakes."},
        {1.25, "The squirrel wakes."},
        {1.5, "Home is up the old oak."},  // clips that touch hand over without a gap
        {2.5, ""},
        {2.75, ""},
        {3.0, "Go!"},
        {4.0, ""},
        {4.5, ""},
    };
    d->Play();
    for (const Case& c : cases) {
        run_to(c.t);
        SCOPED_TRACE(std::to_string(c.t) + " s");
        EXPECT_EQ(d->current_caption(), c.text);
        EXPECT_EQ(caption->text, c.text);
        // The panel is active exactly while there is a text to show. The conversion to std::string
        // makes this compare characters; comparing the two pointers would compare addresses.
        EXPECT_EQ(panel->active_self(), std::string(c.text) != "");
    }
}

// ---- the end, Skip and Stop --------------------------------------------------------------------

// A director with one track of every kind, for the tests of how it ends.
struct FullCut {
    TimelineDirector* director;
    Object* camera;
    Object* bird;    // activated from 0.5 s to past the end
    Object* panel;   // a caption from 0 to 1 s
    // Nothing in full_cut counts this up. A test has to add a hook that does, so without one it
    // stays 0.
    int finishes = 0;
};

// Returns the struct by value, so tests take the address for their hooks from their own variable
// once the call is done. It can be called more than once in a world, since the parts are reached
// by pointer and not by name.
FullCut full_cut(ho::World& world) {
    FullCut f{};
    f.camera = world.create_object("Camera");
    f.camera->transform().set_position({0, 1, -10});
    f.bird = world.create_object("Bird");
    // The bird and the panel start inactive. Either one found active was switched on by its track,
    // and restoring means inactive again.
    f.bird->set_active(false);
    f.panel = world.create_object("Caption");
    f.panel->add_component<Caption>()->text = "authored";
    f.panel->set_active(false);
    f.director = world.create_object("Cut-scene")->add_component<TimelineDirector>();
    f.director->duration = 2.0f;
    CameraPathTrack path;
    path.target = f.camera;
    path.smooth = false;
    // The last key falls on the duration, so the end state is exactly (8, 0, 0) turned by 180
    // degrees. On the way x is 4 times the time and the yaw is 90 degrees per second.
    path.keys = {key(0, {0, 0, 0}), key(2, {8, 0, 0}, {0, 180, 0})};
    f.director->camera_paths.push_back(path);
    ActivationTrack birds;
    birds.target = f.bird;
    birds.intervals = {{0.5f, 10.0f}};
    f.director->activations.push_back(birds);
    CaptionTrack caption;
    caption.target = f.panel;
    // The clip is over before the end, so at 2 s the panel is inactive whether the state is held
    // or not.
    caption.clips = {{0.0f, 1.0f, "Off we go."}};
    f.director->captions.push_back(caption);
    return f;
}

TEST_F(Timeline, ReachingTheEndStopsReportsFinishedOnceAndHoldsOrLetsGo) {
    for (bool hold : {true, false}) {
        SCOPED_TRACE(hold ? "holding the last frame" : "letting go");
        ho::World w;
        w.create_empty_scene("end");
        FullCut f = full_cut(w);
        f.director->hold_at_end = hold;
        FullCut* fp = &f;
        // The hook runs after the director has changed its own state: inside it, finished() is
        // already true and is_playing() already false. The captured pointer needs `f` to stay in
        // scope while frames run.
        f.director->add_on_finished([fp](TimelineDirector& d) {
            ++fp->finishes;
            EXPECT_TRUE(d.finished());
            EXPECT_FALSE(d.is_playing());
        });
        f.director->Play();
        EXPECT_TRUE(f.director->is_playing());
        EXPECT_FALSE(f.director->finished());

        w.run_frames(7, quarter);  // 1.75 s
        EXPECT_TRUE(f.director->is_playing());
        EXPECT_EQ(f.finishes, 0);
        w.step(quarter);  // 2 s: the end
        EXPECT_FALSE(f.director->is_playing());
        EXPECT_TRUE(f.director->finished());
        // The time rests on the duration after the end and doesn't run on with the later frames,
        // which is checked again below.
        EXPECT_FLOAT_EQ(f.director->time(), 2.0f);
        EXPECT_EQ(f.finishes, 1);

        if (hold) {
            EXPECT_TRUE(near(f.camera->transform().position(), {8, 0, 0}));
            EXPECT_TRUE(f.bird->active_self());
            EXPECT_FALSE(f.panel->active_self());
        } else {
            // Letting go puts back what was there before Play: the camera's start, the inactive
            // bird and the caption's own text.
            EXPECT_TRUE(near(f.camera->transform().position(), {0, 1, -10}));
            EXPECT_FALSE(f.bird->active_self());
            EXPECT_EQ(f.panel->get_component<Caption>()->text, "authored");
            EXPECT_EQ(f.director->current_caption(), "");
        }

        // Finished means let go: the camera is the game's again and nothing fires twice.
        f.camera->transform().set_position({3, 3, 3});
        // Eight frames are 2 s, the length of the whole cut-scene, so a director that was still
        // running would have moved the camera and could have finished a second time.
        w.run_frames(8, quarter);
        EXPECT_TRUE(near(f.camera->transform().position(), {3, 3, 3}));
        EXPECT_FLOAT_EQ(f.director->time(), 2.0f);
        EXPECT_EQ(f.finishes, 1);

        // Played again it starts over and finishes again.
        f.director->Play();
        EXPECT_FALSE(f.director->finished());
        EXPECT_FLOAT_EQ(f.director->time(), 0.0f);
        // The hook is still registered from the first run, so the second end takes the count from
        // 1 to 2.
        w.run_frames(8, quarter);
        EXPECT_EQ(f.finishes, 2);
    }
}

TEST_F(Timeline, SkipAppliesTheEndStateOnceAndFinishes) {
    FullCut f = full_cut(world);
    FullCut* fp = &f;
    f.director->add_on_finished([fp](TimelineDirector&) { ++fp->finishes; });
    f.director->Play();
    // At 0.25 s the bird's interval has not begun and the caption is showing. Both must change for
    // the end state, so Skip can't pass by leaving things alone.
    run_to(0.25);
    ASSERT_EQ(f.director->current_caption(), "Off we go.");
    ASSERT_FALSE(f.bird->active_self());

    // No frame runs between this call and the checks, so Skip has to apply the end state and call
    // the hooks before it returns. The test sets no hold_at_end and so depends on the default
    // holding the last frame.
    f.director->Skip();
    EXPECT_TRUE(f.director->finished());
    EXPECT_FALSE(f.director->is_playing());
    EXPECT_FLOAT_EQ(f.director->time(), 2.0f);
    EXPECT_EQ(f.finishes, 1);
    EXPECT_TRUE(near(f.camera->transform().position(), {8, 0, 0}));
    EXPECT_LT(ho::angle_between(f.camera->transform().rotation(), ho::euler(0, 180, 0)), 0.05f);
    EXPECT_TRUE(f.bird->active_self());  // its interval runs past the end
    EXPECT_FALSE(f.panel->active_self());
    EXPECT_EQ(f.director->current_caption(), "");

    // Once: later frames apply nothing, and a second Skip (a double press) does nothing.
    f.camera->transform().set_position({3, 3, 3});
    // The bird's interval still covers the end time, so a track that was applied once more would
    // switch it back on.
    f.bird->set_active(false);
    world.run_frames(4, quarter);
    f.director->Skip();
    EXPECT_TRUE(near(f.camera->transform().position(), {3, 3, 3}));
    EXPECT_FALSE(f.bird->active_self());
    EXPECT_EQ(f.finishes, 1);

    // A director that never played has nothing to skip.
    FullCut idle = full_cut(world);
    idle.director->Skip();
    EXPECT_FALSE(idle.director->finished());
    EXPECT_TRUE(near(idle.camera->transform().position(), {0, 1, -10}));
}

TEST_F(Timeline, StopLeavesThingsAsTheyAreUnlessAskedToRestore) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore_on_stop" : "no restore");
        ho::World w;
        w.create_empty_scene("stop");
        FullCut f = full_cut(w);
        f.director->restore_on_stop = restore;
        FullCut* fp = &f;
        f.director->add_on_finished([fp](TimelineDirector&) { ++fp->finishes; });
        f.director->Play();
        // Three frames put the camera at x = 4 * 0.75 = 3. The bird has been active since 0.5 s
        // and the caption lasts until 1 s, so every track has something to restore.
        w.run_frames(3, quarter);  // 0.75 s: the bird is out, the caption up
        const vec3 mid = f.camera->transform().position();
        ASSERT_TRUE(near(mid, {3, 0, 0}));

        f.director->Stop();
        EXPECT_FALSE(f.director->is_playing());
        // Stopping is not finishing: finished() stays false and the hooks are not called, with or
        // without restoring.
        EXPECT_FALSE(f.director->finished());
        EXPECT_EQ(f.finishes, 0);
        if (restore) {
            EXPECT_TRUE(near(f.camera->transform().position(), {0, 1, -10}));
            // full_cut never turns the camera, so the rotation to come back to is the identity.
            EXPECT_LT(ho::angle_between(f.camera->transform().rotation(), ho::quat_identity()), 0.05f);
            EXPECT_FALSE(f.bird->active_self());
            EXPECT_FALSE(f.panel->active_self());
            EXPECT_EQ(f.panel->get_component<Caption>()->text, "authored");
        } else {
            EXPECT_TRUE(near(f.camera->transform().position(), mid));
            EXPECT_TRUE(f.bird->active_self());
            EXPECT_TRUE(f.panel->active_self());
        }
        // Stopped for good: the path no longer moves the camera.
        const vec3 after_stop = f.camera->transform().position();
        // Only 1.25 s were left and these frames take 2 s, so a director that was still running
        // would reach its end and raise the count. The time stays at 0.75 and is not reset by
        // Stop.
        w.run_frames(8, quarter);
        EXPECT_TRUE(near(f.camera->transform().position(), after_stop));
        EXPECT_FLOAT_EQ(f.director->time(), 0.75f);
        EXPECT_EQ(f.finishes, 0);
    }
}

// ---- scene files -------------------------------------------------------------------------------

const char* const cut_scene_file = R"({
  "objects": [
    {"name": "Main Camera", "position": [0, 1, -10]},
    {"name": "Home", "position": [20, 8, 30]},
    {"name": "Letterbox", "active": false},
    {"name": "Canvas", "children": [
      {"name": "Caption", "active": false, "components": [{"class": "Caption"}]}]},
    {"name": "Intro", "components": [{"class": "TimelineDirector", "fields": {
      "duration": 3, "play_on_awake": true, "hold_at_end": false, "restore_on_stop": true,
      "camera_paths": [{"target": "Main Camera", "smooth": false, "keys": [
        {"time": 0, "position": [0, 2, 0], "rotation": [0, 90, 0]},
        {"time": 2, "position": [4, 2, 0], "look_at": "Home"}]}],
      "activations": [{"target": "Letterbox", "intervals": [{"start": 0, "end": 2.5}]}],
      "captions": [{"target": "Canvas/Caption", "clips": [
        {"start": 0.5, "end": 2, "text": "Home is up the old oak."}]}]
    }}]}
  ]
})";

TEST_F(Timeline, DirectorFromASceneFilePlaysOnAwake) {
    ASSERT_TRUE(load(cut_scene_file));
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
    auto* d = at("Intro")->get_component<TimelineDirector>();
    ASSERT_NE(d, nullptr);
    Object* cam = at("Main Camera");
    Object* letterbox = at("Letterbox");
    Object* panel = at("Canvas/Caption");

    // No step has run yet, so play_on_awake took effect during the load itself.
    EXPECT_TRUE(d->is_playing());
    ASSERT_EQ(d->camera_paths.size(), 1u);
    // The file gives targets as paths, and loading turns them into references to the objects of
    // this scene.
    EXPECT_EQ(d->camera_paths[0].target.get(), cam);
    EXPECT_EQ(d->camera_paths[0].keys[1].look_at.get(), at("Home"));
    EXPECT_EQ(d->activations[0].target.get(), letterbox);
    EXPECT_EQ(d->captions[0].target.get(), panel);

    // The first frame already shows the cut-scene.
    world.step(quarter);
    EXPECT_FLOAT_EQ(d->time(), 0.25f);
    // The keys are 2 s and 4 units apart, so x at 0.25 s is 4 * 0.25 / 2 = 0.5.
    EXPECT_TRUE(near(cam->transform().position(), {0.5f, 2, 0}));
    EXPECT_TRUE(letterbox->active_self());
    run_to(1.0);
    EXPECT_EQ(d->current_caption(), "Home is up the old oak.");
    EXPECT_EQ(panel->get_component<Caption>()->text, "Home is up the old oak.");
    EXPECT_TRUE(panel->active_self());

    // A skip button calls the operation by name.
    EXPECT_TRUE(ho::Registry::call(*d, "Skip"));
    EXPECT_TRUE(d->finished());
    // Not held: everything as the scene file had it.
    EXPECT_TRUE(near(cam->transform().position(), {0, 1, -10}));
    EXPECT_FALSE(letterbox->active_self());
    EXPECT_FALSE(panel->active_self());
}

TEST_F(Timeline, TracksWrittenBackReadTheSame) {
    ASSERT_TRUE(load(cut_scene_file));
    auto* d = at("Intro")->get_component<TimelineDirector>();
    const ho::ClassInfo* info = ho::Registry::global().find("TimelineDirector");
    ASSERT_NE(info, nullptr);

    // Belongs to no object or scene. It only receives the fields, which are set through their
    // descriptions and never played.
    TimelineDirector copy_target;
    // Resolves object paths in the loaded scene, so the copy's targets are the same objects as the
    // original's. Template names find nothing. It keeps a reference, so the scene has to outlive
    // it.
    struct NoLookups : ho::FieldContext {
        explicit NoLookups(ho::Scene& s) : scene(s) {}
        Object* object_at(std::string_view path) override { return scene.find(path); }
        Object* template_named(std::string_view) override { return nullptr; }
        ho::Scene& scene;
    } ctx(*world.active_scene());
    for (const char* name : {"duration", "play_on_awake", "hold_at_end", "restore_on_stop", "camera_paths",
                             "activations", "captions"}) {
        SCOPED_TRACE(name);
        const ho::FieldInfo* field = info->field(name);
        ASSERT_NE(field, nullptr);
        nlohmann::json written = field->get(*d);
        // set() returns the reason for a refusal, and an empty string means that the value was
        // taken.
        EXPECT_EQ(field->set(copy_target, written, ctx), "");
        EXPECT_EQ(field->get(copy_target), written);
    }
    // The round trip alone would also pass if a value were lost each time it is written, so a few
    // values are checked against the file itself.
    const nlohmann::json keys = info->field("camera_paths")->get(*d)[0]["keys"];
    EXPECT_EQ(keys[1]["look_at"], "Home");
    // The angle passed through a stored rotation and back, which costs some precision, hence the
    // tolerance.
    EXPECT_NEAR(keys[0]["rotation"][1].get<float>(), 90.0f, 1e-3);
    EXPECT_EQ(info->field("captions")->get(*d)[0]["clips"][0]["text"], "Home is up the old oak.");
}

TEST_F(Timeline, MistakesInTracksAreRefusedWithTheReason) {
    struct Case {
        // A piece of JSON without outer braces, placed after "duration" inside the director's
        // "fields". "Cam" exists in each scene, so a target of that name resolves and only the
        // intended mistake is left.
        const char* fields;
        const char* reason;
    };
    const Case cases[] = {
        {R"("camera_paths": [{"target": "Cam", "keys": [{"time": 1, "position": [0,0,0]}, {"time": 1, "position": [1,0,0]}]}])",
         "is not after the key before it"},
        {R"("camera_paths": [{"target": "Cam", "keys": []}])", "at least one key"},
        {R"("camera_paths": [{"target": "Cam", "keys": [{"time": 0, "position": [0,0,0], "lookat": "Cam"}]}])",
         "unknown key \"lookat\""},
        {R"("camera_paths": [{"target": "Cam", "keys": [{"time": 0}]}])", "\"position\" is missing"},
        {R"("camera_paths": [{"target": "Nowhere", "keys": [{"time": 0, "position": [0,0,0]}]}])", "Nowhere"},
        {R"("activations": [{"target": "Cam", "intervals": [{"start": 2, "end": 1}]}])", "make no interval"},
        {R"("activations": [{"target": null, "intervals": []}])", "needs a target"},
        {R"("captions": [{"target": "Cam", "clips": [{"start": 0, "end": 1}]}])", "\"text\" is missing"},
        {R"("captions": [{"target": "Cam", "clips": [{"start": -1, "end": 1, "text": "x"}]}])", "make no clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A new capture for each case, so the count below can't include the messages of earlier
        // cases.
        ho::LogCapture errors;
        std::string scene = std::string(R"({"objects": [{"name": "Cam"}, {"name": "Intro", "components": [)") +
                            R"({"class": "TimelineDirector", "fields": {"duration": 2, )" + c.fields + "}}]}]}";
        EXPECT_FALSE(load(scene));
        // One line from the file (the world adds that it kept its scene).
        ASSERT_EQ(errors.count("cutscene.json:"), 1u) << ::testing::PrintToString(errors.texts());
        EXPECT_TRUE(errors.contains(c.reason)) << ::testing::PrintToString(errors.texts());
    }
}

TEST_F(Timeline, ACopiedDirectorDrivesTheCopiedObjectsAndStartsFresh) {
    ASSERT_TRUE(load(R"({
      "templates": [{"name": "Cut", "children": [{"name": "Cam"}, {"name": "Bars", "active": false}],
        "components": [{"class": "TimelineDirector", "fields": {"duration": 1,
          "camera_paths": [{"target": "Cut/Cam", "keys": [{"time": 0, "position": [1, 2, 3], "look_at": "Cut/Bars"}]}],
          "activations": [{"target": "Cut/Bars", "intervals": [{"start": 0, "end": 1}]}]}}]}],
      "objects": []
    })"));
    Object* prototype = world.active_scene()->find_template("Cut");
    ASSERT_NE(prototype, nullptr);
    auto* original = prototype->get_component<TimelineDirector>();
    int calls = 0;
    // Added before the copy is made; a hook added afterwards could not show whether copying takes
    // hooks along.
    original->add_on_finished([&calls](TimelineDirector&) { ++calls; });

    Object* copy = world.instantiate(*prototype);
    auto* d = copy->get_component<TimelineDirector>();
    ASSERT_NE(d, nullptr);
    // The template's file paths name its own children. In the copy the same references must lead
    // to the copy's children, or playing it would move the template's objects.
    EXPECT_EQ(d->camera_paths[0].target.get(), copy->find("Cam"));
    EXPECT_EQ(d->camera_paths[0].keys[0].look_at.get(), copy->find("Bars"));
    EXPECT_EQ(d->activations[0].target.get(), copy->find("Bars"));
    EXPECT_FALSE(d->is_playing());  // no play_on_awake

    d->Play();
    EXPECT_TRUE(near(copy->find("Cam")->transform().position(), {1, 2, 3}));
    EXPECT_TRUE(copy->find("Bars")->active_self());
    // The template's bars stay as authored, which shows that the activation reached the copy
    // alone.
    EXPECT_FALSE(prototype->find("Bars")->active_self());
    // Four quarter seconds are the whole duration of 1 s, so the copy finishes, and a copied hook
    // would have counted.
    world.run_frames(4, quarter);
    EXPECT_TRUE(d->finished());
    EXPECT_EQ(calls, 0);  // the original's hooks stay with the original
}

}  // namespace
