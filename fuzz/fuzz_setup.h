#pragma once
// What every fuzz target that reads game content needs once per process: the classes the game
// registers, and a log that keeps quiet (a refused input logs, and millions of them are tried).

#include "app/game_components.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace fuzz {

inline void set_up_game_once() {
    static const bool ready = [] {
        ho::Log::set_echo(false);
        game::register_game_components(ho::Registry::global());
        return true;
    }();
    (void)ready;
}

}  // namespace fuzz
