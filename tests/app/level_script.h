#pragma once
// The level scripts in content/scripts/ are the autopilot's recorded runs (tools/record_levels.py
// writes them). A recording ends with "# N frames: replay with --frames N": played that long, a
// script lands on the state its run ended in, a second after the level's outcome showed.

#include <filesystem>
#include <fstream>
#include <string>

namespace test {

inline std::filesystem::path level_script(const std::string& name) {
    return std::filesystem::path(HO_CONTENT_DIR) / "scripts" / name;
}

// The frames the recording gives itself, or 0 for a script that is no recording.
inline int recorded_frames(const std::string& name) {
    std::ifstream in(level_script(name));
    const std::string prefix = "# ", marker = " frames: replay with --frames ";
    int frames = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(marker);
        if (line.rfind(prefix, 0) != 0 || at == std::string::npos) continue;
        try {
            frames = std::stoi(line.substr(prefix.size(), at - prefix.size()));
        } catch (const std::exception&) {
            frames = 0;
        }
    }
    return frames;
}

}  // namespace test
