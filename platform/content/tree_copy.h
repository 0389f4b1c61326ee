#pragma once
// Copying a template into a scene that is still being built. World::instantiate copies into a loaded
// scene and runs the copy's lifecycle at once; a scene file's copies must wait, like every other
// object of their scene, until the world installs it.

#include "platform/core/object.h"

namespace ho {

// Gives `target` what `prototype` holds: tag, layer, local transform, a clone of each component and
// a copy of the tree below it, with the copy's references into the prototype's tree re-pointed at
// the copy. `target` keeps its name and must have no components yet, because a component reference
// finds its copy by its place among its object's components.
//
// The target's own active flag is left to the caller, who may override the prototype's: an object
// of a scene not yet installed must not be turned off and on again, or it counts as already active
// when installed and never wakes. Copied children take the prototype children's flags.
void copy_prototype_into(const Object& prototype, Object& target);

}  // namespace ho
