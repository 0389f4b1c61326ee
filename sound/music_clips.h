#pragma once
// The music, by moment: a theme for the menu, a calm theme for play and a tenser layer over it for
// a chase. A theme is two loops of different lengths played together from the same frame: the
// chords and bass ("_bed"), and a tune over them ("_tune") some bars longer, so the two come back
// into step only after more than a minute. The tense layer follows the play theme's chords bar for
// bar and loops with its bed.

#include "platform/audio/audio_clip.h"

#include <string>
#include <string_view>
#include <vector>

namespace game {

inline constexpr const char* menu_bed = "music_menu_bed";
inline constexpr const char* menu_tune = "music_menu_tune";
inline constexpr const char* play_bed = "music_play_bed";
inline constexpr const char* play_tune = "music_play_tune";
inline constexpr const char* play_tense = "music_play_tense";

const std::vector<std::string>& music_clip_names();
ho::ClipPtr make_music_clip(std::string_view name);

// How long the theme of `bed` plays before its bed and tune line up again, in seconds.
double theme_repeat_seconds(std::string_view bed);

}  // namespace game
