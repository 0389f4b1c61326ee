#include "platform/core/kept_files.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/browser.h"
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
