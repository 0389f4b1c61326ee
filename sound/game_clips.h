#pragma once
// The woodland's own sounds, made by code: the squirrel's steps and actions, the creatures' voices,
// the stings, the ambience and the music. Each comes out the same on every run; a sound file of
// the same name under content/sounds/ replaces it.
//
// Effects are made at 48 kHz. Ambience and music, long and soft, are made at 24 kHz: nothing in
// them reaches past 10 kHz, and half the rate is half the memory.

#include "platform/audio/audio_clip.h"

#include <string>
#include <string_view>
#include <vector>

namespace game {

// Every clip name this folder makes.
const std::vector<std::string>& game_clip_names();

// One clip by name; null for a name not in the list.
ho::ClipPtr make_game_clip(std::string_view name);

// The kinds of creature with voices of their own.
inline constexpr const char* creature_kinds[] = {"snake", "scorpion", "mouse", "cat"};

// The songbirds' calls: the ambience plays one at a time, at random.
inline constexpr int bird_call_count = 4;

}  // namespace game
