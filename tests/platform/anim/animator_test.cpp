/*
 * Drives an animator through small state graphs and checks, after whole frames of 0.1 s, which
 * state it reports and where the rig's body stands. Each state holds the body at its own x, so the
 * pose confirms the state name independently, and an x in between measures a cross-fade. A test
 * completes its graph, hands it over, then sets booleans and runs frames before reading either
 * result.
 */
#include "anim_test_support.h"


namespace {

using anim_test::AnimWorld;
using anim_test::hold;
using anim_test::part;

// Three poses of the body, one per state, so the pose tells which state is playing.
ho::AnimationGraph three_poses() {
    // No start state is named here; the first test expects A, the first state added, before any
    // boolean is set.
    ho::AnimationGraph g;
    g.name = "three";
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
    // The graph is moved into a shared const object, so all its transitions must be added before
    // this call.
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
    // A 0.4 s fade takes four frames, each moving x a quarter of the way from 1 to 3. The state
    // already reads B on the first of them, while the pose is still mostly A's.
    for (float x : {1.5f, 2.0f, 2.5f, 3.0f}) {
        frames(1);
        EXPECT_EQ(anim->current_state(), "B");
        EXPECT_NEAR(body_x(), x, 1e-4f);
    }
    EXPECT_FALSE(anim->clips().is_playing("a"));

    // Back on the boolean turning false, with that transition's own fade.
    anim->set_bool("go", false);
    // The way back takes 0.2 s, so one frame lands halfway, at 2, and the second reaches 1.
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
    for (const Case& c : {Case{true, "B"}, Case{false, "C"}}) {
        ho::AnimationGraph g = three_poses();
        if (c.b_first)
            g.from_any("B", {"b"}, 0.0f).from_any("C", {"c"}, 0.0f);
        else
            g.from_any("C", {"c"}, 0.0f).from_any("B", {"b"}, 0.0f);
        use(std::move(g));
        // Both booleans are set before a frame runs, so the order of the transitions alone can
        // decide.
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
    // Several frames, so that a switch to C, or flipping between the two, would have time to show.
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
    // The state is B here, not the starting A, which shows that the transition also leaves later
    // states.
    frames(1);
    EXPECT_EQ(anim->current_state(), "C");
    anim->set_bool("stop", false);
    // "next" still holds, but only from A.
    frames(2);
    EXPECT_EQ(anim->current_state(), "C");
    EXPECT_FLOAT_EQ(body_x(), 5.0f);
}

}  // namespace
