#pragma once
// The squirrel's, the partner's and the other animals' graphs, by the names their scenes give
// their animators.

namespace woodland {

// Registers "squirrel", "partner", "squirrel_dead" and every creature's graph with the engine's graph
// library. Safe to call more than once.
void register_animation_graphs();

}  // namespace woodland
