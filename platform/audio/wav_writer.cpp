/*
 * Turns float samples into 16-bit little-endian PCM behind a 44-byte header that is written twice.
 * The first pass, in open(), holds zero sizes and reserves the space; write() then appends data
 * and counts frames, and close() goes back to the start to rewrite the header from that count.
 * Until close() or the destructor runs, the file on disk therefore claims to be empty.
 */
#include "platform/audio/wav_writer.h"

#include "platform/core/log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ho {
namespace {

void put_u32(std::ofstream& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
                           static_cast<char>(v >> 24 & 0xFF)};
    out.write(bytes, 4);
}

void put_u16(std::ofstream& out, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
    out.write(bytes, 2);
}

// A WAV's sizes are 32-bit: past this the header can no longer say how long the file is.
constexpr std::uint64_t largest_data = std::numeric_limits<std::uint32_t>::max() - 64;

}  // namespace

// Finishes any file still open first. On failure the path, format and frame count keep their
// earlier values.
bool WavWriter::open(const std::string& path, int sample_rate, int channels) {
    close();
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        log_error("audio out '{}': the file cannot be written", path);
        return false;
    }
    path_ = path;
    rate_ = sample_rate;
    channels_ = channels;
    frames_ = 0;
    write_header();
    return true;
}

void WavWriter::write_header() {
    // Widened to 64 bits before multiplying, so a long recording meets the clamp rather than
    // wrapping. For 480 stereo frames this is 1920, and the RIFF size 1956.
    const std::uint64_t data = frames_ * static_cast<std::uint64_t>(channels_) * 2;
    const auto data32 = static_cast<std::uint32_t>(std::min(data, largest_data));
    out_.write("RIFF", 4);
    put_u32(out_, 36 + data32);
    out_.write("WAVEfmt ", 8);
    put_u32(out_, 16);
    put_u16(out_, 1);
    put_u16(out_, static_cast<std::uint16_t>(channels_));
    put_u32(out_, static_cast<std::uint32_t>(rate_));
    put_u32(out_, static_cast<std::uint32_t>(rate_ * channels_ * 2));
    put_u16(out_, static_cast<std::uint16_t>(channels_ * 2));
    put_u16(out_, 16);
    out_.write("data", 4);
    put_u32(out_, data32);
}

void WavWriter::write(const float* samples, int frames) {
    if (!out_.is_open() || !samples || frames <= 0) return;
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
    std::vector<char> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // clamp() passes NaN through and lround() has no defined result for it, so non-finite
        // samples become silence.
        const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        const auto v = static_cast<std::int16_t>(std::lround(s * 32767.0f));
        const auto u = static_cast<std::uint16_t>(v);
        bytes[2 * i] = static_cast<char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    frames_ += static_cast<std::uint64_t>(frames);
}

bool WavWriter::close() {
    if (!out_.is_open()) return true;
    out_.seekp(0);
    write_header();
    out_.close();
    // Tested after closing because the last flush can fail too; a failure in an earlier write also
    // still shows here.
    if (out_) return true;
    log_error("audio out '{}': the file could not be written in full", path_);
    return false;
}

}  // namespace ho
