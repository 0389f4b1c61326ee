#include "platform/device/user_data.h"

#include "platform/core/kept_files.h"
#include "platform/core/log.h"

#include <SDL.h>

namespace ho {

std::filesystem::path user_data_folder() {
#ifdef __EMSCRIPTEN__
    // The page's kept folder, which the browser's own store holds between visits.
    return browser_kept_folder;
#endif
    char* folder = SDL_GetPrefPath("HollowOak", "HollowOak");
    if (!folder) {
        log_error("the system names no folder for saved data ({}); saving in the working folder", SDL_GetError());
        return std::filesystem::current_path();
    }
    std::filesystem::path path(folder);
    SDL_free(folder);
    return path;
}

}  // namespace ho
