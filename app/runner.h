#pragma once
// Runs the game: sets up the world and its services from the command line, plays the frames
// (windowed or headless, with a script), and reports at exit.

#include "app/command_line.h"
#include "app/store_place.h"

namespace ho {
class World;
}

namespace game {

// Returns the process exit code: 0 after a normal run, 1 when the game cannot start, 2 for bad input
// on the command line or in the script.
int run(const RunOptions& options);
int run_main(int argc, const char* const* argv);

// The world as the runner prepares it (services, content, stored values); for tests that drive
// frames themselves. Returns an exit code other than 0 when the options cannot be met. Give
// `prefs_file`: without it a developer's run gets a temporary store nobody removes.
int prepare_world(ho::World& world, const RunOptions& options);
int prepare_world(ho::World& world, const RunOptions& options, const StorePlace& place);

}  // namespace game
