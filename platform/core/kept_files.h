#pragma once
// The folder whose files the game keeps between runs. On the desktop a file is kept once it is
// written. In the browser the folder lives in the page's memory: it is read from the page's own
// IndexedDB store before the game starts and written back to it after the game writes.

#include <filesystem>

namespace ho {

// Where the kept folder is in the browser; on the desktop the system names the user's folder.
inline const std::filesystem::path browser_kept_folder = "/kept";

// Starts reading the kept folder from the browser's store (nothing to do on the desktop). A store
// that cannot be read is one error line, and the game starts with an empty folder.
void load_kept_files();
// Whether the reading is over (at once on the desktop).
bool kept_files_loaded();
// Writes the kept folder back to the browser's store, after the game has written to it.
void keep_written_files();

}  // namespace ho
