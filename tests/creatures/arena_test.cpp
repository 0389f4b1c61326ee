// The arena played headless through the squirrel's own bite button: the snake chases the squirrel,
// pins and bites it, and dies of the squirrel's bites, which lets the squirrel go again.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

// Runs the executable on the arena scene with a generated script and returns its JSON dump. The
// dump shows creatures and player as they stand when the run ends, so the test plays twice: 330
// frames to catch the squirrel pinned, 900 to see the snake dead. A negative walk_from leaves out
// the walking.
nlohmann::json play_arena(int frames, int bite_until, int walk_from = -1) {
    auto folder = test::fresh_folder("arena");
    const auto script = folder / "bites.txt";
    {
        // The inner block closes the stream, so the script is fully written before the game reads
        // it.
        std::ofstream out(script);
        // Presses fall on frames 200, 230 and so on, below bite_until: 880 gives 23, the last at
        // 860, and 0 gives none.
        for (int frame = 200; frame < bite_until; frame += 30) out << frame << " press Player.Attack\n";
        if (walk_from >= 0) out << walk_from << " axis Horizontal 1\n" << walk_from << " hold LeftShift\n";
    }
    const std::string args = "--headless --scene arena --dump --frames " + std::to_string(frames) + " --prefs '" +
                             (folder / "prefs.db").string() + "' --script '" + script.string() + "'";
    auto result = test::run_game(args, folder);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::filesystem::remove_all(folder);
    return nlohmann::json::parse(result.out);
}

// The pointer leads into the dump, so the dump must outlive it; null means no creature has that
// name.
const nlohmann::json* creature(const nlohmann::json& dump, const char* name) {
    for (const auto& c : dump["creatures"])
        if (c["name"] == name) return &c;
    return nullptr;
}

TEST(Arena, TheSnakePinsAndBitesTheSquirrelAndDiesOfItsBites) {
    // Pinned, the squirrel runs for it in vain.
    const nlohmann::json early = play_arena(330, 0, 260);
    ASSERT_NE(creature(early, "Snake"), nullptr);
    EXPECT_LT(early["player"]["health"].get<double>(), 30.0) << "bitten";
    EXPECT_EQ(early["player"]["frozen"].size(), 6u) << "pinned while the snake is near";
    EXPECT_NEAR(early["player"]["position"][0].get<double>(), 0.0, 1e-3);
    EXPECT_NEAR(early["player"]["position"][2].get<double>(), 0.0, 1e-3);
    EXPECT_GT(early["player"]["forward"][0].get<double>(), 0.2) << "though it may turn";
    const auto* partner = creature(early, "Partner");
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ((*partner)["kind"], "partner");

    const nlohmann::json late = play_arena(900, 880);
    EXPECT_EQ(creature(late, "Snake"), nullptr) << "dead and switched off";
    EXPECT_EQ(late["player"]["frozen"].size(), 3u) << "free to move again, rotation still frozen";
    EXPECT_GT(late["player"]["health"].get<double>(), 0.0) << "the squirrel won";
    for (const auto& line : late["log"]) EXPECT_EQ(line.get<std::string>().find("error"), std::string::npos) << line;
}

}  // namespace
