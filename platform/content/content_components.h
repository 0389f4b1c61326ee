#pragma once
// Every component class the engine layer offers to scene files, registered in one call.

namespace ho {

class Registry;

void register_content_components(Registry& registry);

}  // namespace ho
