/*
 * Forwards to the AudioSource registration, so callers need not include its header.
 */
#include "platform/audio/audio_components.h"

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"

namespace ho {

void register_audio_components(Registry& registry) { register_audio_source(registry); }

}  // namespace ho
