#pragma once
// Writes interleaved float samples to a 16-bit PCM WAV file as they come, and fills in the
// header's sizes when closed. The same samples always give the same bytes.

#include <cstdint>
#include <fstream>
#include <string>

namespace ho {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False, after an error line, when the file cannot be made.
    bool open(const std::string& path, int sample_rate, int channels);
    void write(const float* samples, int frames);
    // Finishes the header; false, after an error line, when the file is not wholly written.
    bool close();
    bool is_open() const { return out_.is_open(); }
    std::uint64_t frames_written() const { return frames_; }

private:
    void write_header();

    std::ofstream out_;
    std::string path_;
    int rate_ = 0;
    int channels_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace ho
