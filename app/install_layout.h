#pragma once
// Where an installed game finds what it ships with. `cmake --install` puts the executable in
// PREFIX/bin and the content in PREFIX/share/hollowoak/content, so the content is found from the
// executable wherever the prefix is (the build knows the path between the two); a build run from
// its own folder uses the source's content.

#include <filesystem>

namespace game {

// The content beside the executable when installed, else the source folder the build was made from.
std::filesystem::path default_content_folder();

// The UI font in a content folder, or in the default one when that folder ships none (a test's
// small content folder).
std::filesystem::path font_file(const std::filesystem::path& content);

}  // namespace game
