#pragma once
// The squirrel's animation, made in code from sines and a few held poses, on the parts its model
// names: "Body", "Head", "Ear L", "Ear R", "Tail 1".."Tail 4" (base to tip), "Leg FL", "Leg FR",
// "Leg BL", "Leg BR". Every track is relative to the part's rest pose, so the clips fit the model as
// it was built. "Body" is only turned and scaled, never moved: the climbing code places it.

#include "platform/anim/animation_graph.h"
#include "woodland/engine.h"

#include <vector>

namespace woodland {

// "idle", "walk", "run", "runleft", "runright", "left", "right", "up", "down", "stand", "eat", "die",
// "attack".
std::vector<Clip> squirrel_clips();

// One state per clip, each entered when its boolean turns true (a dead squirrel stays dead; an
// attack, a meal, crouching and rearing come before moving, moving before standing and idling) and
// left for "idle" when its boolean turns false and nothing else is asked for.
AnimationGraph squirrel_animation_graph();

// A dead squirrel's body: keels over from the pose it was copied in, and stays so.
AnimationGraph squirrel_dead_graph();

// The partner squirrel: "run", "down" (a bite) and "eat" over a rearing, watchful stand.
AnimationGraph partner_animation_graph();

}  // namespace woodland
