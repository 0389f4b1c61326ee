#pragma once
// A piece of sound in memory: float PCM, mono or stereo, at its own sample rate (the mixer steps
// through it at whatever rate the device runs). Clips never change once made, so the main thread
// and the audio thread can read the same one; they are shared by pointer.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

class AudioClip;
using ClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
public:
    // Samples are interleaved (left, right, left, ... for stereo). Returns null, after an error
    // line, for a channel count other than 1 or 2, a rate that is not positive, a sample count
    // that is not a whole number of frames, or a sample that is NaN or infinite.
    static ClipPtr create(std::string name, int channels, int sample_rate, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sample_rate() const { return sample_rate_; }
    int frames() const { return frames_; }
    double seconds() const { return static_cast<double>(frames_) / sample_rate_; }
    const std::vector<float>& samples() const { return samples_; }
    // `channel` 1 of a mono clip reads channel 0, so a mono clip plays on both sides.
    float sample(int frame, int channel) const { return samples_[frame * channels_ + (channel % channels_)]; }
    // The largest magnitude of any sample.
    float peak() const;

private:
    AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples);

    std::string name_;
    int channels_;
    int sample_rate_;
    int frames_;
    std::vector<float> samples_;
};

// Clips by name: how a scene file's "clip" and PlayOneShot("bite") find their sound.
class ClipLibrary {
public:
    // A second clip under the same name replaces the first; voices already playing keep the old one.
    void add(ClipPtr clip);
    void add(std::string name, ClipPtr clip);
    // Null when no clip has the name and the maker makes none. A clip not added by hand is looked
    // for first as a sound file in the folder (NAME.ogg, then NAME.wav), then made by the maker; a
    // file that cannot be read is one error line, and the maker's clip plays instead.
    ClipPtr find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;

    // Makes a missing clip on first use and keeps it; synthesizing every sound up front would cost
    // a start-up that most scenes never hear.
    using Maker = std::function<ClipPtr(std::string_view)>;
    void set_maker(Maker maker, std::vector<std::string> names) {
        maker_ = std::move(maker);
        makeable_ = std::move(names);
    }

    // Where sound files replace made clips; empty (the default) looks for none.
    void set_folder(std::filesystem::path folder) { folder_ = std::move(folder); }
    const std::filesystem::path& folder() const { return folder_; }

private:
    ClipPtr from_file(std::string_view name) const;

    mutable std::map<std::string, ClipPtr, std::less<>> clips_;
    std::filesystem::path folder_;
    Maker maker_;
    std::vector<std::string> makeable_;
};

}  // namespace ho
