/*
 * Hands the game's page notices to the C functions of browser.h in Emscripten builds.
 */
#ifdef __EMSCRIPTEN__

#include "platform/web/page.h"

#include "platform/web/browser.h"

namespace ho::web {

void first_frame_shown() { ho_page_first_frame(); }

void show_run_result(int exit_code, const std::optional<std::string>& dump) {
    // Null means no dump; an empty dump still passes a pointer.
    ho_page_run_ended(exit_code, dump ? dump->c_str() : nullptr);
}

}  // namespace ho::web

#endif
