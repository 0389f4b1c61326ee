/*
 * Decodes WAV and Ogg Vorbis data into interleaved float samples and hands them, with channel
 * count and rate, to AudioClip::create. load_sound_file reads the whole file into memory and picks
 * a decoder by extension; both decoders then work on that byte vector alone. The WAV path walks
 * the chunks itself and needs the format before the samples, while the Ogg path lets vorbisfile
 * pull bytes through three callbacks that share one position in a MemoryReader.
 */
#include "platform/audio/sound_file.h"

#include "platform/core/log.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace ho {
namespace {

// Whole files are small (a few seconds of sound); anything past this is not one of ours.
constexpr std::uintmax_t largest_file = 64u << 20;

// Joins the bytes by hand, lowest first, so neither the machine's byte order nor the alignment of
// p matters.
std::uint32_t read_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t read_u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

struct WavFormat {
    int encoding = 0;  // 1 integer PCM, 3 float
    int channels = 0;
    int rate = 0;
    int bits = 0;
};

// Any depth other than 16 is taken as 24, so unsupported() must have accepted the format first.
float integer_sample(const unsigned char* p, int bits) {
    if (bits == 16) return static_cast<float>(static_cast<std::int16_t>(read_u16(p))) / 32768.0f;
    // The three bytes fill the top of the word, so the sign lands in bit 31; dividing by 256
    // brings the value back to 24-bit range. Bytes 00 00 80 give -2147483648, then -8388608, then
    // -1.0.
    std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                                               static_cast<std::uint32_t>(p[2]) << 24);
    return static_cast<float>(v / 256) / 8388608.0f;
}

std::vector<float> wav_samples(const WavFormat& format, const unsigned char* data, std::size_t bytes) {
    const std::size_t width = static_cast<std::size_t>(format.bits / 8);
    // Rounds down to whole frames, so a trailing partial one is dropped: 10 bytes of 16-bit stereo
    // are 5 samples, cut to 4. A width or channel count of zero would divide by zero here, so the
    // format has to be checked before this is called.
    const std::size_t count = bytes / width / static_cast<std::size_t>(format.channels) * static_cast<std::size_t>(format.channels);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * width;
        if (format.encoding == 3) {
            std::uint32_t bits = read_u32(p);
            std::memcpy(&samples[i], &bits, sizeof(float));
        } else {
            samples[i] = integer_sample(p, format.bits);
        }
    }
    return samples;
}

// Returns null when the format can be read, otherwise the reason for the error line. Header rates
// of 2^31 and up turn negative when cast to int, so the rate test refuses them too.
const char* unsupported(const WavFormat& f) {
    if (f.channels != 1 && f.channels != 2) return "only mono and stereo files are read";
    if (f.rate <= 0 || f.rate > 384000) return "its sample rate is out of range";
    if (f.encoding == 1 && (f.bits == 16 || f.bits == 24)) return nullptr;
    if (f.encoding == 3 && f.bits == 32) return nullptr;
    return "only 16- and 24-bit integer and 32-bit float samples are read";
}

std::size_t ogg_read(void* out, std::size_t size, std::size_t count, void* source);
int ogg_seek(void* source, ogg_int64_t offset, int whence);
long ogg_tell(void* source);

// The bytes are borrowed and must outlive the OggVorbis_File reading them; `at` stays between 0
// and their size.
struct MemoryReader {
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

std::size_t ogg_read(void* out, std::size_t size, std::size_t count, void* source) {
    auto* reader = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    const std::size_t left = reader->bytes->size() - reader->at;
    const std::size_t items = std::min(count, left / size);
    std::memcpy(out, reader->bytes->data() + reader->at, items * size);
    reader->at += items * size;
    return items;
}

int ogg_seek(void* source, ogg_int64_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(source);
    const auto size = static_cast<ogg_int64_t>(reader->bytes->size());
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(reader->at) : size;
    ogg_int64_t to = base + offset;
    // Refusing a target outside the data, without moving, keeps the subtraction in ogg_read from
    // wrapping. The end itself is allowed, as vorbisfile seeks there to learn the length.
    if (to < 0 || to > size) return -1;
    reader->at = static_cast<std::size_t>(to);
    return 0;
}

long ogg_tell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->at); }

}  // namespace

ClipPtr decode_wav(const std::vector<unsigned char>& bytes, std::string clip_name, const std::string& where) {
    auto fail = [&](const char* why) -> ClipPtr {
        log_error("sound file '{}': {}", where, why);
        return nullptr;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    WavFormat format;
    bool have_format = false;
    std::size_t at = 12;
    // Room for the 8-byte chunk header also means body is at most the file size, so the
    // subtraction below cannot wrap.
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const std::size_t size = read_u32(chunk + 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body) return fail("a chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail("its format chunk is too short");
            const unsigned char* f = bytes.data() + body;
            format.encoding = read_u16(f);
            // The extensible form keeps the real encoding in the first two bytes of its sub-format.
            if (format.encoding == 0xFFFE && size >= 26) format.encoding = read_u16(f + 24);
            format.channels = read_u16(f + 2);
            format.rate = static_cast<int>(read_u32(f + 4));
            format.bits = read_u16(f + 14);
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return fail("its samples come before their format");
            if (const char* why = unsupported(format)) return fail(why);
            std::vector<float> samples = wav_samples(format, bytes.data() + body, size);
            if (samples.empty()) return fail("it holds no samples");
            ClipPtr clip = AudioClip::create(std::move(clip_name), format.channels, format.rate, std::move(samples));
            if (!clip) return fail("its samples are not usable");
            return clip;
        }
        at = body + size + (size & 1);  // chunks are padded to an even length
    }
    return fail("it has no samples");
}

ClipPtr decode_ogg(const std::vector<unsigned char>& bytes, std::string clip_name, const std::string& where) {
    MemoryReader reader{&bytes};
    OggVorbis_File file;
    ov_callbacks callbacks{&ogg_read, &ogg_seek, nullptr, &ogg_tell};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
        log_error("sound file '{}': not an Ogg Vorbis file", where);
        return nullptr;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const int channels = info ? info->channels : 0;
    const int rate = info ? static_cast<int>(info->rate) : 0;
    std::vector<float> samples;
    // An unusable channel count skips the decoding loop but gets its own message, which is why
    // that check comes before the one for damage.
    bool damaged = channels != 1 && channels != 2;
    while (!damaged) {
        float** planes = nullptr;
        int section = 0;
        long frames = ov_read_float(&file, &planes, 4096, &section);
        // Zero means the end; a negative count is an error or a gap in the data and leaves `now`
        // null, which marks the file damaged.
        if (frames == 0) break;
        const vorbis_info* now = frames > 0 ? ov_info(&file, section) : nullptr;
        // A chained stream may change its channel count from one section to the next, which would
        // break the interleaving.
        if (!now || now->channels != channels) {
            damaged = true;
            break;
        }
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) samples.push_back(planes[c][f]);
    }
    // info belongs to `file`, so channels and rate were copied out before this.
    ov_clear(&file);
    if (channels != 1 && channels != 2) {
        log_error("sound file '{}': only mono and stereo files are read", where);
        return nullptr;
    }
    if (damaged || samples.empty()) {
        log_error("sound file '{}': {}", where, damaged ? "its audio is damaged" : "it holds no samples");
        return nullptr;
    }
    ClipPtr clip = AudioClip::create(std::move(clip_name), channels, rate, std::move(samples));
    if (!clip) log_error("sound file '{}': its samples are not usable", where);
    return clip;
}

ClipPtr load_sound_file(const std::filesystem::path& file, std::string clip_name) {
    const std::string where = file.string();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > largest_file) {
        log_error("sound file '{}': {}", where, error ? "cannot be read" : "is too large to be a sound of ours");
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        log_error("sound file '{}': cannot be read", where);
        return nullptr;
    }
    // Only the exact extension .ogg goes to the Ogg decoder; everything else is tried as WAV and
    // refused there if its header does not match.
    if (file.extension() == ".ogg") return decode_ogg(bytes, std::move(clip_name), where);
    return decode_wav(bytes, std::move(clip_name), where);
}

}  // namespace ho
