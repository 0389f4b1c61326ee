#pragma once
// Scene-file names of the cut-scene components: "TimelineDirector" (its fields and the operations
// Play, Stop, Pause, Resume and Skip, for buttons and the script) and "Caption".

#include "platform/core/registry.h"

namespace ho {

void register_timeline_components(Registry& registry);

}  // namespace ho
