// A run's input recorded as a script and played back: the replay must reach the state the recorded
// run reached, whatever drove it (a level's script, or a window's keyboard, mouse, controller and
// fingers).

#include "app/dump.h"
#include "app/input_recorder.h"
#include "app/level_script.h"
#include "app/run_binary.h"
#include "app/runner.h"
#include "app/script.h"
#include "platform/device/device.h"
#include "platform/input/sdl_input.h"
#include "platform/render/sdl_events.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// The dump without its log, which names each run's own store file.
nlohmann::json state_of(const std::string& dump_text) {
    // Malformed text makes parse throw, so callers check the exit code before they come here.
    auto dump = nlohmann::json::parse(dump_text);
    dump.erase("log");
    return dump;
}

TEST(Recording, ALevelScriptRecordedReplaysToTheSameDump) {
    auto folder = test::fresh_folder("record");
    const std::string level =
        "--headless --scene 1 --level 0 --frames " + std::to_string(test::recorded_frames("level1.txt")) + " --dump ";
    auto recorded = test::run_game(level + "--prefs '" + (folder / "a.db").string() + "' --script '" +
                                       test::level_script("level1.txt").string() + "' --record '" +
                                       (folder / "rec.txt").string() + "'",
                                   folder);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
    auto replayed = test::run_game(
        level + "--prefs '" + (folder / "b.db").string() + "' --script '" + (folder / "rec.txt").string() + "'",
        folder);
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_EQ(state_of(recorded.out), state_of(replayed.out));
    EXPECT_EQ(state_of(replayed.out)["level_screen"]["panel"], 2) << "the replay cleared the level as the script did";
    std::filesystem::remove_all(folder);
}

TEST(Recording, AnUnwritableRecordingIsRefused) {
    auto folder = test::fresh_folder("record-bad");
    // The path given is a directory, which cannot be opened as a file to write, whatever rights
    // the user has.
    auto result = test::run_game("--headless --frames 2 --record '" + folder.string() + "'", folder);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("--record"), std::string::npos) << result.err;
    std::filesystem::remove_all(folder);
}

// Level 2 from its start panel, in-process, so made-up SDL events can drive it as a window would.
// A script counts frames: played in a window, whose frames take what they take, it still steps as
// it was recorded and lands where the headless run does.
TEST(Recording, AScriptPlayedInAWindowLandsWhereItsHeadlessRunDoes) {
    auto folder = test::fresh_folder("window-script");
    const std::string run = "--scene 1 --level 0 --frames 240 --dump --script '" +
                            test::level_script("level1.txt").string() + "' --prefs '";
    auto headless = test::run_game("--headless " + run + (folder / "a.db").string() + "'", folder);
    ASSERT_EQ(headless.exit_code, 0) << headless.err;
    auto windowed = test::run_game(run + (folder / "b.db").string() + "'", folder);
    ASSERT_EQ(windowed.exit_code, 0) << windowed.err;
    EXPECT_EQ(nlohmann::json::parse(windowed.out)["state_hash"], nlohmann::json::parse(headless.out)["state_hash"]);
    std::filesystem::remove_all(folder);
}

// Level 2 from its start panel, in-process, so made-up SDL events can drive it as a window would.
class WindowRecording : public ::testing::Test {
protected:
    // Leaves 35 frames after the last input, the return from the background at frame 205.
    static constexpr int frames = 240;

    // Each world gets a store of its own, so the replay cannot pick up anything the live run
    // saved.
    void prepare(ho::World& world, const std::string& store) {
        game::RunOptions options;
        options.headless = true;
        options.frames = frames;
        options.scene = "1";
        options.level = 1;
        options.content_dir = HO_CONTENT_DIR;
        options.prefs_file = (folder / store).string();
        ASSERT_EQ(game::prepare_world(world, options), 0);
    }

    // Plays the frames, recording them; `before_frame` feeds the frame's input first.
    std::string play(ho::World& world, const std::function<void(int frame)>& before_frame) {
        std::ostringstream recording;
        world.service<game::InputRecorder>().record_to(recording);
        for (int frame = 0; frame < frames; ++frame) {
            // Input has to be in place before the step that uses it; fed afterwards, it would take
            // effect one frame late.
            before_frame(frame);
            world.step(1.0 / 60.0);
        }
        return recording.str();
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    // GoogleTest builds a new fixture for each test, so each gets its own folder.
    std::filesystem::path folder = test::fresh_folder("window-record");
};

// A run may be killed at any frame: what is on disk by then must be whole lines, the frame's last
// among them.
TEST_F(WindowRecording, EachFramesLinesAreOnDiskWholeOnceTheFrameIsOver) {
    ho::World world;
    prepare(world, "a.db");
    const auto path = folder / "rec.txt";
    std::ofstream file(path, std::ios::binary);
    world.service<game::InputRecorder>().record_to(file);
    auto& input = world.service<ho::Input>();
    int first_frames_lines = 0;  // the key and whatever the device reports at the start
    for (int frame = 0; frame < 60; ++frame) {
        if (frame % 10 == 0) input.set_key(ho::InputSource::script, ho::KeyCode::Space, frame % 20 == 0);
        world.step(1.0 / 60.0);
        const std::string on_disk = test::read_file(path);
        const auto lines = static_cast<int>(std::count(on_disk.begin(), on_disk.end(), '\n'));
        if (frame == 0) first_frames_lines = lines;
        EXPECT_GE(first_frames_lines, 1) << on_disk;
        EXPECT_EQ(lines, first_frames_lines + frame / 10) << "frame " << frame << ":\n" << on_disk;
        EXPECT_TRUE(!on_disk.empty() && on_disk.back() == '\n') << on_disk;
    }
}

using namespace test::sdl_events;

// The events of each frame: keyboard, mouse, a controller's sticks and buttons, a finger on the
// on-screen stick, and a camera drag by a second finger.
std::vector<SDL_Event> events_of(int frame) {
    std::vector<SDL_Event> out;
    auto at = [&](int when, SDL_Event e) {
        if (frame == when) out.push_back(e);
    };
    at(10, key(SDL_SCANCODE_W, true));
    at(20, key(SDL_SCANCODE_LSHIFT, true));
    at(50, key(SDL_SCANCODE_LSHIFT, false));
    at(70, key(SDL_SCANCODE_W, false));
    if (frame >= 30 && frame < 60) out.push_back(motion(3 + frame % 4, frame % 3 - 1, 0, 900, 300));
    at(80, stick(SDL_CONTROLLER_AXIS_LEFTX, 21000));
    at(80, stick(SDL_CONTROLLER_AXIS_LEFTY, -30000));
    at(90, stick(SDL_CONTROLLER_AXIS_RIGHTX, -17000));
    at(100, pad_button(SDL_CONTROLLER_BUTTON_A, true));
    at(104, pad_button(SDL_CONTROLLER_BUTTON_A, false));
    at(110, stick(SDL_CONTROLLER_AXIS_RIGHTX, 0));
    at(120, stick(SDL_CONTROLLER_AXIS_LEFTX, 0));
    at(120, stick(SDL_CONTROLLER_AXIS_LEFTY, 0));
    at(130, finger(SDL_FINGERDOWN, 180.0f / 1280.0f, 540.0f / 720.0f));
    if (frame > 130 && frame < 170)
        out.push_back(finger(SDL_FINGERMOTION, (180.0f + (frame - 130)) / 1280.0f, 450.0f / 720.0f));
    at(170, finger(SDL_FINGERUP, 220.0f / 1280.0f, 450.0f / 720.0f));
    return out;
}

TEST_F(WindowRecording, SdlInputRecordedReplaysToTheSameStateAndTheSameRecording) {
    ho::World live;
    prepare(live, "live.db");
    auto parsed = game::parse_script("5 press Play_Screen.Onclick_Playscreen 0\n", "start");
    ASSERT_TRUE(std::holds_alternative<game::Script>(parsed));
    game::ScriptPlayer presses(std::get<game::Script>(parsed));
    const auto at_start = game::dump_state(live)["player"]["position"];
    ho::SdlInput sdl;
    auto& input = live.service<ho::Input>();
    const std::string recorded = play(live, [&](int frame) {
        sdl.begin_frame(input);
        for (const SDL_Event& e : events_of(frame)) sdl.handle(e, input);
        // A second finger, which SDL's mouse stand-in never makes.
        if (frame == 140) input.push_touch({1000.0f, 300.0f, ho::TouchPhase::down, 1});
        if (frame > 140 && frame < 160)
            input.push_touch({1000.0f - 4.0f * (frame - 140), 300.0f, ho::TouchPhase::move, 1});
        if (frame == 160) input.push_touch({920.0f, 300.0f, ho::TouchPhase::up, 1});
        // The window's focus events.
        if (frame == 200) live.service<ho::Device>().set_in_background(true);
        if (frame == 205) live.service<ho::Device>().set_in_background(false);
        ASSERT_FALSE(presses.apply(live, frame));
    });
    SCOPED_TRACE(recorded);
    const auto moved = game::dump_state(live)["player"]["position"];
    EXPECT_GT(std::abs(moved[0].get<double>() - at_start[0].get<double>()) +
                  std::abs(moved[2].get<double>() - at_start[2].get<double>()),
              1.0)
        << "the events moved the squirrel";
    for (const char* line : {"hold W", "axis Mouse X", "hold Space", "touch 180 540 down", " 1\n", "background"})
        EXPECT_NE(recorded.find(line), std::string::npos) << "no '" << line << "' line";

    auto script = game::parse_script(recorded, "recorded");
    ASSERT_TRUE(std::holds_alternative<game::Script>(script)) << std::get<game::ScriptError>(script).message;
    ho::World replay;
    prepare(replay, "replay.db");
    game::ScriptPlayer player(std::get<game::Script>(script));
    const std::string recorded_again = play(replay, [&](int frame) { ASSERT_FALSE(player.apply(replay, frame)); });

    auto live_state = game::dump_state(live);
    auto replay_state = game::dump_state(replay);
    live_state.erase("log");
    replay_state.erase("log");
    EXPECT_EQ(live_state, replay_state);
    EXPECT_EQ(recorded, recorded_again);
}

}  // namespace
