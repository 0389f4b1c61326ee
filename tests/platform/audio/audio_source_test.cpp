// The AudioSource component, mixed by hand: looping, volume, stopping, one-shots, the end of a
// clip, its lifecycle with the object, copies, and how scene files and the registry reach it.

#include "audio_test_support.h"

#include "platform/audio/audio_components.h"
#include "platform/audio/audio_source.h"
#include "platform/content/scene_loader.h"
#include "platform/core/registry.h"

using namespace audio_test;
using ho::AudioSource;
using ho::Object;

namespace {

// A hundred frames make each ramp step 0.01, far above the tolerances used, so a shift by a single
// frame fails.
constexpr int ramp_frames = 100;

// Gives each test a source on an active object and two clips in the mixer's library. Sound
// advances when a test calls mix, and changed fields are carried over when it steps the world.
class AudioSourceTest : public AudioTest {
protected:
    void SetUp() override {
        // The base has to run first: it puts the mixer's clock under manual control before any
        // source exists.
        AudioTest::SetUp();
        // Calls by name and scene files find AudioSource through this registry.
        ho::register_audio_components(ho::Registry::global());
        world.create_empty_scene("Test");
        mixer.clips().add(ramp_clip("ramp", ramp_frames));
        // 0.25 is exact in binary, so overlapping copies sum to exact values such as 0.5.
        mixer.clips().add(flat_clip("flat", 300, 0.25f));
        speaker = world.create_object("Speaker");
        source = speaker->add_component<AudioSource>();
    }

    // Plays `clip` on the fixture's source as a scene would set it up.
    void play(const char* clip, bool loop, float volume = 1.0f) {
        source->clip = clip;
        source->loop = loop;
        source->volume = volume;
        source->Play();
    }

    Object* speaker = nullptr;
    AudioSource* source = nullptr;
};

// The sample expected after `frame` frames of the looping ramp, counted from Play. It wraps as the
// loop does: frame 350 is frame 50 of the clip, which is 0.
float ramp_at(int frame) { return -0.5f + static_cast<float>(frame % ramp_frames) / ramp_frames; }

}  // namespace

TEST_F(AudioSourceTest, ALoopedClipFillsEveryFrameAndRepeats) {
    play("ramp", true);
    // Three and a half passes, so the loop point is crossed three times within one mix. Comparing
    // from frame 0 also shows that Play starts at full level with no fade-in.
    Mix out = mix(mixer, 3 * ramp_frames + 50);
    for (int f = 0; f < out.frames(); ++f) {
        ASSERT_FLOAT_EQ(out.left(f), ramp_at(f)) << "frame " << f;
        ASSERT_FLOAT_EQ(out.right(f), ramp_at(f)) << "frame " << f;
    }
    EXPECT_TRUE(source->is_playing());
    // It goes on across mixes as if they were one.
    Mix next = mix(mixer, 10);
    EXPECT_FLOAT_EQ(next.left(0), ramp_at(out.frames()));
}

TEST_F(AudioSourceTest, VolumeScalesTheOutput) {
    for (float volume : {1.0f, 0.5f, 0.25f, 0.0f}) {
        SCOPED_TRACE(volume);
        play("ramp", true, volume);
        Mix out = mix(mixer, ramp_frames);
        for (int f = 0; f < ramp_frames; ++f) ASSERT_NEAR(out.left(f), volume * ramp_at(f), 1e-6f) << "frame " << f;
        source->Stop();
        // Mixes away the tail of the stopped voice, which would otherwise add to the first frames
        // of the next volume.
        mix(mixer, glide_frames());
    }
}

TEST_F(AudioSourceTest, AVolumeChangeReachesThePlayingClipAtTheEndOfTheFrame) {
    play("ramp", true);
    mix(mixer, ramp_frames);
    source->volume = 0.5f;
    // volume is a plain field, and it is the world step that hands the new value to the mixer.
    // Jumping to it at once would make the first sample 0.25 in magnitude, while the glide keeps
    // it above 0.45.
    world.step(1.0 / 60.0);
    Mix settling = mix(mixer, glide_frames());
    // Glides down rather than jumping, which would click.
    EXPECT_GT(std::fabs(settling.left(0)), 0.9f * std::fabs(ramp_at(0)));
    Mix out = mix(mixer, ramp_frames);
    // The clip runs on during the glide, so the expected position counts those frames as well.
    int start = ramp_frames + glide_frames();
    for (int f = 0; f < ramp_frames; ++f) ASSERT_NEAR(out.left(f), 0.5f * ramp_at(start + f), 1e-6f) << "frame " << f;
}

TEST_F(AudioSourceTest, StoppingSilencesAfterAShortFade) {
    play("flat", true);
    mix(mixer, 200);
    source->Stop();
    // The source reports the stop at once, although its voice is still fading and is heard in the
    // next mix.
    EXPECT_FALSE(source->is_playing());
    Mix out = mix(mixer, 1000);
    EXPECT_GT(out.left(0), 0.2f);
    // After the glide the output must be exactly zero, not merely quiet.
    EXPECT_EQ(out.peak(glide_frames()), 0.0f);
    EXPECT_EQ(mixer.playing_count(), 0);
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
    source->PlayOneShot("flat");
    mix(mixer, 100);
    source->PlayOneShot("flat");
    Mix out = mix(mixer, 300);
    // The first shot has 200 of its 300 frames left when the second starts, so they sum to 0.5 for
    // 200 frames and the second then plays alone at 0.25.
    for (int f = 0; f < 200; ++f) ASSERT_FLOAT_EQ(out.left(f), 0.5f) << "frame " << f;
    for (int f = 200; f < 300; ++f) ASSERT_FLOAT_EQ(out.left(f), 0.25f) << "frame " << f;

    // On top of a looping clip, and Stop ends both.
    play("ramp", true);
    // Both earlier shots have run out by now, at frames 300 and 400, so a single 0.25 lies on top
    // of the ramp.
    source->PlayOneShot("flat");
    Mix both = mix(mixer, 50);
    for (int f = 0; f < 50; ++f) ASSERT_NEAR(both.left(f), ramp_at(f) + 0.25f, 1e-6f) << "frame " << f;
    source->Stop();
    EXPECT_FALSE(source->is_playing());
    EXPECT_EQ(mix(mixer, 1000).peak(glide_frames()), 0.0f);
}

TEST_F(AudioSourceTest, AClipPlayedOnceEndsAndStopsPlaying) {
    play("flat", false);
    Mix first = mix(mixer, 200);
    EXPECT_TRUE(source->is_playing());
    Mix second = mix(mixer, 200);
    // 100 frames of the clip remain, so 99 is its last at full level and silence begins at 100,
    // with no fade at a natural end.
    EXPECT_FLOAT_EQ(second.left(99), 0.25f);
    EXPECT_EQ(second.peak(100), 0.0f);
    EXPECT_FALSE(source->is_playing());
    EXPECT_EQ(mixer.playing_count(), 0);

    // The same for a one-shot alone.
    source->PlayOneShot("flat");
    EXPECT_TRUE(source->is_playing());
    // Exactly the clip's length: the voice must count as ended in the mix that uses up its last
    // frame, not in the following one.
    mix(mixer, 300);
    EXPECT_FALSE(source->is_playing());
}

TEST_F(AudioSourceTest, PlayAgainRestartsRatherThanAddsAVoice) {
    play("ramp", true);
    mix(mixer, 37);
    source->Play();
    // The count is already 1 before anything more is mixed, so the voice being replaced no longer
    // counts while it fades.
    EXPECT_EQ(mixer.playing_count(), 1);
    mix(mixer, 1000);
    EXPECT_EQ(mixer.playing_count(), 1);
    Mix out = mix(mixer, ramp_frames);
    // 1000 frames after the restart the ramp is back at its first sample, -0.5. Had Play not
    // restarted it, the position would be 1037 and the sample -0.13.
    EXPECT_FLOAT_EQ(out.left(0), ramp_at(1000));
}

TEST_F(AudioSourceTest, TheObjectsLifeStartsAndStopsTheSound) {
    Object* radio = world.create_object("Radio");
    // Inactive before the component is added, so the clip and loop fields can be set before the
    // source wakes.
    radio->set_active(false);
    auto* music = radio->add_component<AudioSource>();
    music->clip = "ramp";
    music->loop = true;
    EXPECT_FALSE(music->is_playing());

    radio->set_active(true);  // play_on_awake
    EXPECT_TRUE(music->is_playing());
    radio->set_active(false);
    EXPECT_FALSE(music->is_playing());
    // Waking starts the sound on every activation, not just the first.
    radio->set_active(true);
    EXPECT_TRUE(music->is_playing());
    music->set_enabled(false);
    EXPECT_FALSE(music->is_playing());
    music->set_enabled(true);
    EXPECT_TRUE(music->is_playing());

    world.destroy(radio);
    // The destroyed object is gone by the end of this step, and its voice must go with it.
    world.step(1.0 / 60.0);
    EXPECT_EQ(mixer.playing_count(), 0);
}

TEST_F(AudioSourceTest, PlayOnAnInactiveSourceIsIgnoredWithAWarning) {
    speaker->set_active(false);
    // A clip the library does have, so the refusal can only come from the object being inactive.
    // It counts as a warning, unlike a missing clip, which is an error.
    source->clip = "ramp";
    source->Play();
    source->PlayOneShot("flat");
    EXPECT_EQ(mixer.playing_count(), 0);
    EXPECT_EQ(log.count("ignored"), 2u);
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(AudioSourceTest, ACopyNeverSteersTheOriginalsVoice) {
    // Keeps the copy silent on waking, so that any sound reported by it would mean it had taken
    // over the original's voice.
    source->play_on_awake = false;
    play("ramp", true);
    Object* copy = world.instantiate(*speaker);
    auto* copied = copy->get_component<AudioSource>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->clip, "ramp");
    EXPECT_FALSE(copied->is_playing());
    // Stopping and then destroying the copy are the two ways a shared voice would be cut off. The
    // original must outlast both.
    copied->Stop();
    world.destroy(copy);
    world.step(1.0 / 60.0);
    EXPECT_TRUE(source->is_playing());

    // A copy that plays on waking has a voice of its own, and dies with it.
    source->play_on_awake = true;
    Object* twin = world.instantiate(*speaker);
    EXPECT_EQ(mixer.playing_count(), 2);
    world.destroy(twin);
    world.step(1.0 / 60.0);
    EXPECT_TRUE(source->is_playing());
    EXPECT_EQ(mixer.playing_count(), 1);
}

TEST_F(AudioSourceTest, MissingClipsAreReportedAndPlayNothing) {
    source->clip = "thunder";
    source->Play();
    source->PlayOneShot("lightning");
    // The third failure: an empty name has its own message, apart from a name the library does not
    // know.
    source->clip.clear();
    source->Play();
    EXPECT_EQ(mixer.playing_count(), 0);
    EXPECT_EQ(log.errors(), 3u);
    EXPECT_TRUE(log.contains("'thunder'"));
    EXPECT_TRUE(log.contains("'lightning'"));
    EXPECT_TRUE(log.contains("no clip set"));
}

TEST_F(AudioSourceTest, OperationsAreCalledByName) {
    source->clip = "ramp";
    source->loop = true;
    EXPECT_TRUE(ho::Registry::call(*source, "Play"));
    EXPECT_TRUE(ho::Registry::call(*source, "PlayOneShot", std::string("flat")));
    // Two voices from one source, the looping clip and the one-shot, so the count is of voices and
    // not of sources.
    EXPECT_EQ(mixer.playing_count(), 2);
    EXPECT_TRUE(ho::Registry::call(*source, "Stop"));
    EXPECT_FALSE(source->is_playing());
}

TEST_F(AudioSourceTest, ASceneFileSetsTheSourceUp) {
    // The builder runs inside load_scene_now and fills the new scene from the text. The objects
    // are therefore looked up by name after the load.
    world.set_scene_builder([](ho::World& w, ho::Scene& scene, const ho::SceneRequest&) {
        return ho::load_scene_text(w, scene, R"({"objects": [
            {"name": "Music", "components": [{"class": "AudioSource",
                "fields": {"clip": "ramp", "volume": 0.5, "loop": true, "play_on_awake": true}}]},
            {"name": "Mouth", "components": [{"class": "AudioSource",
                "fields": {"clip": "flat", "play_on_awake": false}}]}
        ]})", "audio.json");
    });
    ASSERT_TRUE(world.load_scene_now({-1, "audio"}));
    auto* music = world.find("Music")->get_component<AudioSource>();
    auto* mouth = world.find("Mouth")->get_component<AudioSource>();
    EXPECT_TRUE(music->is_playing());
    EXPECT_FALSE(mouth->is_playing());
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    Mix out = mix(mixer, 2 * ramp_frames);
    // The ramp starts at its first frame although the world was never stepped, so loading alone
    // woke the source, at the volume from the file. The silent Mouth would show here as an added
    // 0.25.
    for (int f = 0; f < out.frames(); ++f) ASSERT_NEAR(out.left(f), 0.5f * ramp_at(f), 1e-6f) << "frame " << f;
    EXPECT_EQ(log.errors(), 0u);
}
