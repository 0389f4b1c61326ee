// The game as a packager installs it: `cmake --install` into a prefix, then run from elsewhere.

#include "app/run_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and waits for it. A shell ended by a signal gives -1, which
// no real exit code (0 to 255) can equal.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A PNG's width and height, from its header; zeros when it is not a PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& file) {
    const std::string bytes = test::read_file(file);
    // Width and height end at byte 24, so anything shorter is turned away before it is indexed.
    // The compare starts at 1 because the signature's first byte is not a letter.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Big-endian: bytes 0, 0, 1, 0 make 256. Without the cast, a byte of 0x80 or more could be
        // sign-extended where char is signed and spoil the higher bits.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// The install runs once for the suite and its tests share the prefix; each test gets its own
// `elsewhere` to run in.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = new fs::path(test::fresh_folder("install"));
        const std::string log = (*root / "install.log").string();
        // Only the exit code is kept here; SetUp checks it before each test and shows the log if
        // the install failed.
        install_code = run("'" HO_CMAKE_COMMAND "' --install '" HO_BUILD_DIR "' --prefix '" + (*root / "prefix").string() +
                           "' >'" + log + "' 2>&1");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*root);
        delete root;
    }
    void SetUp() override {
        ASSERT_EQ(install_code, 0) << test::read_file(*root / "install.log");
        elsewhere = test::fresh_folder("install-elsewhere");
    }
    void TearDown() override { fs::remove_all(elsewhere); }

    // The installed binary, started from a folder that has nothing of the game's.
    test::RunResult play(const std::string& args) {
        const fs::path out = elsewhere / "out.txt", err = elsewhere / "err.txt";
        // The `cd` affects only the child shell, so relative names in `args` land in `elsewhere`.
        // `args` goes in unquoted: callers quote their own paths.
        const std::string command = "cd '" + elsewhere.string() + "' && '" + (prefix() / "bin/hollowoak").string() + "' " +
                                    args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        test::RunResult result;
        result.exit_code = run(command);
        result.out = test::read_file(out);
        result.err = test::read_file(err);
        return result;
    }
    static fs::path prefix() { return *root / "prefix"; }

    static fs::path* root;
    static int install_code;
    fs::path elsewhere;
};

fs::path* Installed::root = nullptr;
int Installed::install_code = -1;

TEST_F(Installed, PlaysTheFirstLevelsScriptFromItsOwnContent) {
    const fs::path content = prefix() / "share/hollowoak/content";
    const fs::path log = elsewhere / "run.log";
    // `p.db` is relative on purpose: it must turn up in `elsewhere`, as checked below. The log and
    // script paths are absolute.
    auto result = play("--headless --scene 1 --level 0 --frames 1950 --dump --prefs p.db --log '" + log.string() +
                       "' --script '" + (content / "scripts/level1.txt").string() + "'");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Parsing needs standard output to hold the dump's JSON and nothing else.
    EXPECT_EQ(nlohmann::json::parse(result.out)["level_screen"]["panel"], 2) << "level 1 cleared";
    EXPECT_NE(test::read_file(log).find("content from " + content.string()), std::string::npos)
        << "the installed content, not the source's";
    EXPECT_TRUE(fs::exists(elsewhere / "p.db"));
}

TEST_F(Installed, SaysItsVersionAndShipsTheFontIconsAndDesktopEntry) {
    auto version = play("--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("hollowoak ") + HO_VERSION + "\n");

    const fs::path share = prefix() / "share";
    EXPECT_TRUE(fs::is_regular_file(share / "hollowoak/content/fonts/DejaVuSans.ttf"));
    EXPECT_TRUE(fs::is_regular_file(share / "hollowoak/content/fonts/LICENSE.txt"));
    for (std::uint32_t size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(png_size(share / "icons/hicolor" / name / "apps/hollowoak.png"), std::make_pair(size, size)) << name;
    }
    const fs::path entry = share / "applications/hollowoak.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    // The skip comes after the other checks, so a machine without the validator still tests the
    // version, fonts, icons and the entry's presence.
    if (run("command -v desktop-file-validate >/dev/null") != 0) GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(run("desktop-file-validate '" + entry.string() + "'"), 0);
}

}  // namespace
