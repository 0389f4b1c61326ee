#pragma once
// Sound files read into clips: WAV (16- or 24-bit integer or 32-bit float PCM) and Ogg Vorbis, mono
// or stereo, at any rate. A file that cannot be read is one error line naming it and what is wrong,
// and no clip.

#include "platform/audio/audio_clip.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ho {

ClipPtr load_sound_file(const std::filesystem::path& file, std::string clip_name);
// The same from bytes in memory; `where` names them in the error line.
ClipPtr decode_wav(const std::vector<unsigned char>& bytes, std::string clip_name, const std::string& where);
ClipPtr decode_ogg(const std::vector<unsigned char>& bytes, std::string clip_name, const std::string& where);

// The file extensions looked for, in order of preference.
inline constexpr const char* sound_file_extensions[] = {".ogg", ".wav"};

}  // namespace ho
