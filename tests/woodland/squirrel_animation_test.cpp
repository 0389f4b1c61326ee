/*
 * Drives the squirrel and partner animation graphs on a rig and checks the states and part poses
 * that result. Tests pick a graph by name, set named booleans, step the world with frames() and
 * then read the Animator's state or the parts' local transforms. Booleans take effect only through
 * stepped frames, so each check follows a frames() call. The fixture's setup registers the graphs
 * before a test asks for one by name.
 */
#include "platform/anim/anim_test_support.h"

#include "platform/content/scene_loader.h"
#include "platform/core/registry.h"
#include "woodland/animation_graphs.h"

#include <map>

namespace {

using anim_test::AnimWorld;
using anim_test::part;

// The squirrel's and the partner's graphs on a rig shaped like their model.
class SquirrelAnimationTest : public AnimWorld {
protected:
    void SetUp() override {
        woodland::register_animation_graphs();
        rig = anim_test::make_squirrel_rig(world);
        anim = rig->add_component<ho::Animator>();
    }

    // Both point into the fixture's scene, so a test that loads another scene must not use them
    // afterwards.
    ho::Object* rig = nullptr;
    ho::Animator* anim = nullptr;
};

TEST_F(SquirrelAnimationTest, TimeScaleZeroFreezesThePose) {
    anim->set_graph("squirrel");
    anim->set_bool("walk", true);
    frames(5);
    ho::Object* leg = part(rig, "Leg FL");
    const ho::quat before = leg->transform().local_rotation();
    // Frames keep running at scale zero but add no animation time, so the rotation must match
    // exactly, not just nearly.
    world.set_time_scale(0.0f);
    frames(10);
    EXPECT_EQ(leg->transform().local_rotation(), before);
    world.set_time_scale(1.0f);
    frames(1);
    EXPECT_NE(leg->transform().local_rotation(), before);
}

// What a scene file says to give the squirrel its animation.
TEST_F(SquirrelAnimationTest, ASceneFileNamesTheGraph) {
    ho::register_animator(ho::Registry::global());
    auto load = [&](const std::string& graph) {
        // The graph name is spliced between the quotes of the JSON value, so one scene text serves
        // both the accepted and the refused name.
        const std::string text = R"({"objects": [{"name": "Squirrel", "components": [
            {"class": "Animator", "fields": {"graph": ")" + graph + R"("}}],
            "children": [{"name": "Body", "children": [{"name": "Leg FL"}]}]}]})";
        // The builder is handed to the world, so it captures the text by value rather than
        // referring to this lambda's local.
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
    // Using the same animator here relies on the refused load having left the earlier scene in
    // place. A refused name must also keep the current graph.
    EXPECT_FALSE(a->set_graph("otter"));
    EXPECT_EQ(a->graph_name(), "squirrel");
}

// Each name serves as boolean, state and clip name at once, which lets one loop set it and check
// all three.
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

TEST_F(SquirrelAnimationTest, TheSquirrelGraphReachesEachStateFromItsBooleanAndMovesTheModel) {
    anim->set_graph("squirrel");
    frames(1);
    EXPECT_EQ(anim->current_state(), "idle");
    // The reference is the idle pose after one frame, so idle itself must also move away from it
    // later.
    const auto rest = pose_of(rig);
    for (const char* state : squirrel_states) {
        SCOPED_TRACE(state);
        // Clearing every boolean first matters because one left from the previous pass could
        // outrank the state under test.
        for (const char* other : squirrel_states) anim->set_bool(other, false);
        anim->set_bool(state, true);
        // Twenty frames of 1/30 s give about 0.67 s, enough for the blend to finish and the weight
        // to reach exactly 1.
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
        EXPECT_GE(moved, 4);
    }
    EXPECT_EQ(log.count("no part named"), 0u);
}

TEST_F(SquirrelAnimationTest, TheSquirrelGraphPrioritiesAndItsWayBackToIdle) {
    struct Case {
        std::vector<const char*> set;
        const char* expected;
    };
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
        for (const char* s : squirrel_states) anim->set_bool(s, false);
        // The booleans change with no frame between them, so the graph sees them together and
        // priority decides, not the order in the list.
        for (const char* s : c.set) anim->set_bool(s, true);
        frames(3);
        EXPECT_EQ(anim->current_state(), c.expected);
        if (std::string(c.expected) == "die") {
            // Dead stays dead until the game says otherwise.
            anim->set_bool("die", false);
            // Only run is still set here, so the graph gets two frames without die before the next
            // case begins.
            frames(2);
        }
    }
}

TEST_F(SquirrelAnimationTest, WalkingSwingsTheLegsInDiagonalPairsAndDyingHoldsItsLastPose) {
    anim->set_graph("squirrel");
    anim->set_bool("walk", true);
    frames(20, 1.0f / 60.0f);
    // Wrapping the angle lets opposite swings compare by sign: if FL reads 12, BR must be within
    // 0.5 of 12 and FR within 0.5 of -12.
    auto pitch = [&](const char* leg) { return ho::wrap_degrees(ho::euler_angles(part(rig, leg)->transform().local_rotation()).x); };
    float widest = 0.0f;
    for (int i = 0; i < 48; ++i) {
        frames(1, 1.0f / 60.0f);
        EXPECT_NEAR(pitch("Leg FL"), pitch("Leg BR"), 0.5f);
        EXPECT_NEAR(pitch("Leg FL"), -pitch("Leg FR"), 0.5f);
        widest = std::max(widest, std::fabs(pitch("Leg FL")));
    }
    // Without this, legs that never moved would pass both comparisons above, since 0 equals -0.
    EXPECT_GT(widest, 15.0f);

    anim->set_bool("walk", false);
    anim->set_bool("die", true);
    frames(60);
    const auto dead = pose_of(rig);
    frames(30);
    // The poses are compared exactly, so even slight drift after the first 60 frames fails.
    EXPECT_EQ(pose_of(rig), dead);
    EXPECT_TRUE(anim->clips().is_playing("die"));
}

TEST_F(SquirrelAnimationTest, ThePartnerGraphRunsCrouchesAndEats) {
    anim->set_graph("partner");
    for (const char* state : {"run", "down", "eat"}) {
        for (const char* s : {"run", "down", "eat"}) anim->set_bool(s, false);
        anim->set_bool(state, true);
        frames(5);
        EXPECT_EQ(anim->current_state(), state);
    }
    // The loop ends on eat with the others cleared, so dropping this one leaves no boolean set and
    // the graph must fall back to idle.
    anim->set_bool("eat", false);
    frames(5);
    EXPECT_EQ(anim->current_state(), "idle");
    EXPECT_EQ(log.errors(), 0u);
}

}  // namespace
