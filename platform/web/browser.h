#pragma once
// The page's side of platform/web/browser.js. Browser build only.

// (core/kept_files.cpp and device/device.cpp declare their own, as lower layers than this one.)
extern "C" {
void ho_page_first_frame();
void ho_page_run_ended(int exit_code, const char* dump);
}
