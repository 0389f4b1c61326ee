// Input a hostile tester gives the executable: files that are folders or devices, outputs that
// cannot be written, values past what a player's hands can give.

#include "app/run_binary.h"
#include "app/script.h"
#include "app/game_components.h"
#include "app/runner.h"
#include "platform/core/log.h"
#include "platform/prefs/failing_disk.h"
#include "platform/prefs/pref_store.h"
#include "platform/core/registry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

namespace {

// Each test works in one folder that is deleted afterwards. Runs within a test that use
// `prefs_arg` share one store, so what one run saves is there for the next.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override { folder = test::fresh_folder("bad-input"); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string prefs_arg() const { return "--prefs '" + (folder / "prefs.db").string() + "'"; }
    // The quotes keep a path with spaces as one argument. Nothing is escaped, so the path itself
    // must hold no single quote.
    static std::string quoted(const std::filesystem::path& path) { return fmt::format("'{}'", path.string()); }
    // Writes the text into the test's folder and returns the path already quoted, ready to be
    // joined to an option.
    std::string file(const std::string& name, const std::string& text) const {
        auto path = folder / name;
        test::write_file(path, text);
        return quoted(path);
    }

    std::filesystem::path folder;
};

// One row of a table of bad command lines, used by two tests. `args` is put after the options the
// runs share, so a row can give one of them a second time, as the rows for `--frames` and
// `--prefs` do.
struct Refused {
    std::string name;
    std::string args;
    int exit_code;
    std::string message;  // a part of what stderr must say
};

TEST_F(BadInput, UnusableInputAndOutputNameTheFileAndFail) {
    const std::string dir = quoted(folder);
    // Exit code 2 goes with arguments and input that are refused, 1 with an output that cannot be
    // written. `/dev/zero` has no end, so a reader that looked for one would hang, and every write
    // to `/dev/full` fails as on a full disk.
    const Refused cases[] = {
        {"a folder as the script", "--script " + dir, 2, folder.string() + ": the script is a folder"},
        {"an endless script", "--script /dev/zero", 2, "/dev/zero: the script is a device, not a file"},
        {"a rate slower than the longest frame", "--fps 2", 2, "--fps"},
        {"frames out of range", "--frames -1", 2, "--frames: Value -1 not in range 1 to 2147483647"},
        {"an unknown scene index", "--scene 9", 2, "--scene 9: no such scene"},
        {"an unknown scene name", "--scene nowhere", 2, "--scene nowhere: no such scene"},
        {"an empty store name", "--prefs ''", 2, "--prefs"},
        {"a folder as the screenshot", "--screenshot " + dir, 1, "screenshot not written: cannot write '" + folder.string()},
        {"a screenshot on a full disk", "--screenshot /dev/full", 1, "cannot write '/dev/full': No space left on device"},
        {"a folder as the log", "--log " + dir, 1, "--log: the log file '" + folder.string() + "' cannot be written"},
        {"a log on a full disk", "--log /dev/full", 1, "--log: the log file '/dev/full' cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = test::run_game("--headless --frames 3 " + prefs_arg() + " " + c.args, folder);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Readable: no 309-digit limit of a type in the message.
        for (std::size_t start = 0, end; start < result.err.size(); start = end + 1) {
            // Clamped because `find` gives `npos` when the last line has no newline. For "ab\ncd"
            // the ends are 2 and 5, both lines measure 2, and the next start, 6, stops the loop.
            end = std::min(result.err.find('\n', start), result.err.size());
            EXPECT_LT(end - start, 240u) << result.err.substr(start, end - start);
        }
    }
}

// A disk full to the end of the run: the store's last writes are retried at quit, then named, and the
// run does not pass as a good one.
TEST_F(BadInput, ProgressTheDiskWillNotTakeByQuitIsNamedAndTheRunFails) {
    const auto store = folder / "prefs.db";
    // Saved while the disk still works, so a good store exists and the run below starts from it.
    // The temporary store is gone by the end of the statement.
    ho::PrefStore::open(store)->set_int("coins", 5);
    // The fault lives in this process, so the game is run through `game::run` and not as a
    // separate executable, which would not feel it.
    ho::prefs_test::FailingDisk disk;
    disk.set(ho::prefs_test::FailingDisk::Fault::writes);
    game::RunOptions options;
    options.headless = true;
    options.frames = 3;
    options.prefs_file = store.string();
    // This is the write that cannot reach the disk: the file holds 5, the run sets 7, and the key
    // must be named at quit.
    options.prefs = {{"coins", "7"}};
    options.content_dir = HO_CONTENT_DIR;
    ho::LogCapture log;
    EXPECT_EQ(game::run(options), 1);
    // Exactly one line, however often the write was retried.
    EXPECT_EQ(log.count("lost: coins"), 1u) << ::testing::PrintToString(log.texts());
}

// A refused command line writes nothing: not the --pref values given before the bad option, and not
// an output over the game's own files (the store, its side files, the consent answer).
TEST_F(BadInput, ARefusedCommandLineLeavesTheStoreAsItWas) {
    const auto store = folder / "prefs.db";
    // Puts 5 in the store; the refused runs all share it, so damage done by one case also shows in
    // those after it.
    ASSERT_EQ(test::run_game("--headless --frames 2 " + prefs_arg() + " --pref coins=5", folder).exit_code, 0);
    // The output rows aim at the store, its `-wal` file and the consent answer. One spells the
    // store's path with an extra "." folder, so comparing the paths as plain text would not
    // recognise it.
    const Refused cases[] = {
        {"a bad value after a good one", "--pref music=abc", 2, "--pref music=abc"},
        {"an unknown key after a good one", "--pref acorns=3", 2, "--pref acorns"},
        {"an unknown scene", "--scene nowhere", 2, "--scene nowhere"},
        {"the store as the recording", "--record " + quoted(store), 2, "the game's own file"},
        {"the store's log as the screenshot", "--screenshot " + quoted(store.string() + "-wal"), 2, "the game's own file"},
        {"the store by another name as the log", "--log " + quoted(folder / "." / "prefs.db"), 2, "the game's own file"},
        {"the consent answer as the recording", "--record " + quoted(folder / "prefs.consent.json"), 2, "the game's own file"},
        {"the store as the sound", "--audio-out " + quoted(store), 2, "the game's own file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `--pref coins=0` is valid and comes before the bad option. A game that applied options
        // as it read them would leave 0 in the store, where the check below expects 5.
        auto result = test::run_game("--headless --frames 2 " + prefs_arg() + " --pref coins=0 " + c.args, folder);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Starts before the store is opened, so an error logged while opening a damaged file is
        // counted too.
        ho::LogCapture log;
        EXPECT_EQ(ho::PrefStore::open(store)->get_int("coins"), 5);
        EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
    }
}

TEST_F(BadInput, ADumpThatCannotBeWrittenFails) {
    // Built by hand because the game's standard output, where the dump goes, has to be
    // `/dev/full`. Standard error goes to a file so that the message can still be read.
    const std::string command = std::string("'") + HO_GAME_BINARY + "' --headless --frames 2 --dump " + prefs_arg() +
                                " >/dev/full 2>'" + (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    // `std::system` returns a wait status, not the exit code. `WEXITSTATUS` means something only
    // after a normal exit, so a crash becomes -1 and cannot pass for the expected 1.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_NE(test::read_file(folder / "err.txt").find("--dump: the state could not be written"), std::string::npos);
}

TEST_F(BadInput, AnUnreadableSettingsFileIsOneLineAndTheDefaults) {
    // Three ways to be unreadable: a folder, a device without an end, and JSON cut off after a
    // key. None may stop the game, which still has to exit with 0 and reach the menu.
    for (const std::string& settings : {quoted(folder), std::string("/dev/zero"), file("s.json", "{\"device\": ")}) {
        SCOPED_TRACE(settings);
        auto result = test::run_game("--headless --frames 2 --dump " + prefs_arg() + " --settings " + settings, folder);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out)["scene"]["name"], "menu");
        std::size_t errors = 0;
        // Counts the tags by searching on from one past the last hit, so a second complaint about
        // the same file would make it 2 and fail.
        for (std::size_t at = result.err.find("[error]"); at != std::string::npos; at = result.err.find("[error]", at + 1))
            ++errors;
        EXPECT_EQ(errors, 1u) << result.err;
        EXPECT_NE(result.err.find("settings file"), std::string::npos) << result.err;
    }
}

TEST(ScriptValues, AxesStopAtAStickAndTouchesAtTheScreenEdge) {
    game::register_game_components(ho::Registry::global());
    // The "#" straight after the mark also ends the last hex escape, which would swallow any hex
    // digit that followed it. 3e38 still fits in a float, so the values reach the limits as finite
    // numbers.
    auto parsed = game::parse_script(
        "\xEF\xBB\xBF# a byte order mark, as some editors write\n"
        "0 axis Vertical 3e38\n0 axis Horizontal -3e38\n0 axis Vertical 0.25\n"
        "1 touch -50 9000 down\n1 touch 2000 -1 move\n1 touch 640 360 up\n",
        "values.txt");
    // The `std::get` in the message is evaluated only when the assertion fails; on a parsed script
    // it would throw.
    ASSERT_TRUE(std::holds_alternative<game::Script>(parsed)) << std::get<game::ScriptError>(parsed).message;
    const auto& commands = std::get<game::Script>(parsed).commands;
    // Three axes and three touches, the comment line giving no command. It has to be an assertion,
    // as the checks below index up to 5.
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0].value, 1.0f);
    EXPECT_EQ(commands[1].value, -1.0f);
    EXPECT_EQ(commands[2].value, 0.25f);
    // The limits are those of a 1280 by 720 screen: -50 becomes 0, 9000 becomes 720, 2000 becomes
    // 1280 and -1 becomes 0. The last touch lies inside and must come through unchanged.
    const std::pair<float, float> touches[] = {{0.0f, 720.0f}, {1280.0f, 0.0f}, {640.0f, 360.0f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(commands[3 + i].touch.x, touches[i].first) << i;
        EXPECT_EQ(commands[3 + i].touch.y, touches[i].second) << i;
    }
}

// The run the tester found: the camera turned into NaN for the rest of the play.
TEST_F(BadInput, AHugeAxisLeavesTheCameraAView) {
    // The presses come first, at frames 20 and 40, and the axes at 41, which leaves most of the
    // 120 frames for a bad value to spread into the camera. Squaring 3e38 overflows a float to
    // infinity, and arithmetic on infinities can give NaN.
    const std::string script = file("huge.txt",
                                    "20 press level1.stoptimeline\n40 press Play_Screen.Onclick_Playscreen 0\n"
                                    "41 axis Vertical 3e38\n41 axis Horizontal -3e38\n");
    auto result = test::run_game("--headless --frames 120 --dump --scene level " + prefs_arg() + " --script " + script, folder);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto camera = nlohmann::json::parse(result.out)["camera"];
    // Without this a missing camera would pass, since the loop below would have nothing to visit.
    ASSERT_TRUE(camera.is_object()) << result.out;
    // nlohmann::json writes NaN and infinity as null, so a broken value shows up as something that
    // is not a number. Testing that first also keeps `get<double>` from throwing on a null.
    for (const auto& [name, vector] : camera.items())
        for (const auto& number : vector) EXPECT_TRUE(number.is_number() && std::isfinite(number.get<double>())) << name;
}

}  // namespace

namespace {

TEST(ScriptValues, PrefTakesTheGamesKeysEachWithItsType) {
    game::register_game_components(ho::Registry::global());
    auto parsed = game::parse_script("0 pref coins 5\n0 pref health 99.5\n", "prefs.txt");
    ASSERT_TRUE(std::holds_alternative<game::Script>(parsed)) << std::get<game::ScriptError>(parsed).message;
    const auto& commands = std::get<game::Script>(parsed).commands;
    // The type comes from the key, not from how the value is written: `coins` is whole, `health` a
    // float. 99.5 has an exact binary form, so comparing with `==` is sound.
    EXPECT_TRUE(commands[0].pref_value.is_int() && commands[0].pref_value.i == 5);
    EXPECT_TRUE(commands[1].pref_value.is_float() && commands[1].pref_value.f == 99.5f);

    // Messages are compared whole, file name and line included; each script is a single line,
    // hence the 1. 2.5 must be refused and not cut to 2, and "nan" must be refused although common
    // number parsers accept it.
    const std::pair<const char*, const char*> refused[] = {
        {"0 pref gold 5", "prefs.txt:1: the game keeps no key 'gold'"},
        {"0 pref coins 2.5", "prefs.txt:1: coins holds a whole number, not '2.5'"},
        {"0 pref health nan", "prefs.txt:1: health holds a number, not 'nan'"},
        {"0 pref coins", "prefs.txt:1: 'pref' takes a key and a value"},
    };
    for (const auto& [line, message] : refused) {
        auto result = game::parse_script(line, "prefs.txt");
        ASSERT_TRUE(std::holds_alternative<game::ScriptError>(result)) << line;
        EXPECT_EQ(std::get<game::ScriptError>(result).message, message);
    }
}

}  // namespace
