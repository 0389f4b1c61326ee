#include "app/runner.h"
#include "platform/device/process_memory.h"

#ifdef __EMSCRIPTEN__
#include "app/command_line.h"
#include "platform/core/kept_files.h"
#include "platform/core/main_loop.h"
#include "platform/web/page.h"

#include <iostream>

namespace {

// In the page main() returns at once and the run goes on in the browser's frames: first the kept
// files come back from the browser's store, then the game plays, then the page is told the result.
int run_in_page(int argc, char** argv) {
    auto parsed = game::parse_command_line(argc, argv);
    if (auto* exit = std::get_if<game::CommandLineExit>(&parsed)) {
        (exit->code == 0 ? std::cout : std::cerr) << exit->message << std::flush;
        ho::web::show_run_result(exit->code, std::nullopt);
        return exit->code;
    }
    ho::load_kept_files();
    ho::run_main_loop(
        ho::FramePacing::display, [] { return !ho::kept_files_loaded(); },
        [options = std::get<game::RunOptions>(parsed)] {
            game::run_async(options, [](game::RunResult result) {
                if (result.dump) std::cout << *result.dump << std::endl;
                ho::web::show_run_result(result.exit_code, result.dump);
            });
        });
    return 0;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    ho::return_large_blocks_to_the_system();
#ifdef __EMSCRIPTEN__
    return run_in_page(argc, argv);
#else
    return game::run_main(argc, argv);
#endif
}
