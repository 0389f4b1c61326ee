/*
 * Probes the disk on every call for the content folder and the UI font, each with a fallback path.
 */
#include "app/install_layout.h"

#include "platform/device/user_data.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr const char* font_in_content = "fonts/DejaVuSans.ttf";

// The error_code overload makes a missing or unreadable folder answer false instead of throwing.
bool holds_content(const fs::path& folder) {
    std::error_code ignored;
    return fs::is_regular_file(folder / "scenes.json", ignored);
}

}  // namespace

fs::path default_content_folder() {
    const fs::path executable = ho::executable_folder();
    if (!executable.empty()) {
        const fs::path installed = (executable / HO_CONTENT_FROM_BINARY).lexically_normal();
        if (holds_content(installed)) return installed;
    }
    // Returned without the scenes.json check, so the caller must cope with a folder that holds no
    // content.
    return HO_DEFAULT_CONTENT_DIR;
}

fs::path font_file(const fs::path& content) {
    std::error_code ignored;
    if (fs::is_regular_file(content / font_in_content, ignored)) return content / font_in_content;
    return default_content_folder() / font_in_content;
}

}  // namespace game
