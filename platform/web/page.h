#pragma once
// The page the browser build runs in (web/index.html): what the game tells it. Browser only.

#include <optional>
#include <string>

namespace ho::web {

// The run is over: the page shows the dump, when there is one, in its <pre id="dump"> and retitles
// itself "done", so a browser driven from outside knows when to read it.
// The first frame has been drawn: the page notes the time, from navigation, for the figures.
void first_frame_shown();

void show_run_result(int exit_code, const std::optional<std::string>& dump);

}  // namespace ho::web
