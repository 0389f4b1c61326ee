#pragma once
// Every component class of the audio layer, registered in one call.

namespace ho {

class Registry;

void register_audio_components(Registry& registry);

}  // namespace ho
