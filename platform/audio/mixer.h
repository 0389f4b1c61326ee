#pragma once
// The mixer: every playing voice summed into the output, and the one owner of the audio device.
//
// Two threads meet here. The main thread starts, stops and turns voices up and down; the mix runs
// on whatever drives the clock:
//   device      SDL's audio thread, through the device callback;
//   game frames no device could be opened (or none was asked for): each frame mixes its own length
//               of time into nothing, so one-shots still end and `is_playing` stays truthful;
//   by hand     only mix_into, for tests and tools.
// The main thread never touches the voices being mixed. It queues commands under a lock held for a
// push, and the mix takes the whole queue with one swap; the mix reports the voices that ended the
// same way. Clips are kept alive by the main thread until their voice is reported ended, so the
// audio thread only reads clip memory and never allocates or frees.
//
// Every voice plays on a channel (music or effects), each with its own volume, so a player can turn
// the music down and keep the effects. A voice also has a pan, -1 left to 1 right; the listener's
// place lets the game turn a sound's position into a volume and a pan (see spatial.h).

#include "platform/audio/audio_clip.h"
#include "platform/audio/spatial.h"
#include "platform/core/world.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ho {

using VoiceId = std::uint64_t;  // 0 is no voice

enum class MixerClock { game_frames, device, by_hand };

enum class AudioChannel { music, effects };
inline constexpr int audio_channel_count = 2;
const char* to_string(AudioChannel channel);
// "music" or "effects"; nothing for any other name.
std::optional<AudioChannel> audio_channel_from(std::string_view name);

// How a voice starts: its volume (0..1), pan, channel and whether it loops.
struct VoiceStart {
    float volume = 1.0f;
    float pan = 0.0f;
    AudioChannel channel = AudioChannel::effects;
    bool loop = false;
};

// A playing voice as the main thread sees it, for the dump and the tests.
struct VoiceInfo {
    VoiceId id = 0;
    std::string clip;
    float volume = 0.0f;
    float pan = 0.0f;
    AudioChannel channel = AudioChannel::effects;
    bool loop = false;
};

class Mixer : public Subsystem {
public:
    static constexpr int channels = 2;  // the mix is always interleaved stereo
    static constexpr int preferred_rate = 48000;
    static constexpr int max_voices = 64;
    // Volume changes and stops glide over this long instead of stepping, which would click.
    static constexpr double glide_seconds = 0.005;

    explicit Mixer(World& world);
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- the device ----
    // Windowed: the system's own driver, then the dummy driver (which plays into nothing at the real
    // rate, so the game's audio timing matches a machine with a sound card). Headless: the dummy
    // driver only. When nothing opens, one info line says so and the game runs silent.
    bool open_device(bool headless);
    // Tries the drivers in order ("" is SDL's own choice) and returns whether one opened.
    bool open_device(const std::vector<std::string>& drivers);
    // Back to the game-frames clock; voices carry on from where they were.
    void close_device();
    bool has_device() const { return device_ != 0; }
    // The driver in use, empty without a device.
    const std::string& driver() const { return driver_; }
    MixerClock clock() const { return clock_; }
    // The output rate: the device's, or 48 kHz without one.
    int sample_rate() const { return rate_; }
    // Device callbacks so far (any thread may read it).
    long long callback_count() const { return callbacks_.load(std::memory_order_relaxed); }

    // The app left (true) or returned to (false) the foreground: the device pauses, nothing advances.
    void set_in_background(bool background);
    bool in_background() const { return in_background_; }

    // ---- clips ----
    // Starts with the synthesized clips; add more under any name.
    ClipLibrary& clips() { return clips_; }
    const ClipLibrary& clips() const { return clips_; }

    // ---- voices (main thread) ----
    // Returns 0, with a warning, when a null clip is given or all voices are busy.
    VoiceId play(ClipPtr clip, float volume, bool loop);
    VoiceId play(ClipPtr clip, const VoiceStart& start);
    // Starts every clip in the same mixed frame, so loops of different lengths stay locked together.
    std::vector<VoiceId> play_together(const std::vector<std::pair<ClipPtr, VoiceStart>>& voices);
    void stop(VoiceId voice);
    void set_volume(VoiceId voice, float volume);
    void set_volume_and_pan(VoiceId voice, float volume, float pan);
    // False once stopped or ended (an end is seen when the mix has reported it).
    bool is_playing(VoiceId voice);
    int playing_count();
    // Scales the whole mix (a sound setting); 0..1.
    void set_master_volume(float volume);
    float master_volume() const { return master_volume_; }
    // Scales every voice on one channel; 0..1, 1 at start.
    void set_channel_volume(AudioChannel channel, float volume);
    float channel_volume(AudioChannel channel) const { return channel_volumes_[static_cast<int>(channel)]; }

    // The voices playing now, oldest first, reckoned in game time (a one-shot for its length from
    // the frame it started), so the list is the same in every run whatever the device's timing.
    std::vector<VoiceInfo> voices();
    // How many times each clip has started since the mixer was made, by clip name.
    const std::map<std::string, int, std::less<>>& heard() const { return heard_; }

    // ---- the listener ----
    // Where the sounds are heard from (the camera, usually); main thread only.
    void set_listener(const Listener& listener) { listener_ = listener; }
    const Listener& listener() const { return listener_; }

    // ---- mixing ----
    // Only mix_into advances the voices from now on; closes the device.
    void use_clock_by_hand();
    // Mixes `frames` frames of interleaved stereo at sample_rate() into `out` (replacing what was
    // there), advancing every voice. Safe beside a running device, which waits meanwhile.
    void mix_into(float* out, int frames);
    // On the game-frames clock, every frame's mixed samples (interleaved stereo) are handed here
    // as they are made, in game time; how --audio-out writes a run's sound. Empty: nothing is handed.
    using Output = std::function<void(const float* samples, int frames)>;
    void set_output(Output output) { output_ = std::move(output); }

    void end_frame() override;
    void before_quit() override { close_device(); }

private:
    enum class CommandKind { play, stop, volume, master, channel };
    struct Command {
        CommandKind kind;
        VoiceId id = 0;
        const AudioClip* clip = nullptr;
        float volume = 1.0f;
        float pan = 0.0f;
        int channel = 0;
        bool loop = false;
        bool keep_pan = false;  // a volume change that leaves the pan alone
    };
    struct Voice {
        VoiceId id = 0;  // 0: the slot is free
        const AudioClip* clip = nullptr;
        double position = 0.0;  // in the clip's frames
        float gain[2] = {0.0f, 0.0f};    // left and right, applied now
        float target[2] = {0.0f, 0.0f};  // where each side glides to
        float volume = 0.0f;             // the targets before the pan
        float pan = 0.0f;
        int channel = 0;
        bool loop = false;
        bool stopping = false;  // ends once the gain reaches 0
    };
    struct Live {
        ClipPtr clip;  // keeps the clip's memory valid while the mix may read it
        bool stopping = false;
        VoiceStart start;  // volume and pan as last set
        double game_seconds_left = 0.0;  // a one-shot's length still to play, in game time
    };

    VoiceId start_voice(ClipPtr clip, const VoiceStart& start, std::vector<Command>& out);
    void push_all(const std::vector<Command>& commands);

    static void device_callback(void* self, unsigned char* stream, int bytes);
    // The mix proper: runs on whatever drives the clock, never on two threads at once.
    void render(float* out, int frames);
    void take_commands();
    void apply(const Command& command);
    void mix_voice(Voice& voice, float* out, int frames);
    static bool still(const Voice& voice);
    static bool skip_still_voice(Voice& voice, int length, int frames);
    // One frame of `voice` added into `out` at frame `f`.
    void add_frame(const Voice& voice, const float* samples, int length, int clip_channels, float channel_from,
                   float channel_to, float* out, int f) const;
    void report_ended();

    void push(const Command& command);
    // Takes in the voices the mix reported ended.
    void collect_ended();

    World* world_;
    ClipLibrary clips_;

    // ---- main thread ----
    std::unordered_map<VoiceId, Live> live_;
    VoiceId next_id_ = 1;
    std::vector<VoiceId> ended_taken_;
    std::vector<float> scratch_;
    double frames_owed_ = 0.0;
    MixerClock clock_ = MixerClock::game_frames;
    std::uint32_t device_ = 0;
    std::string driver_;
    bool in_background_ = false;
    bool sdl_audio_started_ = false;
    float master_volume_ = 1.0f;
    std::array<float, audio_channel_count> channel_volumes_{1.0f, 1.0f};
    bool warned_full_ = false;
    std::map<std::string, int, std::less<>> heard_;
    Listener listener_;
    Output output_;

    // ---- shared, under mutex_ ----
    std::mutex mutex_;
    std::vector<Command> queued_;
    std::vector<VoiceId> ended_;

    // ---- the mix's own: fixed when no mix runs, else touched only by the mix ----
    int rate_ = preferred_rate;
    std::array<Voice, max_voices> voices_{};
    std::vector<Command> taken_;
    std::array<VoiceId, max_voices> finished_{};
    int finished_count_ = 0;
    float master_gain_ = 1.0f;
    float master_target_ = 1.0f;
    std::array<float, audio_channel_count> channel_gain_{1.0f, 1.0f};
    std::array<float, audio_channel_count> channel_target_{1.0f, 1.0f};
    float glide_per_frame_ = 1.0f;

    std::atomic<long long> callbacks_{0};
};

}  // namespace ho
