/*
 * Gives the content tests components that scene files can name, and helpers for reading logs and
 * handling files. A test calls register_probes first, because the loader finds Probe and Marker
 * through the global registry. After a load it compares a Probe's fields with what the components
 * saw in awake, which shows whether values were set before waking. TempFolder, write_file and
 * read_file supply the files, and only_error picks out the message of a refused load.
 */
#pragma once
// Stand-in components and helpers shared by the content tests.

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace content_test {

// A component with one field of every kind a scene file can set; it notes what it saw on waking.
class Probe : public ho::ComponentOf<Probe> {
public:
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    std::string label;
    ho::vec3 offset{0.0f};
    ho::Ref<ho::Object> target;
    ho::Ref<Probe> partner;
    ho::Template spawn;
    std::vector<ho::Ref<ho::Object>> targets;

    int awakes = 0;
    // Starts at -1 so that a probe that has not woken differs from one that woke with a count of
    // 0.
    int count_at_awake = -1;
    bool had_target_at_awake = false;
    void awake() override {
        ++awakes;
        count_at_awake = count;
        had_target_at_awake = static_cast<bool>(target);
    }
};

class Marker : public ho::ComponentOf<Marker> {};

inline void register_probes() {
    auto& registry = ho::Registry::global();
    registry.add<Probe>("Probe")
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("flag", &Probe::flag)
        .field("label", &Probe::label)
        .field("offset", &Probe::offset)
        .field("target", &Probe::target)
        .field("partner", &Probe::partner)
        .field("spawn", &Probe::spawn)
        .field("targets", &Probe::targets);
    registry.add<Marker>("Marker");
}

// The one error line a refused load must give.
inline std::string only_error(const ho::LogCapture& log) {
    // A wrong number of errors fails the test but still returns a string, empty if there was none,
    // so the caller can go on.
    std::vector<std::string> errors;
    for (const auto& line : log.lines())
        if (line.level == ho::LogLevel::error) errors.push_back(line.text);
    EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    return errors.empty() ? std::string() : errors.front();
}

inline std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text can be read back on
    // return.
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own for one test, removed with it.
class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        // The process id separates test programs running at once, and the counter separates
        // folders within one program.
        path_ = std::filesystem::temp_directory_path() /
                ("ho_content_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace content_test
