/*
 * Validates raw samples into immutable clips and finds clips by name for playback. A lookup goes
 * from the stored clips to a sound file in the folder and then to the maker, and what it obtains
 * is stored, so later lookups return the same clip. The store is changed even by the const lookup
 * and has no lock of its own.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>

#include "platform/audio/sound_file.h"
#include "platform/core/log.h"

#include <cctype>
#include <cmath>

namespace ho {

// The frame count is read from samples before they are moved, which holds because frames_ is
// declared ahead of samples_.
AudioClip::AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels),
      sample_rate_(sample_rate),
      frames_(static_cast<int>(samples.size() / channels)),
      samples_(std::move(samples)) {}

ClipPtr AudioClip::create(std::string name, int channels, int sample_rate, std::vector<float> samples) {
    // Checked first because the remainder below and the constructor's division both need a
    // non-zero channel count.
    if (channels != 1 && channels != 2) {
        log_error("audio clip '{}': {} channels; a clip is mono or stereo", name, channels);
        return nullptr;
    }
    if (sample_rate <= 0) {
        log_error("audio clip '{}': a sample rate of {} Hz", name, sample_rate);
        return nullptr;
    }
    // Only stereo can fail here: 5 samples leave a remainder of 1, while any count divides by one
    // channel.
    if (samples.size() % channels != 0) {
        log_error("audio clip '{}': {} samples do not make whole stereo frames", name, samples.size());
        return nullptr;
    }
    for (float s : samples) {
        if (!std::isfinite(s)) {
            log_error("audio clip '{}': a sample is not a finite number", name);
            return nullptr;
        }
    }
    // The constructor is private so every clip passes the checks above.
    return ClipPtr(new AudioClip(std::move(name), channels, sample_rate, std::move(samples)));
}

float AudioClip::peak() const {
    float peak = 0.0f;
    for (float s : samples_) peak = std::fmax(peak, std::fabs(s));
    return peak;
}

void ClipLibrary::add(ClipPtr clip) {
    if (!clip) return;
    // The name is copied out before the pointer is moved, since the two arguments may be evaluated
    // in either order.
    std::string name = clip->name();
    add(std::move(name), std::move(clip));
}

void ClipLibrary::add(std::string name, ClipPtr clip) {
    if (!clip) return;
    clips_[std::move(name)] = std::move(clip);
}

ClipPtr ClipLibrary::find(std::string_view name) const {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    if (ClipPtr file = from_file(name)) {
        clips_.emplace(std::string(name), file);
        return file;
    }
    // The maker is asked only for names it was registered with. A null result is not stored, so
    // the next lookup tries again.
    if (!maker_ || std::find(makeable_.begin(), makeable_.end(), name) == makeable_.end()) return nullptr;
    ClipPtr made = maker_(name);
    if (made) clips_.emplace(std::string(name), made);
    return made;
}

ClipPtr ClipLibrary::from_file(std::string_view name) const {
    if (folder_.empty() || name.empty()) return nullptr;
    // A name comes from scene files: only plain names become paths, so none reaches outside the
    // folder.
    auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
    // A dot is refused too, so the name is "bite", never "bite.ogg".
    if (!std::all_of(name.begin(), name.end(), plain)) return nullptr;
    for (const char* extension : sound_file_extensions) {
        std::filesystem::path file = folder_ / (std::string(name) + extension);
        std::error_code error;
        // The error code overload reports a failed check as false instead of throwing, so the next
        // extension is tried.
        if (!std::filesystem::is_regular_file(file, error)) continue;
        // A file that cannot be read has said so in one line; the made clip stands in.
        return load_sound_file(file, std::string(name));
    }
    return nullptr;
}

std::vector<std::string> ClipLibrary::names() const {
    // Files in the folder that have not been loaded yet are not listed.
    std::vector<std::string> out = makeable_;
    for (const auto& [name, clip] : clips_)
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ho
