/*
 * Drives ho::ClipPlayer by hand over a small rig and reads the result back from the transforms of
 * its parts. The usual path is add_clip, play, then update, which moves the clip time on by the
 * given delta and writes the pose to the parts below the object passed in. Where an exact moment
 * matters, set_time is followed by an update of zero, since it is the update that poses the rig.
 * The last test goes through an Animator component and world frames instead, to see that playback
 * survives copying and destroying objects.
 */
#include "anim_test_support.h"

#include "platform/anim/clip_player.h"

namespace {

using anim_test::AnimWorld;
using anim_test::hold;
using anim_test::part;
using anim_test::slide;
using ho::WrapMode;

// Adds a rig and a player to the world, log and frame stepping inherited from AnimWorld. The
// pointers refer to objects living in the world, so they are stale once a test destroys the rig.
class ClipPlayerTest : public AnimWorld {
protected:
    void SetUp() override {
        rig = anim_test::make_squirrel_rig(world);
        body = part(rig, "Body");
        head = part(rig, "Head");
    }
    // The slide clips move Body one unit per second along x, so this value reads directly as the
    // wrapped clip time.
    float body_x() const { return body->transform().local_position().x; }

    ho::ClipPlayer player;
    ho::Object* rig = nullptr;
    ho::Object* body = nullptr;
    ho::Object* head = nullptr;
};

TEST_F(ClipPlayerTest, WrapModesPlaceTheClipTimeAndEndOnlyTheOnceClip) {
    struct Case {
        WrapMode mode;
        float elapsed;
        float expected_x;
        bool still_playing;
    };
    // With a clip of 1 s, loop at 2.75 is 0.75 into its third pass. Ping-pong at 1.25 is on the
    // way back, 2 - 1.25 = 0.75, and at 2.25 it runs forward again at 0.25. Once and clamp_forever
    // both hold the end at 1.0, but clamp_forever still counts as playing.
    const Case cases[] = {
        {WrapMode::loop, 0.25f, 0.25f, true},          {WrapMode::loop, 2.75f, 0.75f, true},
        {WrapMode::ping_pong, 0.5f, 0.5f, true},       {WrapMode::ping_pong, 1.25f, 0.75f, true},
        {WrapMode::ping_pong, 2.25f, 0.25f, true},     {WrapMode::once, 0.5f, 0.5f, true},
        {WrapMode::once, 1.5f, 1.0f, false},           {WrapMode::clamp_forever, 0.5f, 0.5f, true},
        {WrapMode::clamp_forever, 5.0f, 1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ho::to_string(c.mode)) + " at " + std::to_string(c.elapsed));
        // A new player for each case, so no time or ended state carries over. The rig is shared,
        // which does no harm because the slide sets x outright.
        ho::ClipPlayer p;
        p.add_clip(slide("slide", "Body", 1.0f, c.mode));
        ASSERT_TRUE(p.play("slide"));
        p.set_time("slide", c.elapsed);
        // A zero delta samples exactly the time just set. For the once clip at 1.5 this same
        // update must both write the final pose and end the clip.
        p.update(0.0f, *rig);
        EXPECT_NEAR(body_x(), c.expected_x, 1e-5f);
        EXPECT_EQ(p.is_playing("slide"), c.still_playing);
    }
}

TEST_F(ClipPlayerTest, TimeAdvancesBySpeedAndNormalisedTimeCountsPasses) {
    player.add_clip(slide("slide", "Body", 2.0f));
    player.play("slide");
    player.set_speed("slide", 2.0f);
    // Five steps of 0.5 s at double speed give 5 s of clip time. time() is not wrapped, so
    // normalized_time() is 5 / 2 = 2.5 passes, while the pose stands 1 s into the third pass.
    for (int i = 0; i < 5; ++i) player.update(0.5f, *rig);
    EXPECT_FLOAT_EQ(player.length("slide"), 2.0f);
    EXPECT_FLOAT_EQ(player.time("slide"), 5.0f);
    EXPECT_FLOAT_EQ(player.normalized_time("slide"), 2.5f);
    EXPECT_NEAR(body_x(), 1.0f, 1e-5f);
}

TEST_F(ClipPlayerTest, KeysInterpolateLinearlyAndHoldOutsideTheirRange) {
    ho::Clip c;
    c.name = "keys";
    c.wrap = WrapMode::clamp_forever;
    // Stretches the clip past its last key at 3 s, so that sampling at 4 s tests holding the last
    // key within the clip's length.
    c.length_override = 4.0f;
    // Added out of order: they are kept sorted.
    c.track("Body").position(3.0f, {2.0f, 4.0f, -2.0f}).position(1.0f, {0.0f, 0.0f, 0.0f});
    player.add_clip(c);
    player.play("keys");
    struct Case {
        float time;
        ho::vec3 expected;
    };
    // The keys lie at 1 s and 3 s. Time 1.5 is a quarter of the way, giving 0.25 * (2, 4, -2) =
    // (0.5, 1, -0.5), and 2.5 is three quarters. Times 0 and 4 lie outside the keys and take the
    // nearest one.
    for (const Case& k : {Case{0.0f, {0, 0, 0}}, Case{1.5f, {0.5f, 1.0f, -0.5f}}, Case{2.5f, {1.5f, 3.0f, -1.5f}},
                          Case{4.0f, {2.0f, 4.0f, -2.0f}}}) {
        player.set_time("keys", k.time);
        player.update(0.0f, *rig);
        const ho::vec3 p = body->transform().local_position();
        EXPECT_NEAR(glm::distance(p, k.expected), 0.0f, 1e-5f) << "at " << k.time;
    }
}

TEST_F(ClipPlayerTest, RotationsSlerpTheShortWayRound) {
    struct Case {
        ho::vec3 from;
        ho::vec3 to;
        float t;
        ho::quat expected;
    };
    // From 170 to -170 degrees the short way is 20 degrees across the back, so the middle is 180.
    const Case cases[] = {
        {{0, 0, 0}, {0, 90, 0}, 0.5f, ho::angle_axis(45.0f, ho::vec3_up)},
        {{0, 0, 0}, {0, 90, 0}, 0.25f, ho::angle_axis(22.5f, ho::vec3_up)},
        // Angle by angle this would pass through 0; the rotation goes through 180.
        {{0, 170, 0}, {0, -170, 0}, 0.5f, ho::angle_axis(180.0f, ho::vec3_up)},
        {{60, 0, 0}, {0, 0, 0}, 0.5f, ho::angle_axis(30.0f, ho::vec3_right)},
    };
    for (const auto& k : cases) {
        ho::ClipPlayer p;
        ho::Clip c;
        c.name = "turn";
        c.track("Head").euler_degrees(0.0f, k.from).euler_degrees(1.0f, k.to);
        p.add_clip(c);
        p.play("turn");
        p.set_time("turn", k.t);
        p.update(0.0f, *rig);
        EXPECT_LT(anim_test::angle(head->transform().local_rotation(), k.expected), 0.05f);
    }
}

TEST_F(ClipPlayerTest, PartsAreFoundByNameDepthFirstBelowTheObject) {
    // "Target" twice: deep in the first branch and directly under the root. Depth first finds the
    // deep one.
    ho::Object* root = world.create_object("Rig");
    ho::Object* branch = world.create_object("Branch", root);
    ho::Object* deep = world.create_object("Target", world.create_object("Inner", branch));
    // Created after Branch and one level below the root, so a search level by level would reach
    // this one first and fail the test.
    ho::Object* shallow = world.create_object("Target", root);
    ho::Object* outside = world.create_object("Target");  // not below the rig
    player.add_clip(hold("pose", "Target", {5.0f, 0.0f, 0.0f}));
    player.play("pose");
    // The object passed to update is where the search for parts starts, which is why the Target
    // outside it must stay at 0.
    player.update(0.1f, *root);
    EXPECT_FLOAT_EQ(deep->transform().local_position().x, 5.0f);
    EXPECT_FLOAT_EQ(shallow->transform().local_position().x, 0.0f);
    EXPECT_FLOAT_EQ(outside->transform().local_position().x, 0.0f);
}

TEST_F(ClipPlayerTest, AMissingPartIsReportedOnceAndTheOthersStillAnimate) {
    ho::Clip c = hold("pose", "Body", {3.0f, 0.0f, 0.0f});
    c.track("Whisker").position(0.0f, {1.0f, 0.0f, 0.0f});
    player.add_clip(c);
    player.play("pose");
    for (int i = 0; i < 5; ++i) player.update(0.1f, *rig);
    EXPECT_FLOAT_EQ(body_x(), 3.0f);
    // Five updates ran with the part missing, so a report on every update would count 5 here.
    EXPECT_EQ(log.count("Whisker"), 1u);
}

TEST_F(ClipPlayerTest, RelativeTracksWorkFromTheRestPoseAndPartsReturnToItWhenNoClipPlays) {
    // Turns the head before any clip has touched it, so the turn belongs to the rest pose. With a
    // rest rotation other than identity, the order in which rest and offset are combined becomes
    // visible.
    head->transform().set_local_rotation(ho::euler(0.0f, 90.0f, 0.0f));
    const ho::vec3 rest_position = head->transform().local_position();
    const ho::quat rest_rotation = head->transform().local_rotation();
    ho::Clip nod;
    nod.name = "nod";
    nod.length_override = 1.0f;
    // The flag makes the track relative: position is added to the rest pose and rotation is
    // applied within it. Scale 2 over a rest scale of 1 must read 2, where adding would give 3.
    nod.track("Head", true).position(0.0f, {0.0f, 0.5f, 0.0f}).euler_degrees(0.0f, {30.0f, 0.0f, 0.0f}).scale(0.0f, {2, 2, 2});
    player.add_clip(nod);
    player.add_clip(hold("other", "Body", {1.0f, 0.0f, 0.0f}));

    player.play("nod");
    player.update(0.1f, *rig);
    const ho::Transform& t = head->transform();
    EXPECT_NEAR(glm::distance(t.local_position(), rest_position + ho::vec3{0.0f, 0.5f, 0.0f}), 0.0f, 1e-5f);
    // The offset stands on the right, so the nod turns about the head's own x axis after the 90
    // degree turn. The reverse order would tilt it about the parent's axis.
    EXPECT_LT(anim_test::angle(t.local_rotation(), rest_rotation * ho::euler(30.0f, 0.0f, 0.0f)), 0.05f);
    EXPECT_NEAR(t.local_scale().y, 2.0f, 1e-5f);

    // Offsets never pile up frame after frame.
    for (int i = 0; i < 10; ++i) player.update(0.1f, *rig);
    EXPECT_NEAR(t.local_position().y, rest_position.y + 0.5f, 1e-5f);

    // This clip has no track for Head, so the return to rest has to come from the player itself
    // and not from a new key.
    player.play("other");
    player.update(0.1f, *rig);
    EXPECT_NEAR(glm::distance(t.local_position(), rest_position), 0.0f, 1e-5f);
    EXPECT_LT(anim_test::angle(t.local_rotation(), rest_rotation), 0.05f);
    EXPECT_NEAR(t.local_scale().y, 1.0f, 1e-5f);
}

TEST_F(ClipPlayerTest, PlayStopsTheOthersAndCrossFadeBlendsThemOverItsTime) {
    player.add_clip(hold("a", "Body", {1.0f, 0.0f, 0.0f}));
    player.add_clip(hold("b", "Body", {3.0f, 0.0f, 0.0f}));
    player.add_clip(hold("c", "Head", {0.0f, 2.0f, 0.0f}));
    player.play("a");
    // The two clips move different parts, yet "a" still stops: sharing a layer decides it, not
    // sharing a part.
    player.play("c", ho::StopMode::same_layer);  // both on layer 0: "a" stops
    EXPECT_FALSE(player.is_playing("a"));
    player.play("a");
    EXPECT_FALSE(player.is_playing("c"));

    player.update(0.1f, *rig);
    ASSERT_TRUE(player.cross_fade("b", 0.4f));
    struct Step {
        float b_weight;
        float x;
    };
    // Each 0.1 s is a quarter of the 0.4 s fade. At weight 0.25 x is 0.75 * 1 + 0.25 * 3 = 1.5,
    // and the two weights add up to 1 throughout.
    for (const Step& s : {Step{0.25f, 1.5f}, Step{0.5f, 2.0f}, Step{0.75f, 2.5f}, Step{1.0f, 3.0f}}) {
        player.update(0.1f, *rig);
        EXPECT_NEAR(player.weight("b"), s.b_weight, 1e-4f);
        EXPECT_NEAR(player.weight("a"), 1.0f - s.b_weight, 1e-4f);
        EXPECT_NEAR(body_x(), s.x, 1e-4f);
    }
    // One update beyond the end of the fade, after which the faded-out clip must have stopped
    // rather than linger at weight 0.
    player.update(0.1f, *rig);
    EXPECT_FALSE(player.is_playing("a"));
    EXPECT_TRUE(player.is_playing("b"));
    EXPECT_FALSE(player.cross_fade("nothing", 0.2f));
    EXPECT_EQ(log.count("nothing"), 1u);
}

TEST_F(ClipPlayerTest, AHigherLayerOverridesALowerOneOnlyOnThePartsItAnimates) {
    ho::Clip base = hold("base", "Body", {1.0f, 0.0f, 0.0f});
    base.track("Head").position(0.0f, {0.0f, 1.0f, 0.0f});
    player.add_clip(base);
    player.add_clip(hold("look", "Head", {0.0f, 3.0f, 0.0f}, 1));
    player.add_clip(hold("sit", "Body", {7.0f, 0.0f, 0.0f}, 1));

    player.play("base");
    // Stopping the same layer leaves "base" running on layer 0 beneath the fade. After 0.1 of 0.2
    // s the weight is 0.5, so head y is 0.5 * 1 + 0.5 * 3 = 2.
    player.cross_fade("look", 0.2f, ho::StopMode::same_layer);
    player.update(0.1f, *rig);
    // Half way into the fade the upper layer holds half of the head.
    EXPECT_NEAR(head->transform().local_position().y, 2.0f, 1e-4f);
    EXPECT_NEAR(body_x(), 1.0f, 1e-5f);
    player.update(0.1f, *rig);
    EXPECT_NEAR(head->transform().local_position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(body_x(), 1.0f, 1e-5f);
    EXPECT_TRUE(player.is_playing("base"));

    // Added in the other order the layers still decide, not the order of playing.
    player.play("sit", ho::StopMode::same_layer);
    player.update(0.1f, *rig);
    EXPECT_NEAR(body_x(), 7.0f, 1e-5f);

    // Needs all_layers because "sit" is on layer 1. Stopping layer 0 alone would leave it holding
    // Body at 7.
    player.play("base", ho::StopMode::all_layers);
    player.update(0.1f, *rig);
    EXPECT_FALSE(player.is_playing("sit"));
    EXPECT_NEAR(body_x(), 1.0f, 1e-5f);
    EXPECT_NEAR(head->transform().local_position().y, 1.0f, 1e-5f);
}

TEST_F(ClipPlayerTest, ACopyOfAnAnimatedObjectAnimatesItsOwnPartsOnly) {
    ho::Animator* anim = rig->add_component<ho::Animator>();
    anim->clips().add_clip(slide("slide", "Body", 10.0f));
    anim->clips().play("slide");
    // Each frame here advances the clip by 0.1 s, so the copy below is taken at 0.3.
    frames(3);

    ho::Object* copy = world.instantiate(*rig);
    ho::Animator* copy_anim = copy->get_component<ho::Animator>();
    ASSERT_NE(copy_anim, nullptr);
    ho::Object* copy_body = part(copy, "Body");
    ASSERT_NE(copy_body, body);
    // Freezes the copy at its inherited 0.3 while the original runs on to 0.8. If the two shared
    // playback state or parts, one of the values below would be wrong.
    copy_anim->clips().set_speed("slide", 0.0f);
    frames(5);

    EXPECT_NEAR(body_x(), 0.8f, 1e-4f);
    EXPECT_NEAR(copy_body->transform().local_position().x, 0.3f, 1e-4f);
    EXPECT_NEAR(copy_anim->clips().time("slide"), 0.3f, 1e-4f);

    // Destroying the original leaves the copy running on its own parts.
    world.destroy(rig);
    // The copy still has speed 0 during this frame and stays at 0.3, so the two frames after it
    // bring it to exactly 0.5.
    frames(1);
    copy_anim->clips().set_speed("slide", 1.0f);
    frames(2);
    EXPECT_NEAR(copy_body->transform().local_position().x, 0.5f, 1e-4f);
}

}  // namespace
