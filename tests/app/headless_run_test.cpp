// The command line and the headless script, driven through the real executable.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Starts the real executable with a command line, and often a script file, then checks its exit
// code, its JSON dump on stdout or its message on stderr. Each test has a fresh folder holding the
// store and the script. A store outlives a run, so tests that need a clean start name a new one,
// while the persistence test reuses the same one on purpose.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("headless"); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string prefs_arg() const { return "--prefs '" + (folder / "prefs.db").string() + "'"; }
    // Every call writes the same script.txt, so a second call replaces the first script; the error
    // cases rely on that name in their messages.
    std::string script(const std::string& text) const {
        auto path = folder / "script.txt";
        test::write_file(path, text);
        return "--script '" + path.string() + "'";
    }

    std::filesystem::path folder;
};

TEST_F(HeadlessRun, DumpsTheMenuAfterTheGivenFrames) {
    auto result = test::run_game("--headless --frames 120 --dump " + prefs_arg(), folder);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto dump = nlohmann::json::parse(result.out);
    EXPECT_EQ(dump["frame"], 120);
    // 120 frames at the default 60 a second make exactly 2 seconds.
    EXPECT_DOUBLE_EQ(dump["time"].get<double>(), 2.0);
    EXPECT_EQ(dump["scene"]["index"], 0);
    EXPECT_EQ(dump["scene"]["name"], "menu");
    for (const char* part : {"menu", "level_screen", "player"}) EXPECT_TRUE(dump.contains(part)) << part;
    EXPECT_TRUE(dump["prefs"].is_object());
    EXPECT_TRUE(dump["log"].is_array());
}

TEST_F(HeadlessRun, StoredValuesHaveTheirKeysTypesAndSurviveTheRun) {
    auto first = test::run_game("--headless --frames 2 --dump --level 4 --pref coins=120 --pref music=0.5 " + prefs_arg(), folder);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    auto prefs = nlohmann::json::parse(first.out)["prefs"];
    EXPECT_EQ(prefs["levelload"], 4);
    EXPECT_EQ(prefs["coins"], 120);
    // The JSON library treats 120 and 120.0 as equal, so the comparison above would not notice a
    // coin count stored as a float.
    EXPECT_TRUE(prefs["coins"].is_number_integer());
    EXPECT_DOUBLE_EQ(prefs["music"].get<double>(), 0.5);

    // No --pref this time: the 120 can come only from the store file the first run left behind.
    auto second = test::run_game("--headless --frames 1 --dump " + prefs_arg(), folder);
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(nlohmann::json::parse(second.out)["prefs"]["coins"], 120);
}

TEST_F(HeadlessRun, APressLoadsTheLevelThroughItsButton) {
    // The menu opens on its level buttons; the level-loading bar takes 284 frames.
    auto result = test::run_game("--headless --frames 300 --dump --pref Screen_on=1 " + prefs_arg() + " " +
                                     script("# to the level\n1 press Menu_Code.Onclick_lvl_Selection 0\n"
                                            "2 press Menu_Code.Lvl_Load\n"),
                                 folder);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["scene"]["index"], 1);
}

TEST_F(HeadlessRun, ASceneByNameStartsThere) {
    auto result = test::run_game("--headless --frames 1 --dump --scene consent " + prefs_arg(), folder);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto dump = nlohmann::json::parse(result.out);
    EXPECT_EQ(dump["scene"]["name"], "consent");
    // A scene started by name may have no build index; the dump then gives -1, unlike the menu's 0
    // and the level's 1.
    EXPECT_EQ(dump["scene"]["index"], -1);
}

// Unrelated to the fixture of the same name in the other test source: both sit in unnamed
// namespaces, so the two do not clash at link time.
struct BadInput {
    const char* name;
    std::string args;       // after the prefs argument
    std::string script;     // empty: no script
    std::string message;    // a fragment of what stderr must say
};

TEST_F(HeadlessRun, BadInputExitsWithTwoAndSaysWhere) {
    const BadInput cases[] = {
        {"unparsable line", "", "0 hold UpArrow\n1 jump\n", "script.txt:2"},
        {"bad frame", "", "x hold Space\n", "script.txt:1"},
        {"unknown key code", "", "0 hold Shift\n", "script.txt:1"},
        {"unknown axis", "", "0 axis Sideways 1\n", "script.txt:1"},
        {"press of an unknown class", "", "0 press Nobody.knows\n", "script.txt:1"},
        {"press with no such button", "", "# nothing in the menu is bound to this\n3 press SceneSwitch.load_named level\n",
         "script.txt:2"},
        {"press with the wrong argument type", "", "0 press SceneSwitch.load_index one\n", "script.txt:1"},
        {"unknown pref key", "--pref gold=3", "", "gold"},
        {"pref of the wrong type", "--pref coins=2.5", "", "coins"},
        {"level out of range", "--level 10", "", "--level"},
        {"headless without frames", "--frames 0", "", "frames"},
    };
    for (const auto& c : cases) {
        std::string args = "--headless --frames 10 " + prefs_arg() + " " + c.args;
        // This case needs --frames to be absent, but the common arguments already hold it, so the
        // whole command is replaced, the case's own arguments included.
        if (std::string(c.name) == "headless without frames") args = "--headless " + prefs_arg();
        if (!c.script.empty()) args += " " + script(c.script);
        auto result = test::run_game(args, folder);
        // One exit code covers both bad options and bad scripts, so the message is what tells the
        // cases apart.
        EXPECT_EQ(result.exit_code, 2) << c.name << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << " said:\n" << result.err;
    }
}

TEST_F(HeadlessRun, TheSameScriptGivesTheSameDump) {
    // Mixes keys, an axis, a trip to the background and going offline, so that each kind of
    // scripted event has to repeat exactly.
    std::string s = script("0 hold UpArrow\n10 axis Vertical 0.5\n20 release UpArrow\n30 background\n31 foreground\n40 offline\n");
    // Each run starts from a fresh store, as the same input must give the same run.
    auto first = test::run_game("--headless --frames 60 --dump --prefs '" + (folder / "a.db").string() + "' " + s, folder);
    auto second = test::run_game("--headless --frames 60 --dump --prefs '" + (folder / "b.db").string() + "' " + s, folder);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // The two stores have different names, and a dump may mention its own; both paths become STORE
    // so that the texts can match. The text is taken by value, which leaves the run's output
    // untouched.
    auto same_paths = [&](std::string text, const char* name) {
        std::string path = (folder / name).string();
        for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
            text.replace(at, path.size(), "STORE");
        return text;
    };
    // Compares the dumps as whole texts, so a difference in any dumped field, the log lines
    // included, fails the test.
    EXPECT_EQ(same_paths(first.out, "a.db"), same_paths(second.out, "b.db"));
}

}  // namespace
