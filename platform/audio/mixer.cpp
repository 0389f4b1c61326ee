#include "platform/audio/mixer.h"

#include "platform/audio/synth.h"
#include "platform/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ho {
namespace {

constexpr int device_buffer_frames = 1024;  // about 21 ms at 48 kHz: quick enough for a click
constexpr int expected_commands = 256;

float clamp_volume(float volume) {
    if (!(volume > 0.0f)) return 0.0f;  // NaN included
    return volume > 1.0f ? 1.0f : volume;
}

// Below the knee the mix passes untouched; above it, peaks bend smoothly towards full scale and
// never reach past it, however many voices pile up.
float soft_limit(float x) {
    constexpr float knee = 0.75f;
    float size = std::fabs(x);
    if (size <= knee) return x;
    if (std::isnan(x)) return 0.0f;
    size = knee + (1.0f - knee) * std::tanh((size - knee) / (1.0f - knee));
    return std::copysign(size, x);
}

// Moves `value` towards `target` by at most `by`.
float glide(float value, float target, float by) {
    if (value < target) return std::min(value + by, target);
    return std::max(value - by, target);
}

float clamp_pan(float pan) {
    if (!(pan == pan)) return 0.0f;  // NaN
    return std::clamp(pan, -1.0f, 1.0f);
}

// Full on both sides in the middle; a side fades along a quarter cosine as the sound moves away
// from it, so a voice at the centre plays exactly as loud as an unpanned one.
void side_gains(float volume, float pan, float out[2]) {
    constexpr float quarter_turn = 1.5707963f;
    out[0] = volume * (pan > 0.0f ? std::cos(pan * quarter_turn) : 1.0f);
    out[1] = volume * (pan < 0.0f ? std::cos(-pan * quarter_turn) : 1.0f);
}

}  // namespace

const char* to_string(AudioChannel channel) { return channel == AudioChannel::music ? "music" : "effects"; }

std::optional<AudioChannel> audio_channel_from(std::string_view name) {
    if (name == "music") return AudioChannel::music;
    if (name == "effects") return AudioChannel::effects;
    return std::nullopt;
}

Mixer::Mixer(World& world) : world_(&world) {
    clips_.set_maker([](std::string_view name) { return synthesized_clip(name); },
                     {synthesized_clip_names.begin(), synthesized_clip_names.end()});
    // Every list the mix touches has its room before any mix runs; see report_ended for why the
    // ended lists never need more.
    queued_.reserve(expected_commands);
    taken_.reserve(expected_commands);
    ended_.reserve(max_voices);
    ended_taken_.reserve(max_voices);
    scratch_.resize(static_cast<std::size_t>(device_buffer_frames) * channels);
}

Mixer::~Mixer() { close_device(); }

// ---- the device ------------------------------------------------------------------------------

bool Mixer::open_device(bool headless) {
    if (headless) return open_device(std::vector<std::string>{"dummy"});
    return open_device(std::vector<std::string>{"", "dummy"});
}

bool Mixer::open_device(const std::vector<std::string>& drivers) {
    close_device();
    std::string failures;
    auto note_failure = [&](const std::string& name, const char* why) {
        if (!failures.empty()) failures += "; ";
        failures += (name.empty() ? std::string("the system's driver") : "driver '" + name + "'") + ": " + why;
    };

    for (const std::string& name : drivers) {
        // The hint only counts when the audio subsystem starts; SDL's own choice also honours the
        // player's SDL_AUDIODRIVER.
        if (name.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        else SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
        int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (started != 0) {
            note_failure(name, SDL_GetError());
            continue;
        }

        SDL_AudioSpec want{};
        want.freq = preferred_rate;
        want.format = AUDIO_F32SYS;
        want.channels = channels;
        want.samples = device_buffer_frames;
        want.callback = &Mixer::device_callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The device's own rate saves SDL a conversion; the voices step through clips at any rate.
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) {
            note_failure(name, SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            continue;
        }

        // The device stays paused until here, and unpausing takes the device's lock, so the mix
        // sees the rate and the voices as the main thread left them.
        device_ = device;
        sdl_audio_started_ = true;
        const char* current = SDL_GetCurrentAudioDriver();
        driver_ = current ? current : name;
        rate_ = have.freq;
        clock_ = MixerClock::device;
        frames_owed_ = 0.0;
        if (!in_background_) SDL_PauseAudioDevice(device_, 0);
        if (failures.empty())
            log_info("audio: {} driver, {} Hz, {} frames a buffer", driver_, rate_, have.samples);
        else
            log_info("audio: {} driver, {} Hz, {} frames a buffer ({})", driver_, rate_, have.samples, failures);
        return true;
    }

    // Sound is a nicety: the game plays on without it.
    log_info("audio: no output device ({}); the game runs silent", failures.empty() ? "no driver to try" : failures);
    return false;
}

void Mixer::close_device() {
    if (device_ != 0) {
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (sdl_audio_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl_audio_started_ = false;
    }
    driver_.clear();
    if (clock_ == MixerClock::device) clock_ = MixerClock::game_frames;
}

void Mixer::set_in_background(bool background) {
    if (background == in_background_) return;
    in_background_ = background;
    if (device_ != 0) SDL_PauseAudioDevice(device_, background ? 1 : 0);
}

void Mixer::use_clock_by_hand() {
    close_device();
    clock_ = MixerClock::by_hand;
}

void Mixer::device_callback(void* self, unsigned char* stream, int bytes) {
    auto* mixer = static_cast<Mixer*>(self);
    mixer->callbacks_.fetch_add(1, std::memory_order_relaxed);
    mixer->render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * channels));
}

// ---- voices, main thread ---------------------------------------------------------------------

void Mixer::push(const Command& command) {
    std::lock_guard lock(mutex_);
    queued_.push_back(command);
}

void Mixer::collect_ended() {
    {
        std::lock_guard lock(mutex_);
        if (ended_.empty()) return;
        ended_taken_.swap(ended_);
    }
    for (VoiceId id : ended_taken_) live_.erase(id);
    ended_taken_.clear();
    if (live_.size() < max_voices) warned_full_ = false;
}

VoiceId Mixer::play(ClipPtr clip, float volume, bool loop) {
    VoiceStart start;
    start.volume = volume;
    start.loop = loop;
    return play(std::move(clip), start);
}

VoiceId Mixer::play(ClipPtr clip, const VoiceStart& start) {
    std::vector<Command> commands;
    VoiceId id = start_voice(std::move(clip), start, commands);
    push_all(commands);
    return id;
}

std::vector<VoiceId> Mixer::play_together(const std::vector<std::pair<ClipPtr, VoiceStart>>& voices) {
    std::vector<Command> commands;
    std::vector<VoiceId> ids;
    for (const auto& [clip, start] : voices) ids.push_back(start_voice(clip, start, commands));
    push_all(commands);
    return ids;
}

VoiceId Mixer::start_voice(ClipPtr clip, const VoiceStart& start, std::vector<Command>& out) {
    if (!clip) {
        log_warning("audio: asked to play no clip");
        return 0;
    }
    collect_ended();
    // The mix has exactly as many slots, so a voice the main thread lets start always finds one.
    if (live_.size() >= static_cast<std::size_t>(max_voices)) {
        if (!warned_full_) log_warning("audio: all {} voices are busy; '{}' is not played", max_voices, clip->name());
        warned_full_ = true;
        return 0;
    }
    VoiceId id = next_id_++;
    const AudioClip* raw = clip.get();
    ++heard_[clip->name()];
    VoiceStart kept = start;
    kept.volume = clamp_volume(start.volume);
    kept.pan = clamp_pan(start.pan);
    const double length = kept.loop ? std::numeric_limits<double>::infinity() : clip->seconds();
    live_.emplace(id, Live{std::move(clip), false, kept, length});
    out.push_back(Command{CommandKind::play, id, raw, kept.volume, kept.pan, static_cast<int>(kept.channel), kept.loop});
    return id;
}

void Mixer::push_all(const std::vector<Command>& commands) {
    if (commands.empty()) return;
    std::lock_guard lock(mutex_);
    queued_.insert(queued_.end(), commands.begin(), commands.end());
}

void Mixer::stop(VoiceId voice) {
    auto it = live_.find(voice);
    if (it == live_.end() || it->second.stopping) return;
    it->second.stopping = true;
    push(Command{CommandKind::stop, voice});
}

void Mixer::set_volume(VoiceId voice, float volume) {
    auto it = live_.find(voice);
    if (it == live_.end() || it->second.stopping) return;
    it->second.start.volume = clamp_volume(volume);
    Command command{CommandKind::volume, voice, nullptr, it->second.start.volume};
    command.keep_pan = true;
    push(command);
}

void Mixer::set_volume_and_pan(VoiceId voice, float volume, float pan) {
    auto it = live_.find(voice);
    if (it == live_.end() || it->second.stopping) return;
    VoiceStart& kept = it->second.start;
    if (kept.volume == clamp_volume(volume) && kept.pan == clamp_pan(pan)) return;
    kept.volume = clamp_volume(volume);
    kept.pan = clamp_pan(pan);
    push(Command{CommandKind::volume, voice, nullptr, kept.volume, kept.pan});
}

bool Mixer::is_playing(VoiceId voice) {
    if (voice == 0) return false;
    collect_ended();
    auto it = live_.find(voice);
    return it != live_.end() && !it->second.stopping;
}

int Mixer::playing_count() {
    collect_ended();
    return static_cast<int>(std::count_if(live_.begin(), live_.end(), [](const auto& e) { return !e.second.stopping; }));
}

void Mixer::set_master_volume(float volume) {
    master_volume_ = clamp_volume(volume);
    push(Command{CommandKind::master, 0, nullptr, master_volume_});
}

void Mixer::set_channel_volume(AudioChannel channel, float volume) {
    const int index = static_cast<int>(channel);
    const float clamped = clamp_volume(volume);
    if (channel_volumes_[index] == clamped) return;
    channel_volumes_[index] = clamped;
    Command command{CommandKind::channel, 0, nullptr, clamped};
    command.channel = index;
    push(command);
}

std::vector<VoiceInfo> Mixer::voices() {
    collect_ended();
    std::vector<VoiceInfo> out;
    for (const auto& [id, live] : live_) {
        if (live.stopping || live.game_seconds_left <= 0.0) continue;
        out.push_back({id, live.clip->name(), live.start.volume, live.start.pan, live.start.channel, live.start.loop});
    }
    std::sort(out.begin(), out.end(), [](const VoiceInfo& a, const VoiceInfo& b) { return a.id < b.id; });
    return out;
}

// ---- mixing ----------------------------------------------------------------------------------

void Mixer::mix_into(float* out, int frames) {
    if (!out || frames <= 0) return;
    if (device_ != 0) {
        SDL_LockAudioDevice(device_);
        render(out, frames);
        SDL_UnlockAudioDevice(device_);
    } else {
        render(out, frames);
    }
    collect_ended();
}

void Mixer::end_frame() {
    if (!in_background_)
        for (auto& [id, live] : live_) live.game_seconds_left -= world_->time().unscaled_delta_time();
    if (clock_ == MixerClock::game_frames && !in_background_) {
        frames_owed_ += static_cast<double>(world_->time().unscaled_delta_time()) * rate_;
        auto frames = static_cast<long long>(frames_owed_);
        frames_owed_ -= static_cast<double>(frames);
        const int chunk = static_cast<int>(scratch_.size() / channels);
        while (frames > 0) {
            int n = static_cast<int>(std::min<long long>(frames, chunk));
            // Samples nobody takes are not made (the browser's page has no device in a headless
            // run, so this runs inside its frame): the voices move on and end as in a mix.
            render(output_ ? scratch_.data() : nullptr, n);
            if (output_) output_(scratch_.data(), n);
            frames -= n;
        }
    }
    collect_ended();
}

// Everything below runs as the mix: on the audio thread with a device, else on the main thread.

// Without `out` the voices only move on: every voice's place, glides and end as a mix would leave them.
void Mixer::render(float* out, int frames) {
    take_commands();
    glide_per_frame_ = static_cast<float>(1.0 / (glide_seconds * rate_));
    if (out) std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
    for (Voice& voice : voices_)
        if (voice.id != 0) mix_voice(voice, out, frames);
    // The channels' glides, which mix_voice followed frame by frame, move on by the whole block.
    for (int c = 0; c < audio_channel_count; ++c)
        channel_gain_[c] = glide(channel_gain_[c], channel_target_[c], glide_per_frame_ * static_cast<float>(frames));
    for (int f = 0; f < frames; ++f) {
        if (master_gain_ != master_target_) master_gain_ = glide(master_gain_, master_target_, glide_per_frame_);
        if (!out) continue;
        for (int c = 0; c < channels; ++c) {
            float& sample = out[f * channels + c];
            sample = soft_limit(sample * master_gain_);
        }
    }
    report_ended();
}

void Mixer::take_commands() {
    {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) return;
        // A swap moves no samples and allocates nothing: both lists keep their room.
        taken_.swap(queued_);
    }
    for (const Command& command : taken_) apply(command);
    taken_.clear();
}

void Mixer::apply(const Command& command) {
    if (command.kind == CommandKind::master) {
        master_target_ = command.volume;
        return;
    }
    if (command.kind == CommandKind::channel) {
        channel_target_[command.channel] = command.volume;
        // With nothing sounding there is no step to smooth: the next voice starts at the new level.
        if (std::none_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id != 0; }))
            channel_gain_[command.channel] = command.volume;
        return;
    }
    if (command.kind == CommandKind::play) {
        for (Voice& voice : voices_) {
            if (voice.id != 0) continue;
            voice = Voice{};
            voice.id = command.id;
            voice.clip = command.clip;
            voice.volume = command.volume;
            voice.pan = command.pan;
            side_gains(voice.volume, voice.pan, voice.target);
            voice.gain[0] = voice.target[0];
            voice.gain[1] = voice.target[1];
            voice.channel = command.channel;
            voice.loop = command.loop;
            return;
        }
        // Cannot happen while the main thread counts voices, but the id must still come back.
        if (finished_count_ == max_voices) report_ended();
        finished_[finished_count_++] = command.id;
        return;
    }
    for (Voice& voice : voices_) {
        if (voice.id != command.id) continue;
        if (command.kind == CommandKind::stop) {
            voice.stopping = true;
            voice.target[0] = voice.target[1] = 0.0f;
        } else if (!voice.stopping) {
            voice.volume = command.volume;
            if (!command.keep_pan) voice.pan = command.pan;
            side_gains(voice.volume, voice.pan, voice.target);
        }
        return;
    }
}

void Mixer::mix_voice(Voice& voice, float* out, int frames) {
    const AudioClip& clip = *voice.clip;
    const int length = clip.frames();
    const float* samples = clip.samples().data();
    const int clip_channels = clip.channels();
    const double step = static_cast<double>(clip.sample_rate()) / rate_;
    const float channel_from = channel_gain_[voice.channel], channel_to = channel_target_[voice.channel];
    bool ended = length == 0;
    if (!out && !ended && frames > 0 && step == 1.0 && still(voice)) {
        ended = skip_still_voice(voice, length, frames);
        frames = 0;
    }

    for (int f = 0; f < frames && !ended; ++f) {
        if (voice.position >= length) {
            if (!voice.loop) {
                ended = true;
                break;
            }
            voice.position = std::fmod(voice.position, static_cast<double>(length));
        }
        for (int c = 0; c < channels; ++c)
            if (voice.gain[c] != voice.target[c]) voice.gain[c] = glide(voice.gain[c], voice.target[c], glide_per_frame_);
        if (voice.stopping && voice.gain[0] <= 0.0f && voice.gain[1] <= 0.0f) {
            ended = true;
            break;
        }
        if (out) add_frame(voice, samples, length, clip_channels, channel_from, channel_to, out, f);
        voice.position += step;
    }
    if (!ended && !voice.loop && voice.position >= length) ended = true;
    if (!ended) return;

    if (finished_count_ == max_voices) report_ended();
    finished_[finished_count_++] = voice.id;
    voice = Voice{};
}

// Moving on without a mix, a voice at its clip's own rate whose gains stay put and whose place is a
// whole frame has its place after `frames` steps in whole numbers: exactly where the frame-by-frame
// steps below would leave it, without the steps.
bool Mixer::still(const Voice& voice) {
    for (int c = 0; c < channels; ++c)
        if (voice.gain[c] != voice.target[c]) return false;
    return voice.position == std::floor(voice.position);
}

// True when the voice ended within the `frames` steps.
bool Mixer::skip_still_voice(Voice& voice, int length, int frames) {
    if (voice.stopping && voice.gain[0] <= 0.0f && voice.gain[1] <= 0.0f) return true;
    auto at = static_cast<long long>(voice.position);
    if (!voice.loop) {
        if (at >= length) return true;
        at += std::min<long long>(frames, length - at);
        voice.position = static_cast<double>(at);
        return at >= length;
    }
    // A looping voice wraps at the start of the step after it reached the end, so it may rest at
    // the end itself.
    at %= length;
    voice.position = static_cast<double>((at + frames - 1) % length + 1);
    return false;
}

void Mixer::add_frame(const Voice& voice, const float* samples, int length, int clip_channels, float channel_from,
                      float channel_to, float* out, int f) const {
    const float channel = channel_from == channel_to
                              ? channel_to
                              : glide(channel_from, channel_to, glide_per_frame_ * static_cast<float>(f + 1));
    // Linear steps between neighbouring frames: enough for clips near the device's rate.
    const int at = static_cast<int>(voice.position);
    const float frac = static_cast<float>(voice.position - at);
    int next = at + 1;
    if (next >= length) next = voice.loop ? 0 : -1;
    for (int c = 0; c < channels; ++c) {
        const int source_channel = c % clip_channels;
        float a = samples[at * clip_channels + source_channel];
        float b = next >= 0 ? samples[next * clip_channels + source_channel] : 0.0f;
        out[f * channels + c] += (a + (b - a) * frac) * voice.gain[c] * channel;
    }
}

void Mixer::report_ended() {
    if (finished_count_ == 0) return;
    std::lock_guard lock(mutex_);
    // ended_ holds only voices the main thread still counts as live, never more than max_voices,
    // so these pushes stay within the room reserved at start.
    for (int i = 0; i < finished_count_; ++i) ended_.push_back(finished_[i]);
    finished_count_ = 0;
}

}  // namespace ho
