// The README's command lines run as printed: every option exists, every file they name is there.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path source = fs::path(HO_CONTENT_DIR).parent_path();

// The README's lines in its shell blocks that run the game through its wrapper.
std::vector<std::string> game_examples() {
    std::istringstream readme(test::read_file(source / "README.md"));
    std::vector<std::string> out;
    bool in_shell = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("```", 0) == 0) {
            in_shell = line == "```sh";
            continue;
        }
        if (in_shell && line.rfind("./scripts/hollowoak ", 0) == 0) out.push_back(line.substr(line.find(' ') + 1));
    }
    // And the ones written inline in the text.
    const std::string text = test::read_file(source / "README.md");
    const std::regex inline_example("`\\./scripts/hollowoak ([^`]+)`");
    for (std::sregex_iterator it(text.begin(), text.end(), inline_example), end; it != end; ++it)
        if ((*it)[1].str() != "ARGS...") out.push_back((*it)[1].str());
    return out;
}

TEST(ReadmeExamples, EachRunsAsPrinted) {
    const auto examples = game_examples();
    ASSERT_GE(examples.size(), 5u) << "the README's examples were not found";
    const fs::path folder = test::fresh_folder("readme");
    // The examples name content/ from the source's top folder; their own output files land here.
    fs::create_directory_symlink(source / "content", folder / "content");
    for (std::string args : examples) {
        SCOPED_TRACE(args);
        args = args.substr(0, args.find('#'));
        // Long runs are cut short: what is checked is that the options and files are good.
        args = std::regex_replace(args, std::regex("--frames [0-9]+"), "--frames 300");
        auto result = test::run_game(args, folder, "cd '" + folder.string() + "' &&");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        if (args.find("--dump") != std::string::npos && result.exit_code == 0) {
            EXPECT_TRUE(nlohmann::json::accept(result.out)) << "the dump is one JSON object";
        }
    }
    fs::remove_all(folder);
}

TEST(ReadmeExamples, TheScriptsTheyNameExist) {
    const std::string text = test::read_file(source / "README.md");
    const std::regex named("content/scripts/([a-z0-9_]+\\.txt)");
    int found = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it, ++found)
        EXPECT_TRUE(fs::is_regular_file(source / "content/scripts" / (*it)[1].str())) << (*it)[0].str();
    EXPECT_GT(found, 0);
}

}  // namespace
