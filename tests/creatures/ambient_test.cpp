// Ambient animals: when a rabbit bolts and how it calms down again (the delayed calls as the
// squirrel comes and goes), its wandering over the mesh, and the key-driven model controller.

#include "creature_fixture.h"

#include "creatures/ant.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"

namespace creature_test {
namespace {

// Puts a wandering animal and a key-driven model into a simulated world, steps it, and checks
// mood, agent speed, clips, pending calls and running routines. The animal's tests move the
// squirrel in and out of hunt distance and let time pass; the waits in a test add up, so changing
// one shifts what the later checks see. The model's tests hold scripted keys and read the
// animator's flags and the mesh's texture name.
class AmbientTest : public CreatureTest {
protected:
    game::ScriptSwitcher* animal(vec3 at, int hunt = 10) {
        ho::Object* o = world.create_object("Rabbit");
        put(*o, at);
        auto* anim = o->add_component<ho::Animator>();
        for (const char* name : {"idle", "move"}) {
            ho::Clip clip;
            clip.name = name;
            clip.length_override = 1.0f;
            anim->clips().add_clip(std::move(clip));
        }
        auto* agent = o->add_component<ho::NavAgent>();
        agent->set_base_offset(origin_height);
        // The agent and the wandering component start switched off, so a test that finds them
        // enabled knows the switcher did it.
        agent->set_enabled(false);
        o->add_component<game::randommove>()->set_enabled(false);
        auto* s = o->add_component<game::ScriptSwitcher>();
        s->huntDist = hunt;
        s->runSpeed = 5.0f;
        return s;
    }
    ho::NavAgent& agent(game::ScriptSwitcher& s) { return *s.get_component<ho::NavAgent>(); }
    // A clip still blending in does not count, so a check made right after a change of clip needs
    // a wait first, such as the half second before idle is expected.
    bool playing(game::ScriptSwitcher& s, const char* clip) {
        const ho::ClipPlayer& clips = s.get_component<ho::Animator>()->clips();
        return clips.is_playing(clip) && clips.weight(clip) > 0.99f;
    }
    // Off the arena: the rabbit wanders all over it.
    // Beside the animal, wherever it has run to.
    void squirrel_near(game::ScriptSwitcher& s) { squirrel->transform().set_position(s.transform().position() + vec3(0.0f, 0.0f, 5.0f)); }
    void squirrel_away() { put(*squirrel, vec3(0.0f, 0.0f, 100.0f)); }
    // Adding a half rounds to the nearest step, so a quotient that lands just under a whole number
    // does not lose one. At 0.02 s a step, 14.9 s is 745 steps.
    void seconds(double s) { steps(static_cast<int>(s / step + 0.5)); }
};

// Forty seconds outlasts a full round of 15 s running, 5 s walking and 10 s idling, so a call
// scheduled by mistake would have time to show.
TEST_F(AmbientTest, NeverHuntedItRestsWithSpeedZeroAndNothingScheduled) {
    game::ScriptSwitcher* s = animal(vec3(10.0f, 0.0f, 10.0f));
    squirrel_away();
    seconds(40.0);
    EXPECT_STREQ(s->mood(), "resting");
    EXPECT_FLOAT_EQ(agent(*s).speed(), 0.0f);
    EXPECT_FALSE(agent(*s).enabled());
    EXPECT_FALSE(s->is_invoking("PlayingWalkAnim"));
    EXPECT_FALSE(s->is_invoking("PlayIdleAnim"));
    EXPECT_TRUE(playing(*s, "idle"));
}

TEST_F(AmbientTest, ItBoltsWithTheSquirrelAtExactlyItsHuntDistanceNotBeyond) {
    for (float distance : {10.0f, 10.01f}) {
        SCOPED_TRACE(distance);
        game::ScriptSwitcher* s = animal(vec3(0.0f));
        squirrel_at(distance);
        steps(1);
        EXPECT_STREQ(s->mood(), distance <= 10.0f ? "bolting" : "resting");
        EXPECT_EQ(agent(*s).enabled(), distance <= 10.0f);
        // The animal goes, and a step passes, before the next distance is tried, so each pass
        // starts with a new one at rest.
        world.destroy(&s->object());
        steps(1);
    }
}

// The waits fall on either side of each change: still running at 14.9 s, walking at 15.1 s,
// stopped at 20.1 s, idle clip blended in at 20.6 s, walking again at 30.2 s.
TEST_F(AmbientTest, OnceTheSquirrelHasGoneItRunsFifteenSecondsThenWalksAndIdlesInTurn) {
    game::ScriptSwitcher* s = animal(vec3(0.0f));
    squirrel_at(5.0f);
    steps(2);
    ASSERT_FLOAT_EQ(agent(*s).speed(), 5.0f);
    EXPECT_TRUE(s->get_component<game::randommove>()->enabled());
    squirrel_away();
    seconds(14.9);
    EXPECT_STREQ(s->mood(), "calming");
    EXPECT_FLOAT_EQ(agent(*s).speed(), 5.0f);
    seconds(0.2);
    EXPECT_FLOAT_EQ(agent(*s).speed(), 0.3f);
    EXPECT_TRUE(playing(*s, "move"));
    seconds(5.0);
    EXPECT_FLOAT_EQ(agent(*s).speed(), 0.0f);
    seconds(0.5);
    EXPECT_TRUE(playing(*s, "idle"));
    seconds(9.6);
    EXPECT_FLOAT_EQ(agent(*s).speed(), 0.3f);
    EXPECT_TRUE(agent(*s).enabled()) << "once on, it always wanders";
}

TEST_F(AmbientTest, AReturnWhileCalmingRunsThePendingCallOnceAndSchedulesNothing) {
    game::ScriptSwitcher* s = animal(vec3(0.0f));
    squirrel_at(5.0f);
    steps(2);
    squirrel_away();
    seconds(15.1 + 5.0 - 0.1);  // walking; its idle call falls due in 0.1 s
    ASSERT_TRUE(s->is_invoking("PlayIdleAnim"));
    // The animal has been running and walking for 20 s, so the squirrel is placed 5 units from
    // where it is now, inside its hunt distance of 10.
    squirrel_near(*s);
    seconds(0.1);
    // The pending call ran, found the animal hunted again and scheduled nothing; the frame after it
    // puts the run back.
    EXPECT_FALSE(s->is_invoking("PlayIdleAnim"));
    EXPECT_FALSE(s->is_invoking("PlayingWalkAnim"));
    steps(1);
    EXPECT_FLOAT_EQ(agent(*s).speed(), 5.0f);
    EXPECT_TRUE(playing(*s, "move"));
}

TEST_F(AmbientTest, LeavingTwiceWithinFifteenSecondsLeavesTwoChainsThatInterleave) {
    game::ScriptSwitcher* s = animal(vec3(0.0f));
    squirrel_at(5.0f);
    steps(2);
    squirrel_away();
    seconds(3.0);
    squirrel_near(*s);
    // This step lets the switcher see the squirrel close by; without it the two departures would
    // look like one and no second chain would start.
    steps(1);
    squirrel_away();
    steps(1);
    EXPECT_EQ(world.pending_call_count(), 2u);
    // First chain walks at 15 s, the second at 18 s, so the first's idle (at 20 s) falls inside the
    // second's walk.
    seconds(15.5);
    EXPECT_FLOAT_EQ(agent(*s).speed(), 0.3f);
    seconds(5.0);  // 20.5 s: the first chain idles
    EXPECT_FLOAT_EQ(agent(*s).speed(), 0.0f);
    seconds(2.0);  // 22.5 s: nothing new (the second idles at 23 s)
    seconds(8.0);  // 30.5 s: the first walks again at 30 s
    EXPECT_FLOAT_EQ(agent(*s).speed(), 0.3f);
    // Each chain keeps one call waiting: at 30.5 s the first is due to idle at 35 s and the second
    // to walk at 33 s.
    EXPECT_EQ(world.pending_call_count(), 2u);
}

TEST_F(AmbientTest, WanderingItIsSentToAReachablePointWithinFiftyWheneverItHasNoPath) {
    game::ScriptSwitcher* s = animal(vec3(0.0f));
    squirrel_at(5.0f);
    steps(3);
    ASSERT_TRUE(agent(*s).has_path());
    const vec3 goal = agent(*s).destination();
    EXPECT_LE(glm::length(goal - s->transform().position()), 50.0f + 1e-3f);
    EXPECT_LE(std::abs(goal.x), 20.0f);
    EXPECT_LE(std::abs(goal.z), 20.0f) << "on the arena's mesh";
    // Clearing the path by hand leaves the agent without one at once, with no need to wait for it
    // to arrive.
    agent(*s).reset_path();
    steps(2);
    EXPECT_TRUE(agent(*s).has_path()) << "a new point the next physics step";
}

// ---- the key-driven controller ----

class AntTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        ho::Object* o = world.create_object("Model");
        controller = o->add_component<ho::Animator>();
        mesh = o->create_child("Mesh")->add_component<ho::MeshRenderer>();
        ant = o->add_component<game::Ant>();
        ant->mesh.reset(&mesh->object());
        ant->materials = {"fur_grey", "fur_pale"};
        steps(1);
    }
    // A key stays down over later steps until it is set back, and a held key acts on every step,
    // so tests let go of one before trying the next.
    void hold(ho::KeyCode key, bool held) { world.service<ho::Input>().set_key(ho::InputSource::script, key, held); }
    ho::Animator* controller = nullptr;
    ho::MeshRenderer* mesh = nullptr;
    game::Ant* ant = nullptr;
};

TEST_F(AntTest, HoldingSAndWLeavesWalkBecauseTheWRowComesLater) {
    hold(ho::KeyCode::S, true);
    hold(ho::KeyCode::W, true);
    steps(1);
    EXPECT_TRUE(controller->get_bool("walk"));
    EXPECT_FALSE(controller->get_bool("idle"));
}

TEST_F(AntTest, HoldingAForThreeFramesStartsThreeIdleRoutines) {
    hold(ho::KeyCode::A, true);
    steps(3);
    hold(ho::KeyCode::A, false);
    EXPECT_EQ(world.running_routine_count(), 3u);
    steps(21);  // 0.48 s after the first began
    EXPECT_TRUE(controller->get_bool("turnleft"));
    EXPECT_EQ(world.running_routine_count(), 3u);
    // That makes 30 steps, or 0.6 s, since the first routine began. The last began two steps
    // later, so its half second is over too.
    steps(6);
    EXPECT_EQ(world.running_routine_count(), 0u) << "each ended, half a second after its frame";
    EXPECT_TRUE(controller->get_bool("idle"));
    EXPECT_FALSE(controller->get_bool("turnleft"));
}

TEST_F(AntTest, KeysOneAndTwoSwapTheMaterialAndAMissingSlotIsReported) {
    hold(ho::KeyCode::Alpha2, true);
    steps(1);
    EXPECT_EQ(mesh->texture_name, "fur_pale");
    hold(ho::KeyCode::Alpha2, false);
    hold(ho::KeyCode::Alpha1, true);
    steps(1);
    EXPECT_EQ(mesh->texture_name, "fur_grey");
    // With one material left, key 2 points past the end of the list: the texture must stay as it
    // was and one error be logged.
    ant->materials.resize(1);
    hold(ho::KeyCode::Alpha1, false);
    hold(ho::KeyCode::Alpha2, true);
    steps(1);
    EXPECT_EQ(mesh->texture_name, "fur_grey");
    EXPECT_EQ(log.errors(), 1u);
}

}  // namespace
}  // namespace creature_test
