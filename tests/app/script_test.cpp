// The headless script's commands as the game takes them in, without the executable around them.

#include "app/script.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// Axis names with a space, as the camera's drag axes have them, bare or in quotes.
TEST(ScriptAxis, NamesWithASpaceAreReadWholeOrInQuotes) {
    struct Case {
        const char* line;
        const char* axis;  // null: the line is refused
        float value;
    };
    const Case cases[] = {
        {"0 axis Vertical 1", "Vertical", 1.0f},
        {"0 axis Mouse X 1", "Mouse X", 1.0f},
        {"0 axis \"Mouse Y\" -0.5", "Mouse Y", -0.5f},
        {"0 axis  Mouse   X  2  # turn", "Mouse X", 2.0f},
        {"0 axis Mouse 1", nullptr, 0.0f},
        {"0 axis Mouse X", nullptr, 0.0f},
        {"0 axis Mouse X Y 1", nullptr, 0.0f},
        {"0 axis 1", nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = game::parse_script(c.line, "s.txt");
        if (!c.axis) {
            ASSERT_TRUE(std::holds_alternative<game::ScriptError>(parsed));
            EXPECT_NE(std::get<game::ScriptError>(parsed).message.find("s.txt:1"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<game::Script>(parsed)) << std::get<game::ScriptError>(parsed).message;
        const auto& commands = std::get<game::Script>(parsed).commands;
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].axis, c.axis);
        EXPECT_FLOAT_EQ(commands[0].value, c.value);
    }
}

// WASD and the arrows held by a script move the axes as the keyboard's do in the window.
TEST(ScriptKeys, HeldMovementKeysDriveTheMovementAxes) {
    auto parsed = game::parse_script("0 hold W\n0 hold LeftArrow\n"
                                     "2 hold DownArrow\n"
                                     "3 release W\n3 release DownArrow\n3 release LeftArrow\n3 hold D\n3 axis Vertical -0.4\n"
                                     "4 release D\n4 axis Vertical 0\n",
                                     "keys.txt");
    ASSERT_TRUE(std::holds_alternative<game::Script>(parsed)) << std::get<game::ScriptError>(parsed).message;
    game::ScriptPlayer player(std::get<game::Script>(parsed));
    ho::World world;
    auto& input = world.service<ho::Input>();
    struct Expect {
        float vertical, horizontal;
    };
    const Expect frames[] = {
        {1.0f, -1.0f},   // W and Left
        {1.0f, -1.0f},   // held on
        {0.0f, -1.0f},   // W and Down together cancel
        {-0.4f, 1.0f},   // D, and the script's own axis where no key pushes
        {0.0f, 0.0f},    // all let go
    };
    for (int frame = 0; frame < static_cast<int>(std::size(frames)); ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_FALSE(player.apply(world, frame));
        world.step(1.0 / 60.0);
        EXPECT_FLOAT_EQ(input.axis("Vertical"), frames[frame].vertical);
        EXPECT_FLOAT_EQ(input.axis("Horizontal"), frames[frame].horizontal);
    }
}

// A refused token is echoed, but cut: a line of a script can be as long as the file.
TEST(ScriptMessages, AnOffendingTokenIsShownCutToOneReadableLine) {
    const std::string long_token(1 << 20, 'x');
    const std::string lines[] = {
        long_token + " hold W",           "0 " + long_token,
        "0 hold " + long_token,           "0 axis " + long_token + " 1",
        "0 axis Vertical " + long_token,  "0 press " + long_token,
        "0 press " + long_token + ".op",  "0 touch 1 2 " + long_token,
        "0 pref " + long_token + " 1",    "0 pref coins " + long_token,
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        auto parsed = game::parse_script(line, "s.txt");
        ASSERT_TRUE(std::holds_alternative<game::ScriptError>(parsed));
        const std::string& message = std::get<game::ScriptError>(parsed).message;
        EXPECT_LT(message.size(), 200u) << message.substr(0, 300);
        EXPECT_NE(message.find("xxxxxxxx"), std::string::npos) << message;
    }
}

// A killed recording ends mid-line. From a file, that last line is left out with one warning; a bad
// line anywhere else, or one that was whole, still refuses the script.
TEST(ScriptFile, ALastLineCutShortIsLeftOutWithOneWarning) {
    struct Case {
        const char* text;
        int commands;  // -1: refused
    };
    const Case cases[] = {
        {"# recorded\n0 hold W\n54566 press ", 1},
        {"0 hold W\n54566 axis Vert", 1},
        {"0 hold W\n5 release W", 2},
        {"0 hold W\n54566 press \n", -1},
        {"0 hold W\n5 press\n6 release W", -1},
    };
    const auto file = std::filesystem::temp_directory_path() / ("ho-script-cut-" + std::to_string(::getpid()) + ".txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        ho::LogCapture log;
        auto parsed = game::read_script_file(file.string());
        if (c.commands < 0) {
            EXPECT_TRUE(std::holds_alternative<game::ScriptError>(parsed));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<game::Script>(parsed)) << std::get<game::ScriptError>(parsed).message;
        EXPECT_EQ(std::get<game::Script>(parsed).commands.size(), static_cast<std::size_t>(c.commands));
        EXPECT_EQ(log.count("cut short"), c.commands == 1 ? 1u : 0u);
    }
    std::filesystem::remove(file);
    // Text given whole (not a file) has no cut end to forgive.
    EXPECT_TRUE(std::holds_alternative<game::ScriptError>(game::parse_script("0 hold W\n54566 press ", "s.txt")));
}

}  // namespace
