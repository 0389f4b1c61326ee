/*
 * Checks raw samples before they become an immutable clip, and keeps clips in a map by name.
 * Lookups try the map first, then let an installed maker produce one of the names it was
 * registered with and store the result. Since that store can happen inside a const lookup,
 * concurrent calls on one library need outside synchronization.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>

#include "platform/core/log.h"

#include <cmath>

namespace ho {

// frames_ is declared before samples_, so the size is read before the vector is moved. The
// division relies on create having limited channels to 1 or 2.
AudioClip::AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels),
      sample_rate_(sample_rate),
      frames_(static_cast<int>(samples.size() / channels)),
      samples_(std::move(samples)) {}

ClipPtr AudioClip::create(std::string name, int channels, int sample_rate, std::vector<float> samples) {
    if (channels != 1 && channels != 2) {
        log_error("audio clip '{}': {} channels; a clip is mono or stereo", name, channels);
        return nullptr;
    }
    if (sample_rate <= 0) {
        log_error("audio clip '{}': a sample rate of {} Hz", name, sample_rate);
        return nullptr;
    }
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
    // Copied first: the other overload takes the clip by move, and the name lives inside it.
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
    // The list is checked first, so the maker is never called for a name outside it.
    if (!maker_ || std::find(makeable_.begin(), makeable_.end(), name) == makeable_.end()) return nullptr;
    ClipPtr made = maker_(name);
    if (made) clips_.emplace(std::string(name), made);
    return made;
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out = makeable_;
    for (const auto& [name, clip] : clips_)
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ho
