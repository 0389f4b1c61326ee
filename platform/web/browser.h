#pragma once
// The browser's side of the engine, in platform/web/browser.js. Browser build only.

extern "C" {
void ho_kept_files_load(const char* folder);
int ho_kept_files_loaded();
void ho_kept_files_write();
int ho_browser_online();
int ho_browser_vibrate(int milliseconds);
void ho_page_first_frame();
void ho_page_run_ended(int exit_code, const char* dump);
}
