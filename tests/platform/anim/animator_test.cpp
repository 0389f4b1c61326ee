/*
 * Drives an Animator on a small rig of named parts by setting booleans, stepping frames and
 * reading the poses back. The first tests use a graph of three fixed poses, where the body's x
 * position tells which state plays and how far a cross-fade has got. Later ones use the named
 * "squirrel" and "partner" graphs and check state names, clip weights and part rotations. State
 * and pose are read after a frame has run on the new booleans. Unless a test passes its own step,
 * a frame is 0.1 seconds.
 */
#include "anim_test_support.h"

#include "platform/anim/squirrel_animation.h"
#include "platform/content/scene_loader.h"
#include "platform/core/registry.h"

#include <map>

namespace {

using anim_test::AnimWorld;
using anim_test::hold;
using anim_test::part;

// Three poses of the body, one per state, so the pose tells which state is playing.
ho::AnimationGraph three_poses() {
    ho::AnimationGraph g;
    g.name = "three";
    // The x positions 1, 3 and 5 make a blend readable from one number: halfway between a and b is
    // 2.
    g.add_clip(hold("a", "Body", {1.0f, 0.0f, 0.0f}));
    g.add_clip(hold("b", "Body", {3.0f, 0.0f, 0.0f}));
    g.add_clip(hold("c", "Body", {5.0f, 0.0f, 0.0f}));
    g.state("A", "a").state("B", "b").state("C", "c");
    return g;
}

class AnimatorTest : public AnimWorld {
protected:
    void SetUp() override {
        rig = anim_test::make_squirrel_rig(world);
        body = part(rig, "Body");
        anim = rig->add_component<ho::Animator>();
    }
    void use(ho::AnimationGraph g) { anim->set_graph(std::make_shared<const ho::AnimationGraph>(std::move(g))); }
    float body_x() const { return body->transform().local_position().x; }

    ho::Object* rig = nullptr;
    ho::Object* body = nullptr;
    ho::Animator* anim = nullptr;
};

TEST_F(AnimatorTest, ATransitionFiresOnItsBooleanAndCrossFadesOverItsTime) {
    ho::AnimationGraph g = three_poses();
    g.transition("A", "B", {"go", true}, 0.4f);
    g.transition("B", "A", {"go", false}, 0.2f);
    use(std::move(g));
    frames(2);
    EXPECT_EQ(anim->current_state(), "A");
    EXPECT_FLOAT_EQ(body_x(), 1.0f);

    anim->set_bool("go", true);
    // The body slides from 1 to 3 over 0.4 seconds, so each 0.1 second frame adds 0.5. The state
    // is already B on the first of them, while the pose is only a quarter of the way.
    for (float x : {1.5f, 2.0f, 2.5f, 3.0f}) {
        frames(1);
        EXPECT_EQ(anim->current_state(), "B");
        EXPECT_NEAR(body_x(), x, 1e-4f);
    }
    EXPECT_FALSE(anim->clips().is_playing("a"));

    // Back on the boolean turning false, with that transition's own fade.
    anim->set_bool("go", false);
    // This fade lasts 0.2 seconds: one frame brings the body halfway from 3 to 1, the next one all
    // the way.
    frames(1);
    EXPECT_EQ(anim->current_state(), "A");
    EXPECT_NEAR(body_x(), 2.0f, 1e-4f);
    frames(1);
    EXPECT_NEAR(body_x(), 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, TheFirstTransitionThatHoldsDecides) {
    struct Case {
        bool b_first;
        const char* expected;
    };
    // Both booleans hold before the first frame, so only the order in which the transitions were
    // added differs between the cases.
    for (const Case& c : {Case{true, "B"}, Case{false, "C"}}) {
        ho::AnimationGraph g = three_poses();
        if (c.b_first)
            g.from_any("B", {"b"}, 0.0f).from_any("C", {"c"}, 0.0f);
        else
            g.from_any("C", {"c"}, 0.0f).from_any("B", {"b"}, 0.0f);
        use(std::move(g));
        anim->set_bool("b", true);
        anim->set_bool("c", true);
        frames(1);
        EXPECT_EQ(anim->current_state(), c.expected);
    }
}

TEST_F(AnimatorTest, AStateStillAskedForIsNotDisplacedByALowerOne) {
    ho::AnimationGraph g = three_poses();
    g.from_any("B", {"b"}, 0.0f).from_any("C", {"c"}, 0.0f);
    use(std::move(g));
    anim->set_bool("b", true);
    frames(1);
    anim->set_bool("c", true);
    // B's own transition is listed first and still holds, so it wins over C's on each of these
    // frames. Once "b" drops, C takes over on the next frame.
    frames(3);
    EXPECT_EQ(anim->current_state(), "B");
    EXPECT_FLOAT_EQ(body_x(), 3.0f);
    anim->set_bool("b", false);
    frames(1);
    EXPECT_EQ(anim->current_state(), "C");
    EXPECT_FLOAT_EQ(body_x(), 5.0f);
}

TEST_F(AnimatorTest, AnyStateTransitionsLeaveEveryStateAndStateTransitionsOnlyTheirOwn) {
    ho::AnimationGraph g = three_poses();
    g.transition("A", "B", {"next"}, 0.0f);
    g.from_any("C", {"stop"}, 0.0f);
    use(std::move(g));
    anim->set_bool("next", true);
    frames(1);
    ASSERT_EQ(anim->current_state(), "B");

    anim->set_bool("stop", true);
    frames(1);
    EXPECT_EQ(anim->current_state(), "C");
    anim->set_bool("stop", false);
    // "next" still holds, but only from A.
    frames(2);
    EXPECT_EQ(anim->current_state(), "C");
    EXPECT_FLOAT_EQ(body_x(), 5.0f);
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesThePose) {
    anim->set_graph("squirrel");
    anim->set_bool("walk", true);
    frames(5);
    ho::Object* leg = part(rig, "Leg FL");
    const ho::quat before = leg->transform().local_rotation();
    world.set_time_scale(0.0f);
    frames(10);
    EXPECT_EQ(leg->transform().local_rotation(), before);
    world.set_time_scale(1.0f);
    frames(1);
    EXPECT_NE(leg->transform().local_rotation(), before);
}

// What a scene file says to give the squirrel its animation.
TEST_F(AnimatorTest, ASceneFileNamesTheGraph) {
    ho::register_animator(ho::Registry::global());
    auto load = [&](const std::string& graph) {
        const std::string text = R"({"objects": [{"name": "Squirrel", "components": [
            {"class": "Animator", "fields": {"graph": ")" + graph + R"("}}],
            "children": [{"name": "Body", "children": [{"name": "Leg FL"}]}]}]})";
        // The text is captured by value because the builder is handed to the world and must not
        // depend on this local string.
        world.set_scene_builder([text](ho::World& w, ho::Scene& s, const ho::SceneRequest&) {
            return ho::load_scene_text(w, s, text, "glade.json");
        });
        return world.load_scene_now({-1, "glade"});
    };
    ASSERT_TRUE(load("squirrel"));
    ho::Object* loaded = world.find("Squirrel");
    ASSERT_NE(loaded, nullptr);
    ho::Animator* a = loaded->get_component<ho::Animator>();
    EXPECT_EQ(a->graph_name(), "squirrel");
    EXPECT_EQ(ho::Registry::global().find("Animator")->field("graph")->get(*a), "squirrel");
    a->set_bool("run", true);
    frames(5);
    EXPECT_EQ(a->current_state(), "run");
    EXPECT_GT(anim_test::angle(ho::find_part(*loaded, "Leg FL")->transform().local_rotation(), ho::quat_identity()), 1.0f);

    // (The load replaced the fixture's scene; the loaded squirrel is the one left.)
    log.clear();
    EXPECT_FALSE(load("otter"));
    EXPECT_TRUE(log.contains("no animation graph named 'otter'"));
    // An unknown name is refused with false and leaves the current graph in use.
    EXPECT_FALSE(a->set_graph("otter"));
    EXPECT_EQ(a->graph_name(), "squirrel");
}

// Each name serves as boolean, state and clip in the squirrel graph, which lets one loop set,
// check and weigh them all.
const char* const squirrel_states[] = {"idle", "walk", "run", "runleft", "runright", "left", "right",
                                       "up",   "down", "stand", "eat",  "die",     "attack"};

// Every part's local pose, by name.
std::map<std::string, std::pair<ho::vec3, ho::quat>> pose_of(ho::Object* rig) {
    std::map<std::string, std::pair<ho::vec3, ho::quat>> out;
    for (const char* name : anim_test::squirrel_parts) {
        const ho::Transform& t = part(rig, name)->transform();
        out[name] = {t.local_position(), t.local_rotation()};
    }
    return out;
}

TEST_F(AnimatorTest, TheSquirrelGraphReachesEachStateFromItsBooleanAndMovesTheModel) {
    anim->set_graph("squirrel");
    frames(1);
    EXPECT_EQ(anim->current_state(), "idle");
    // The idle pose after one frame. It is the yardstick for the idle state too, which must
    // therefore move by itself.
    const auto rest = pose_of(rig);
    for (const char* state : squirrel_states) {
        SCOPED_TRACE(state);
        for (const char* other : squirrel_states) anim->set_bool(other, false);
        anim->set_bool(state, true);
        // 20 frames of 1/30 second, about 0.67 seconds, must be enough for the fade to end,
        // because the clip is expected at its full weight of 1.
        frames(20, 1.0f / 30.0f);
        EXPECT_EQ(anim->current_state(), state);
        EXPECT_TRUE(anim->clips().is_playing(state));
        EXPECT_FLOAT_EQ(anim->clips().weight(state), 1.0f);
        // Each pose moves a good part of the model away from its rest.
        const auto now = pose_of(rig);
        int moved = 0;
        for (const auto& [name, p] : now)
            if (glm::distance(p.first, rest.at(name).first) > 1e-3f || anim_test::angle(p.second, rest.at(name).second) > 2.0f)
                ++moved;
        // At least 4 of the rig's 12 parts have to differ, by more than 0.001 in position or by an
        // angle above 2.
        EXPECT_GE(moved, 4);
    }
    EXPECT_EQ(log.count("no part named"), 0u);
}

TEST_F(AnimatorTest, TheSquirrelGraphPrioritiesAndItsWayBackToIdle) {
    struct Case {
        std::vector<const char*> set;
        const char* expected;
    };
    // Each set of booleans holds at once, and the expected state is the one that outranks the
    // rest: "down" beats "up", "up" beats "stand", and "stand" beats "idle". With none set the
    // graph falls back to idle.
    const Case cases[] = {
        {{"run", "die"}, "die"},          {{"eat", "walk"}, "eat"},   {{"stand", "up"}, "up"},
        {{"stand", "idle"}, "stand"},     {{"attack", "run"}, "attack"}, {{"down", "idle", "up"}, "down"},
        {{}, "idle"},
    };
    anim->set_graph("squirrel");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        anim->set_bool("run", true);  // from a run, whatever comes next
        frames(3);
        // No frame runs between clearing and setting, so each case goes from run to its new
        // combination without a frame where everything is off.
        for (const char* s : squirrel_states) anim->set_bool(s, false);
        for (const char* s : c.set) anim->set_bool(s, true);
        frames(3);
        EXPECT_EQ(anim->current_state(), c.expected);
        if (std::string(c.expected) == "die") {
            // Dead stays dead until the game says otherwise.
            anim->set_bool("die", false);
            frames(2);
        }
    }
}

TEST_F(AnimatorTest, WalkingSwingsTheLegsInDiagonalPairsAndDyingHoldsItsLastPose) {
    anim->set_graph("squirrel");
    anim->set_bool("walk", true);
    frames(20, 1.0f / 60.0f);
    // The mirrored leg is compared with the negated angle, so angles have to be signed: 350
    // degrees must read as -10.
    auto pitch = [&](const char* leg) { return ho::wrap_degrees(ho::euler_angles(part(rig, leg)->transform().local_rotation()).x); };
    float widest = 0.0f;
    for (int i = 0; i < 48; ++i) {
        frames(1, 1.0f / 60.0f);
        EXPECT_NEAR(pitch("Leg FL"), pitch("Leg BR"), 0.5f);
        EXPECT_NEAR(pitch("Leg FL"), -pitch("Leg FR"), 0.5f);
        // Legs that hang still would satisfy both comparisons above, so the swing itself has to
        // pass 15 degrees.
        widest = std::max(widest, std::fabs(pitch("Leg FL")));
    }
    EXPECT_GT(widest, 15.0f);

    anim->set_bool("walk", false);
    anim->set_bool("die", true);
    // 60 frames of 0.1 seconds let the fade and the clip end; the next 30 must then leave the pose
    // exactly as it was, with the clip still counted as playing.
    frames(60);
    const auto dead = pose_of(rig);
    frames(30);
    EXPECT_EQ(pose_of(rig), dead);
    EXPECT_TRUE(anim->clips().is_playing("die"));
}

TEST_F(AnimatorTest, ThePartnerGraphRunsCrouchesAndEats) {
    anim->set_graph("partner");
    for (const char* state : {"run", "down", "eat"}) {
        // The partner graph runs here on the squirrel's rig, and the error count at the end covers
        // all the states visited.
        for (const char* s : {"run", "down", "eat"}) anim->set_bool(s, false);
        anim->set_bool(state, true);
        frames(5);
        EXPECT_EQ(anim->current_state(), state);
    }
    anim->set_bool("eat", false);
    frames(5);
    EXPECT_EQ(anim->current_state(), "idle");
    EXPECT_EQ(log.errors(), 0u);
}

}  // namespace
