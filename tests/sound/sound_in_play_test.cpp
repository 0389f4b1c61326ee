// The game's sound as a player hears it: a bite that lands is heard with the creature's cry in the
// same frame, the squirrel's steps change with the surface, the river grows louder as she nears
// it, the two volumes each silence only their own sounds, and the same run writes the same WAV.

#include "app/autopilot/autopilot.h"
#include "app/run_binary.h"
#include "app/runner.h"
#include "platform/audio/mixer.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/primitive_colliders.h"
#include "player/player.h"
#include "sound/ambience.h"
#include "sound/game_clips.h"
#include "sound/river.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <unistd.h>

namespace {

int heard(ho::Mixer& mixer, const std::string& clip) {
    auto it = mixer.heard().find(clip);
    return it == mixer.heard().end() ? 0 : it->second;
}

int heard_cries(ho::Mixer& mixer) {
    int cries = 0;
    for (const auto& [clip, count] : mixer.heard())
        if (clip.size() > 4 && clip.compare(clip.size() - 4, 4, "_cry") == 0) cries += count;
    return cries;
}

// A level played by the autopilot in this process, frame by frame.
struct PilotedLevel {
    ho::World world;
    std::filesystem::path store;

    explicit PilotedLevel(int levelload) {
        store = std::filesystem::temp_directory_path() /
                ("hollowoak-sound-" + std::to_string(::getpid()) + "-" + std::to_string(levelload) + ".db");
        game::RunOptions options;
        options.headless = true;
        options.scene = "1";
        options.level = levelload;
        options.autopilot = true;
        options.content_dir = HO_CONTENT_DIR;
        options.prefs_file = store.string();
        EXPECT_EQ(game::prepare_world(world, options), 0);
        world.service<game::Autopilot>();
    }
    ~PilotedLevel() { world.quit(); }
    ho::Mixer& mixer() { return world.service<ho::Mixer>(); }
    // Steps until `done` says so or the frames run out; false when they ran out.
    template <typename Check>
    bool play(int frames, Check&& done) {
        auto& pilot = world.service<game::Autopilot>();
        for (int f = 0; f < frames; ++f) {
            pilot.before_frame();
            world.step(1.0 / 60.0);
            if (done()) return true;
        }
        return false;
    }
};

}  // namespace

TEST(SoundInPlay, ABiteThatLandsIsHeardWithTheCreaturesCryInTheSameFrame) {
    PilotedLevel level(3);  // the snake and the mouse on the path
    ho::Mixer& mixer = level.mixer();
    int landed = 0, checked = 0;
    level.play(1500, [&] {
        auto* player = level.world.find_object_of_type<game::Player>();
        if (!player || player->bites_landed == landed) return false;
        landed = player->bites_landed;
        // Every bite that lands is its hit; a creature cries at most every few tenths of a second.
        EXPECT_EQ(heard(mixer, "bite_hit"), ++checked);
        EXPECT_GE(heard(mixer, "bite"), checked);
        if (checked == 1) {
            EXPECT_EQ(heard_cries(mixer), 1) << "the first bite's cry came in its own frame";
        }
        return checked >= 6;
    });
    EXPECT_GE(checked, 6);
    EXPECT_GT(heard(mixer, "footstep_grass"), 10);
    EXPECT_EQ(heard(mixer, "footstep_wood"), 0) << "the path to the fight is all grass";
}

TEST(SoundInPlay, StepsOnTheHollowOaksBarkAreWoodNotGrass) {
    PilotedLevel level(2);  // food carried up the trunk into the hollow
    ho::Mixer& mixer = level.mixer();
    const bool climbed = level.play(4000, [&] { return heard(mixer, "passage") > 0; });
    ASSERT_TRUE(climbed) << "the squirrel never went through the doorway";
    EXPECT_GT(heard(mixer, "footstep_grass"), 10);
    EXPECT_GT(heard(mixer, "climb_bark") + heard(mixer, "footstep_wood"), 3);
}

TEST(SoundInPlay, TheRiverGrowsLouderAsTheListenerNearsIt) {
    ho::World world;
    world.create_empty_scene("river");
    ho::Mixer& mixer = world.service<ho::Mixer>();
    mixer.use_clock_by_hand();
    mixer.clips().set_maker([](std::string_view name) { return game::make_game_clip(name); }, game::game_clip_names());
    // Two stretches of water along z at x = 0, each a 6 m wide box 5 m long.
    for (int i = 0; i < 2; ++i) {
        ho::Object* water = world.create_object("Water " + std::to_string(i + 1));
        water->set_tag("water");
        water->transform().set_position({0.0f, 0.0f, 5.0f * static_cast<float>(i)});
        water->add_component<ho::BoxCollider>()->set_size({6.0f, 1.0f, 5.0f});
    }
    game::River river;
    river.survey(world);
    EXPECT_FLOAT_EQ(river.distance({10.0f, 0.0f, 2.0f}), 7.0f);

    game::Cues cues(mixer);
    game::Ambience ambience;
    ambience.start(cues);
    float previous = -1.0f;
    for (float x : {70.0f, 40.0f, 20.0f, 10.0f, 4.0f}) {
        SCOPED_TRACE(x);
        const ho::vec3 squirrel(x, 0.0f, 2.0f);
        mixer.set_listener({squirrel + ho::vec3(0.0f, 2.0f, -4.0f), {1.0f, 0.0f, 0.0f}});
        ambience.hear(cues, river, &squirrel, false, 0.0, 1.0f / 60.0f);
        EXPECT_GT(ambience.river_gain(), previous);
        previous = ambience.river_gain();
    }
    EXPECT_EQ(river.empty(), false);
    // Inside the hollow the same bank is much quieter, reached over a moment, not at once.
    const ho::vec3 bank(4.0f, 0.0f, 2.0f);
    for (int f = 0; f < 120; ++f) ambience.hear(cues, river, &bank, true, f / 60.0, 1.0f / 60.0f);
    EXPECT_LT(ambience.river_gain(), previous * 0.3f);
}

TEST(SoundInPlay, EachVolumeSilencesOnlyItsOwnSoundAndTheSameRunWritesTheSameFile) {
    const auto folder = test::fresh_folder("audio-out");
    auto run = [&](const std::string& name, const std::string& prefs) {
        const auto wav = folder / (name + ".wav");
        const auto result = test::run_game("--headless --scene level --level 3 --frames 240 --prefs '" +
                                               (folder / (name + ".db")).string() + "' " + prefs + " --audio-out '" +
                                               wav.string() + "'",
                                           folder);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return test::read_file(wav);
    };
    // The loudest sample after the first frames (past the level's start).
    auto loudest = [](const std::string& wav) {
        int peak = 0;
        for (std::size_t i = 44 + 2 * 2 * 4800; i + 1 < wav.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(
                                      static_cast<unsigned char>(wav[i]) | static_cast<unsigned char>(wav[i + 1]) << 8))));
        return peak;
    };
    const std::string both = run("both", "--pref music=1"), again = run("again", "--pref music=1");
    const std::string music_only = run("music", "--pref music=1 --pref sound=0");
    const std::string effects_only = run("effects", "--pref music=0");
    const std::string neither = run("neither", "--pref music=0 --pref sound=0");
    ASSERT_EQ(both.size(), 44u + 240u * 800u * 4u) << "one frame's samples a frame";
    EXPECT_TRUE(both == again) << "the same run wrote two different files";
    EXPECT_GT(loudest(music_only), 300);
    EXPECT_GT(loudest(effects_only), 300);
    EXPECT_EQ(loudest(neither), 0);
    EXPECT_NE(music_only, effects_only);
    std::filesystem::remove_all(folder);
}
