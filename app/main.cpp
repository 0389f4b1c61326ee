/*
 * Hands the arguments to run_main and returns its result as the exit code.
 */
#include "app/runner.h"
#include "platform/device/process_memory.h"

int main(int argc, char** argv) {
    ho::return_large_blocks_to_the_system();
    return game::run_main(argc, argv);
}
