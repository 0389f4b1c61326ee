/*
 * Gives the engine's graph library each animal's graph under its lookup name; the creature
 * factories are moved out of a list built afresh on every call.
 */
#include "woodland/animation_graphs.h"

#include "woodland/creature_animation.h"
#include "woodland/squirrel_animation.h"

namespace woodland {

void register_animation_graphs() {
    register_animation_graph("squirrel", squirrel_animation_graph);
    register_animation_graph("partner", partner_animation_graph);
    register_animation_graph("squirrel_dead", squirrel_dead_graph);
    for (auto& [name, factory] : creature_graphs()) register_animation_graph(name, std::move(factory));
}

}  // namespace woodland
