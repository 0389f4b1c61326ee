#pragma once
// The game's sounds, made by code at start: there are no recordings. Every clip comes out the same
// on every run and machine (fixed seeds, our own noise generator), so tests and headless dumps see
// the same audio each time.
//
//   click     a UI button press                    typing    the tick of one letter appearing
//   bite      a short crunch                       eating    nibbling, loops seamlessly
//   drinking  lapping and glugs, loops seamlessly  music     a warm 8-bar loop of chords and a tune

#include "platform/audio/audio_clip.h"

#include <array>
#include <string_view>
#include <vector>

namespace ho {

inline constexpr std::array<std::string_view, 6> synthesized_clip_names = {"click",  "typing",   "bite",
                                                                           "eating", "drinking", "music"};

inline constexpr int synthesis_rate = 48000;

// One clip by name at `sample_rate`; null (no log line) for a name not in the list above.
ClipPtr synthesize_clip(std::string_view name, int sample_rate = synthesis_rate);

// Every clip above at 48 kHz, made once per process on first use and shared by every mixer.
const std::vector<ClipPtr>& synthesized_clips();
// One synthesized clip, made on its first use and shared by every later one (null for other names).
ClipPtr synthesized_clip(std::string_view name);
// Starts making the synthesized clips on a thread of their own, so that a scene's first Play (the
// music takes a tenth of a second to make) finds them made instead of holding up the load. Calls
// after the first do nothing.
void synthesize_clips_ahead();

}  // namespace ho
