#pragma once

#include <filesystem>

namespace ho {

// The folder where the game keeps what it saves for this user (created when missing). Falls back to
// the working folder, with an error line, when the system names none.
std::filesystem::path user_data_folder();

}  // namespace ho
