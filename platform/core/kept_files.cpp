/*
 * Picks at compile time between calls into the page's script and empty desktop bodies, so callers
 * can load, poll and write back in the same order on both.
 */
#include "platform/core/kept_files.h"

#ifdef __EMSCRIPTEN__
// In platform/web/browser.js, linked into the page.
extern "C" {
void ho_kept_files_load(const char* folder);
int ho_kept_files_loaded();
void ho_kept_files_write();
}
#endif

namespace ho {

#ifndef __EMSCRIPTEN__

void load_kept_files() {}
bool kept_files_loaded() { return true; }
void keep_written_files() {}

#else

void load_kept_files() { ho_kept_files_load(browser_kept_folder.c_str()); }
bool kept_files_loaded() { return ho_kept_files_loaded() != 0; }
void keep_written_files() { ho_kept_files_write(); }

#endif

}  // namespace ho
