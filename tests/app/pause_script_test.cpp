// Pausing and the settings through the game's binary and its script, as a player's input arrives:
// the app going to the background, Escape, a forward key held on each panel, the menu's Escape,
// and the settings' controls read again at the next start.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Runs the real game binary headless on scripts of frame-numbered input and checks the JSON state
// it dumps at the end. Since a dump shows only the last frame, a test compares two moments by
// playing the same script twice for different lengths, which relies on runs repeating exactly. The
// script and the preference store share one folder per test. Most runs first clear the store; the
// settings test then makes a second run on the store its first one left, which is how it sees what
// was saved.
class PauseScript : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("pause-script"); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs `script` for `frames` frames on a store of its own (or the one of an earlier run).
    nlohmann::json run(const std::string& script, int frames, const std::string& args = "", const char* store = "prefs.db") {
        test::write_file(folder / "script.txt", script);
        auto result = test::run_game("--headless --dump --frames " + std::to_string(frames) + " " + args + " --prefs '" +
                                         (folder / store).string() + "' --script '" + (folder / "script.txt").string() + "'",
                                     folder);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        // The EXPECT above does not stop the test, so a failed run comes back as null JSON instead
        // of having its output parsed.
        return result.exit_code == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
    }
    // Always clears and uses the default store name. The -wal and -shm files are SQLite's side
    // files and must go with the database, or old state could reach the new run. Removing a file
    // that does not exist is no error, so the first run needs no special case.
    nlohmann::json run_fresh(const std::string& script, int frames, const std::string& args = "") {
        // The consent answer is kept beside the store, named from its stem.
        for (const char* file : {"prefs.db", "prefs.db-wal", "prefs.db-shm", "prefs.consent.json"})
            std::filesystem::remove(folder / file);
        return run(script, frames, args);
    }

    std::filesystem::path folder;
};

// From the menu into level 1's play, as a player comes to it, so the ad controller is there to be asked.
const std::string into_level_one =
    "90 press ConsentForm.accept\n"
    "120 press Menu_Code.Onclick_Selecttion 2\n"
    "125 press Menu_Code.Squirrel_Selection_next\n"
    "130 press Menu_Code.Onclick_lvl_Selection 0\n"
    "135 press Menu_Code.Lvl_Load\n"
    "440 press level1.stoptimeline\n"
    "460 press Play_Screen.Onclick_Playscreen 0\n";

TEST_F(PauseScript, TheBackgroundPausesPlayWithoutAnInterstitialUntilResumed) {
    const std::string away = into_level_one + "530 background\n";
    const auto at_once = run_fresh(away, 532);
    // 600 frames more than the first run, ten seconds at 60 frames a second, all of them spent in
    // the background.
    const auto later = run_fresh(away, 532 + 600);
    for (const auto* dump : {&at_once, &later}) {
        ASSERT_EQ((*dump)["level_screen"]["panel"], 1);
        EXPECT_TRUE((*dump)["ads"]["showing"].is_null()) << "no advert the player did not ask for";
        const auto& overlays = (*dump)["ads"]["overlays"];
        // A "loading" overlay means an advert has been asked for but is not up yet, which the
        // check on "showing" alone would miss.
        EXPECT_EQ(std::count(overlays.begin(), overlays.end(), "loading"), 0);
        EXPECT_FALSE((*dump)["window"]["focused"].get<bool>());
        EXPECT_FALSE((*dump)["input_enabled"].get<bool>());
    }
    EXPECT_EQ(later["level_screen"]["timer"], at_once["level_screen"]["timer"]) << "ten seconds away, the clock stood";

    // Play resumes at frame 1200 and the dump comes at 1300, about 1.67 seconds later, so the
    // countdown must have dropped by more than one second.
    const auto resumed = run_fresh(away + "1140 foreground\n1200 press Play_Screen.Onclick_Playscreen 0\n", 1300);
    EXPECT_EQ(resumed["level_screen"]["panel"], 0);
    EXPECT_LT(resumed["level_screen"]["timer"].get<double>(), at_once["level_screen"]["timer"].get<double>() - 1.0);
}

// Distance over the ground only: x and z are compared and the height is left out, so a change in
// height does not count as walking.
double apart(const nlohmann::json& a, const nlohmann::json& b) {
    const auto& p = a["player"]["position"];
    const auto& q = b["player"]["position"];
    return std::hypot(p[0].get<double>() - q[0].get<double>(), p[2].get<double>() - q[2].get<double>());
}

TEST_F(PauseScript, HeldForwardMovesOnlyInPlayAndEscapePausesAndResumes) {
    // W held from the first frame: through the cut-scene, the start panel, play, the pause, play.
    const std::string script =
        "0 hold W\n"
        "120 press level1.stoptimeline\n"
        "240 press Play_Screen.Onclick_Playscreen 0\n"
        "300 hold Escape\n301 release Escape\n"
        "400 hold Escape\n401 release Escape\n";
    const std::string level = "--scene 1 --level 0";
    struct Stretch {
        int from, to, panel;
        bool moves;
    };
    // Each stretch lies between two script events, so its panel holds throughout. For example, 310
    // to 390 falls after the Escape at 300 and before the one at 400. A changed script frame needs
    // its neighbouring stretches changed too.
    const Stretch stretches[] = {{10, 110, 4, false}, {130, 230, 6, false}, {245, 295, 0, true},
                                 {310, 390, 1, false}, {410, 470, 0, true}};
    for (const Stretch& s : stretches) {
        // Both runs start from launch; the distance between their end positions is what the
        // squirrel covered from frame `from` to frame `to`.
        const auto before = run_fresh(script, s.from, level);
        const auto after = run_fresh(script, s.to, level);
        ASSERT_EQ(after["level_screen"]["panel"], s.panel) << "frame " << s.to;
        EXPECT_EQ(after["input_enabled"].get<bool>(), s.panel == 0);
        if (s.moves)
            EXPECT_GT(apart(before, after), 0.5) << "panel " << s.panel;
        else
            EXPECT_LT(apart(before, after), 0.02) << "panel " << s.panel;
    }
}

TEST_F(PauseScript, EscapeLeavesTheSettingsForTheMainMenu) {
    const auto dump = run_fresh("90 press ConsentForm.accept\n120 press Menu_Code.Onclick_Selecttion 4\n"
                                "130 hold Escape\n131 release Escape\n", 140);
    EXPECT_EQ(dump["menu"]["screen"], 1);
}

TEST_F(PauseScript, TheSettingsControlsAreReadAgainAtTheNextStart) {
    const auto chosen = run_fresh("90 press ConsentForm.accept\n120 press Menu_Code.Onclick_Selecttion 4\n"
                                  "125 press SettingsPanel.toggle_fullscreen\n126 press SettingsPanel.next_quality\n"
                                  "127 press SettingsPanel.toggle_camera_invert\n", 130);
    EXPECT_EQ(chosen["prefs"]["fullscreen"], 1);
    EXPECT_EQ(chosen["prefs"]["quality"], 0) << "high, the default, steps round to low";
    EXPECT_EQ(chosen["prefs"]["camera_invert"], 1);
    // Uses run, not run_fresh: the store written by the run above has to survive. Two frames with
    // an empty script show what is read at start.
    const auto next_start = run("", 2);
    EXPECT_EQ(next_start["settings"]["fullscreen"], 1);
    EXPECT_TRUE(next_start["window"]["fullscreen"].get<bool>()) << "the window it would open";
    EXPECT_EQ(next_start["settings"]["quality"], 0);
    EXPECT_EQ(next_start["settings"]["camera_invert"], 1);
}

TEST_F(PauseScript, AStoredSettingOutOfRangeIsKeptWithinItWithOneLogLine) {
    // The second text is the value as JSON prints it, so the comparison covers the type as well: a
    // float kept at its limit reads "1.0", an integer "1".
    const std::pair<const char*, const char*> stored_kept[] = {
        {"sound=1.5", "1.0"}, {"fullscreen=7", "1"}, {"quality=-3", "0"}, {"camera_speed=0.1", "0.25"}, {"camera_invert=2", "1"}};
    std::string args = "--scene 1 --level 1";
    for (const auto& [stored, kept] : stored_kept) args += std::string(" --pref ") + stored;
    const auto dump = run_fresh("5 press Play_Screen.Onclick_Playscreen 0\n", 60, args);
    for (const auto& [stored, kept] : stored_kept) {
        // The key is the part before the equals sign: "sound=1.5" gives "sound".
        const std::string key = std::string(stored).substr(0, std::string(stored).find('='));
        EXPECT_EQ(dump["settings"][key].dump(), kept) << key;
        EXPECT_EQ(dump["prefs"][key].dump(), kept) << key << ": stored so";
        int lines = 0;
        // The key is searched for with its quotes, so it cannot match as part of a longer word. A
        // missing line and a repeated one both fail the count.
        for (const auto& line : dump["log"])
            if (line.get<std::string>().find("\"" + key + "\"") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1) << key;
    }
}

}  // namespace
