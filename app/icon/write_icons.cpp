// Writes the game's icon as PNG files in the desktop's icon sizes:
//   hollowoak_icons DIR   →   DIR/<N>x<N>/apps/hollowoak.png
// The build runs it and the install copies DIR into share/icons/hicolor.

#include "app/game_icon.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hollowoak_icons DIR\n");
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string error;
        if (!ho::write_png(game::paint_game_icon(size), (folder / "hollowoak.png").string(), &error)) {
            std::fprintf(stderr, "hollowoak_icons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
