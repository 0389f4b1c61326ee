#include "app/runner.h"

#include "app/autopilot/autopilot.h"
#include "app/dump.h"
#include "app/game_icon.h"
#include "app/game_components.h"
#include "app/input_recorder.h"
#include "app/install_layout.h"
#include "app/script.h"
#include "platform/ads/ad_services.h"
#include "platform/content/scene_library.h"
#include "platform/core/log.h"
#include "platform/core/main_loop.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/device/stop_signals.h"
#include "platform/nav/navigation.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_service.h"
#include "platform/audio/mixer.h"
#include "platform/audio/wav_writer.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/window.h"
#include "platform/ui/font.h"
#include "shell/game_settings.h"
#include "shell/saved_progress.h"
#include "sound/sound_director.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/page.h"
#endif

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

namespace game {
namespace {

constexpr int menu_scene_index = 0;
// Seconds of game time a headless autopilot run goes on after the level's outcome shows.
constexpr double autopilot_linger = 1.0;

// The services every run has, in the order their frame hooks run: input is sampled first.
void install_services(ho::World& world) {
    world.service<ho::Input>();
    world.service<ho::Device>();
    world.service<ho::Settings>();
    world.service<ho::Prefs>();
    world.service<ho::AdServices>();
}

bool apply_settings(ho::World& world, const RunOptions& options) {
    auto& settings = world.service<ho::Settings>();
    // A settings file that cannot be used is one error line, and the game runs on the defaults.
    if (options.settings) settings.load_file(*options.settings);
    if (settings.get_bool("device.offline", false))
        world.service<ho::Device>().force_reachability(ho::Reachability::not_reachable);
    return true;
}

void open_store(ho::World& world, const StorePlace& place) {
    auto& prefs = world.service<ho::Prefs>();
    prefs.use(place.store_file.empty() ? ho::PrefStore::in_memory() : ho::PrefStore::open(place.store_file));
    // A second load of a level reads its mesh instead of baking it again.
    world.service<ho::Navigation>().set_cache_folder(place.nav_cache);
    // The consent service keeps the player's answer in its own file beside the store.
    if (!place.store_file.empty())
        ho::ad_services(world).set_consent_file(ho::AdServices::consent_file_beside(place.store_file));
}

struct StoredPref {
    std::string key;
    ho::PrefValue value;
};

// --pref KEY=VALUE read with the key's own type; returns what is wrong, or nothing.
std::optional<std::string> read_pref(const std::string& key, const std::string& text, std::vector<StoredPref>& out) {
    auto type = key_type(key);
    if (!type) return "--pref " + key + ": the game keeps no such key";
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*type == KeyType::integer) {
        int value = 0;
        auto [stop, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc{} || stop != end || text.empty()) return "--pref " + key + "=" + text + ": the key holds a whole number";
        out.push_back({key, ho::PrefValue::of_int(value)});
    } else {
        float value = 0.0f;
        auto [stop, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc{} || stop != end || text.empty() || !std::isfinite(value))
            return "--pref " + key + "=" + text + ": the key holds a number";
        out.push_back({key, ho::PrefValue::of_float(value)});
    }
    return std::nullopt;
}

void store_prefs(ho::PrefStore& store, const std::vector<StoredPref>& prefs) {
    for (const StoredPref& pref : prefs) {
        if (pref.value.is_int())
            store.set_int(pref.key, pref.value.i);
        else
            store.set_float(pref.key, pref.value.f);
    }
}

// The player's settings that the app itself carries out, as the store holds them at start. A
// developer's --settings file still has the last word on the picture: its render block wins.
void apply_player_settings(ho::World& world) {
    const GameSettings player = read_game_settings(world);
    const QualityLook look = look_of(player.quality);
    ho::RenderQuality defaults;
    defaults.msaa_samples = look.msaa_samples;
    defaults.shadow_map_size = look.shadow_map_size;
    world.service<ho::RenderSettings>().quality = ho::render_quality_from(world.service<ho::Settings>(), defaults);
    world.service<ho::Device>().window_state().fullscreen = player.fullscreen;
}

std::optional<ho::SceneRequest> start_scene(const ho::World& world, const RunOptions& options) {
    const auto& build = world.build_scenes();
    auto by_index = [&](int index) -> std::optional<ho::SceneRequest> {
        if (index < 0 || static_cast<std::size_t>(index) >= build.size()) return std::nullopt;
        return ho::SceneRequest{index, build[static_cast<std::size_t>(index)]};
    };
    if (!options.scene) return by_index(menu_scene_index);
    const std::string& scene = *options.scene;
    int index = 0;
    auto [stop, ec] = std::from_chars(scene.data(), scene.data() + scene.size(), index);
    if (ec == std::errc{} && stop == scene.data() + scene.size()) return by_index(index);
    ho::SceneRequest request{-1, scene};
    for (std::size_t i = 0; i < build.size(); ++i)
        if (build[i] == scene) request.build_index = static_cast<int>(i);
    return request;
}

class LogFile {
public:
    explicit LogFile(const std::optional<std::string>& path) {
        if (!path) return;
        path_ = *path;
        out_ = std::make_shared<std::ofstream>(*path, std::ios::app);
        if (!*out_) return;
        auto out = out_;
        sink_ = ho::Log::add_sink([out](const ho::LogLine& line) {
            *out << '[' << ho::to_string(line.level) << "] " << line.text << '\n';
            out->flush();
        });
    }
    ~LogFile() {
        if (sink_) ho::Log::remove_sink(sink_);
    }

    // A log asked for and not (wholly) written: the run must not pass as a good one. Says so on
    // stderr, as the log itself is what failed.
    bool failed() const {
        if (!out_ || *out_) return false;
        std::cerr << "--log: the log file '" << path_ << "' cannot be written\n";
        return true;
    }

private:
    std::string path_;
    std::shared_ptr<std::ofstream> out_;
    int sink_ = 0;
};

// The dump goes to standard output, which may be a file on a full disk or a closed pipe.
int print_dump(const std::string& dump) {
    std::cout << dump << std::endl;
    if (std::cout) return 0;
    std::cerr << "--dump: the state could not be written to standard output\n";
    return 1;
}

}  // namespace

int prepare_world(ho::World& world, const RunOptions& options) {
    return prepare_world(world, options, choose_store_place(options));
}

int prepare_world(ho::World& world, const RunOptions& options, const StorePlace& place) {
    // Every --pref and the start scene are checked before the store is written at all: a refused
    // command line leaves the player's progress as it was.
    std::vector<StoredPref> prefs;
    for (const auto& [key, value] : options.prefs) {
        if (auto why = read_pref(key, value, prefs)) {
            std::cerr << *why << '\n';
            return 2;
        }
    }
    const std::filesystem::path content =
        options.content_dir.empty() ? default_content_folder() : std::filesystem::path(options.content_dir);
    register_game_components(ho::Registry::global());
    install_services(world);
    // The sounds are made while the scene loads, not when their first play asks for them.
    install_sound(world, content);
    if (!apply_settings(world, options)) return 1;

    ho::log_info("content from {}", content.string());
    ho::UiFont::use_file(font_file(content));
    auto library = ho::SceneLibrary::open(content);
    if (!library) return 1;
    // The world's scene builder holds its own copy of the library.
    library->attach(world);

    auto request = start_scene(world, options);
    if (request && !library->has_scene(request->name)) request.reset();
    if (!request) {
        std::cerr << "--scene " << options.scene.value_or("0") << ": no such scene\n";
        return 2;
    }

    open_store(world, place);
    store_prefs(ho::prefs(world), prefs);
    if (options.level) progress(world).set(keys::levelload, *options.level);
    apply_player_settings(world);
    if (!world.load_scene_now(*request)) return 1;
    return 0;
}

namespace {

std::optional<ScriptPlayer> load_script(const RunOptions& options, int& exit_code) {
    if (!options.script) return std::nullopt;
    auto parsed = read_script_file(*options.script);
    if (auto* error = std::get_if<ScriptError>(&parsed)) {
        std::cerr << error->message << '\n';
        exit_code = 2;
        return std::nullopt;
    }
    return ScriptPlayer(std::move(std::get<Script>(parsed)));
}

// The exit code of a run stopped by a signal, as a shell reports a process it ended: 128 + the signal.
constexpr int stopped_by(int signal) { return 128 + signal; }

// Whether two names are one file: the same inode when both exist, else the same path once resolved.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
    const auto resolved_a = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
    const auto resolved_b = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    return resolved_a == resolved_b;
}

// An output written over the store, its side files or the consent answer would destroy the
// player's progress, so such a command line is refused before anything is opened.
std::optional<std::string> own_file_as_output(const RunOptions& options) {
    if (!options.record && !options.screenshot && !options.log_file && !options.audio_out) return std::nullopt;
    // Looked at before the run decides its store's place (which logs, into --log); a developer's run
    // without --prefs gets a fresh store of its own, which no output can name.
    std::filesystem::path store;
    if (options.prefs_file)
        store = *options.prefs_file;
    else if (auto data = ho::user_folders().data; data && !is_developer_run(options))
        store = *data / store_file_name;
    if (store.empty()) return std::nullopt;
    std::vector<std::filesystem::path> own = {store, store.string() + "-wal", store.string() + "-shm",
                                              ho::AdServices::consent_file_beside(store)};
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--record", &options.record},
        {"--screenshot", &options.screenshot},
        {"--log", &options.log_file},
        {"--audio-out", &options.audio_out}};
    for (const auto& [option, path] : outputs) {
        if (!*path) continue;
        for (const auto& file : own)
            if (same_file(**path, file))
                return fmt::format("{} {}: that is the game's own file {}; name another", option, **path, file.string());
    }
    return std::nullopt;
}

// Recording: the script counts frames, so the recorded run steps at a fixed frame time too.
bool start_recording(ho::World& world, const RunOptions& options, std::ofstream& file) {
    file.open(*options.record, std::ios::binary | std::ios::trunc);
    if (!file) {
        std::cerr << "--record " << *options.record << ": the file cannot be written\n";
        return false;
    }
    file << "# The input of a recorded run. Replay it with --script and the recorded run's --scene, --level,\n"
            "# --fps and a copy of its store as it was at the start.\n";
    world.service<InputRecorder>().record_to(file);
    return true;
}

bool finish_recording(const ho::World& world, const RunOptions& options, std::ofstream& file) {
    file << "# " << world.time().frame_count() << " frames: replay with --frames " << world.time().frame_count() << '\n';
    file.close();
    if (file) return true;
    std::cerr << "--record " << *options.record << ": the recording could not be written in full\n";
    return false;
}

// Keeps the game and the window in step: the window's focus, size and screen state reach the game
// (a level pauses when the player looks away, the music fades), the player's fullscreen setting
// reaches the window, and a window nobody looks at, or a game where nothing moves, waits for events
// instead of drawing frames.
class WindowFollower {
public:
    WindowFollower(ho::World& world, ho::Window& window)
        : world_(world), window_(window), device_(world.service<ho::Device>()), mixer_(world.service<ho::Mixer>()),
          renderer_(world.service<ho::Renderer>()) {
        device_.window_state() = {window.focused(), window.minimized(), window.fullscreen()};
    }

    void on_event(ho::WindowEvent event) {
        ho::WindowState& state = device_.window_state();
        switch (event) {
        case ho::WindowEvent::focus_lost:
        case ho::WindowEvent::focus_gained:
            if (state.focused == (event == ho::WindowEvent::focus_gained)) break;
            state.focused = event == ho::WindowEvent::focus_gained;
            fade_for_focus(state.focused);
            world_.notify_application_focus(state.focused);
            break;
        case ho::WindowEvent::minimized:
        case ho::WindowEvent::restored: state.minimised = event == ho::WindowEvent::minimized; break;
        case ho::WindowEvent::fullscreen_changed:
            state.fullscreen = window_.fullscreen();
            // F11 is the player's choice as much as the settings' toggle is.
            progress(world_).set(keys::fullscreen, state.fullscreen ? 1 : 0);
            break;
        default: break;
        }
        if (auto paused = ho::application_pause_for(event)) {
            device_.set_in_background(*paused);
            mixer_.set_in_background(*paused);
        }
    }

    // Before a frame takes its input: away or still, sleep until something happens (or a while
    // has passed, so delayed work and the adverts' clocks go on), and draw only what can be seen.
    void pace_frame() {
        const bool away = !window_.focused() || window_.minimized();
        const bool still = world_.play_held() && world_.time().time_scale() <= 0.0f;
        bool woke = false;
        if (away || still) woke = window_.wait_for_event(away ? away_wait_ms : still_wait_ms);
        // A still picture is drawn once, and again only when an event may have changed it.
        renderer_.set_paused(away || (still && still_drawn_ && !woke));
        still_drawn_ = still && !away;
    }

    void follow_settings() {
        const bool wanted = read_game_settings(world_).fullscreen;
        if (wanted != window_.fullscreen()) window_.set_fullscreen(wanted);
    }

private:
    static constexpr int away_wait_ms = 250;
    static constexpr int still_wait_ms = 100;

    void fade_for_focus(bool focused) {
        if (!focused) {
            volume_before_away_ = mixer_.master_volume();
            mixer_.set_master_volume(0.0f);
        } else {
            mixer_.set_master_volume(volume_before_away_);
        }
    }

    ho::World& world_;
    ho::Window& window_;
    ho::Device& device_;
    ho::Mixer& mixer_;
    ho::Renderer& renderer_;
    float volume_before_away_ = 1.0f;
    bool still_drawn_ = false;
};

bool start_audio_out(ho::World& world, const std::string& path, ho::WavWriter& file) {
    auto& mixer = world.service<ho::Mixer>();
    if (!file.open(path, mixer.sample_rate(), ho::Mixer::channels)) {
        std::cerr << "--audio-out " << path << ": the file cannot be written\n";
        return false;
    }
    mixer.set_output([&file](const float* samples, int frames) { file.write(samples, frames); });
    return true;
}

// One run of the game, from its options to its exit code, played a frame at a time: the desktop's
// loop and the browser's per-frame callback both drive it, so it holds everything the frames use.
class GameRun {
public:
    explicit GameRun(const RunOptions& options)
        : options_(options), log_file_(options.log_file), place_(choose_store_place(options)), scratch_(place_.scratch) {}

    // False when the run ends before its first frame; exit_code() says why.
    bool start() {
        if (log_file_.failed()) return fail(1);
        // The script names classes and operations, so the registry is filled before it is read.
        register_game_components(ho::Registry::global());
        int code = 0;
        script_ = load_script(options_, code);
        if (code != 0) return fail(code);
        if (code = prepare_world(world_, options_, place_); code != 0) return fail(code);
        if (options_.record && !start_recording(world_, options_, record_file_)) return fail(2);
        if (options_.autopilot || options_.autopilot_loop) {
            auto& pilot = world_.service<Autopilot>();
            if (options_.autopilot_loop) pilot.loop();
        }
        if (options_.audio_out && !start_audio_out(world_, *options_.audio_out, audio_out_)) return fail(2);
        if (options_.headless) {
            if (!options_.audio_out) world_.service<ho::Mixer>().open_device(true);
            // After the audio device, whose start puts its own handlers in.
            ho::catch_stop_signals();
        } else if (!open_window()) {
            if (options_.record) finish_recording(world_, options_, record_file_);
            return fail(1);
        }
        return true;
    }

    // False once the run is over.
    bool frame() { return options_.headless ? headless_frame() : windowed_frame(); }

    // Ends the run after its last frame; the dump, when asked for, is left in `dump`.
    int finish(std::string* dump) {
        if (options_.headless) {
            if (exit_code_ == 0 && options_.screenshot && !ho::render_screenshot(world_, *options_.screenshot))
                exit_code_ = 1;
        } else if (exit_code_ == 0 && world_.service<ho::Renderer>().screenshot_failed()) {
            exit_code_ = 1;
        }
        world_.quit();
        // Progress the disk would not take by the end is a run that did not do what it was asked.
        if (world_.service<ho::Prefs>().lost_at_quit() && exit_code_ == 0) exit_code_ = 1;
        follower_.reset();
#ifdef __EMSCRIPTEN__
        // Closing the window would clear the page's canvas: the page goes on showing the last frame.
        (void)window_.release();
#endif
        window_.reset();
        world_.service<ho::Mixer>().set_output({});
        if (!audio_out_.close() && exit_code_ == 0) exit_code_ = 1;
        if (options_.record && !finish_recording(world_, options_, record_file_) && exit_code_ == 0) exit_code_ = 1;
        // A run stopped from outside still reports where it got to.
        const bool stopped = exit_code_ == stopped_by(SIGINT) || exit_code_ == stopped_by(SIGTERM);
        if ((exit_code_ == 0 || stopped) && options_.dump && dump) {
            auto state = dump_state(world_);
            if (!step_ms_.empty()) state["perf"] = {{"frames", step_ms_.size()}, {"median_frame_ms", median_step_ms()}};
            *dump = state.dump();
        }
        if (log_file_.failed() && exit_code_ == 0) exit_code_ = 1;
        return exit_code_;
    }

    int exit_code() const { return exit_code_; }
    const RunOptions& options() const { return options_; }

private:
    bool fail(int code) {
        exit_code_ = code;
        return false;
    }

    // The script's line for this frame, then the autopilot's controls; false when the script is wrong.
    bool apply_input() {
        if (script_) {
            if (auto error = script_->apply(world_, frame_)) {
                std::cerr << error->message << '\n';
                exit_code_ = 2;
                return false;
            }
        }
        return true;
    }

    // Headless: a fixed frame time, so the same input always gives the same run.
    bool headless_frame() {
        if (frame_ >= options_.frames || world_.quit_requested()) return false;
        if (!apply_input()) return false;
        if (auto* pilot = world_.find_service<Autopilot>()) {
            // Once the level's outcome has shown a moment, a headless autopilot run is over.
            if (pilot->finished(autopilot_linger)) return false;
            pilot->before_frame();
        }
        const auto before = std::chrono::steady_clock::now();
        world_.step(1.0 / options_.fps);
        if (options_.perf)
            step_ms_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
        ++frame_;
        return !stopped_from_outside() && !scene_lost();
    }

    bool stopped_from_outside() {
        const int signal = ho::stop_signal();
        if (!signal) return false;
        ho::log_info("stopped by signal {} at the end of frame {}", signal, frame_ - 1);
        exit_code_ = stopped_by(signal);
        return true;
    }

    // Without a player to go on in the scene that stayed, a run that cannot reach its scene is over.
    bool scene_lost() {
        const auto& failed = world_.failed_load();
        if (!failed) return false;
        std::cerr << "scene '" << failed->name << "' cannot be loaded (frame " << frame_ - 1 << "); the run ends\n";
        exit_code_ = 1;
        return true;
    }

    double median_step_ms() {
        auto middle = step_ms_.begin() + static_cast<std::ptrdiff_t>(step_ms_.size() / 2);
        std::nth_element(step_ms_.begin(), middle, step_ms_.end());
        return *middle;
    }

    // In a window: real frame times, input from the keyboard, mouse, controllers and touch.
    bool open_window() {
        // The scenery's arrays go into their packed form before the window's context takes its share
        // of memory, so the two never peak together.
        ho::pack_draw_only_meshes(world_);
        ho::WindowOptions window_options;
        window_options.fullscreen = read_game_settings(world_).fullscreen;
        window_ = ho::Window::create(window_options);
        if (!window_) return false;
        window_->set_icon(paint_game_icon(64));
        // On a desktop the left button stands in for a finger, so the on-screen buttons can be clicked.
        window_->input_translator().set_mouse_as_touch(true);
        auto& renderer = world_.service<ho::Renderer>();
        if (!renderer.attach(window_.get())) return false;
        auto& mixer = world_.service<ho::Mixer>();
        // Sound written to a file is mixed in game time, frame by frame, so it plays on no device.
        if (!options_.audio_out) mixer.open_device(false);
        follower_ = std::make_unique<WindowFollower>(world_, *window_);
        window_->set_event_callback([follower = follower_.get()](ho::WindowEvent event) { follower->on_event(event); });
        // A script counts frames, as a recording does: played in a window it steps at the frame time
        // it was recorded at, or it drifts from its recording as soon as a frame takes longer.
        fixed_step_ = options_.record.has_value() || options_.script.has_value();
#ifdef __EMSCRIPTEN__
        // A page run of a set length is one a driver compares with the desktop's headless run at its
        // last frame, so its frames are the same fixed steps.
        fixed_step_ = fixed_step_ || options_.frames > 0;
#endif
        if (fixed_step_ && window_->frame_rate_cap() == 0) window_->set_frame_rate_cap(options_.fps);
        last_ = std::chrono::steady_clock::now();
        return true;
    }

    bool windowed_frame() {
        if (window_->quit_requested() || world_.quit_requested()) return false;
        if (options_.frames > 0 && frame_ >= options_.frames) return false;
#ifndef __EMSCRIPTEN__
        // The page's own frames stop while its tab is hidden; a desktop window waits by itself.
        follower_->pace_frame();
#endif
        window_->poll_events(&world_.service<ho::Input>());
        follower_->follow_settings();
        if (!apply_input()) return false;
        if (auto* pilot = world_.find_service<Autopilot>()) pilot->before_frame();
        const bool last_frame = options_.frames > 0 && frame_ == options_.frames - 1;
        auto& renderer = world_.service<ho::Renderer>();
        if (last_frame && options_.screenshot) renderer.request_screenshot(*options_.screenshot);
        auto now = std::chrono::steady_clock::now();
        world_.step(fixed_step_ ? 1.0 / options_.fps : std::chrono::duration<double>(now - last_).count());
        last_ = now;
        ++frame_;
#ifdef __EMSCRIPTEN__
        if (frame_ == 1) ho::web::first_frame_shown();
#endif
        return true;
    }

    RunOptions options_;
    LogFile log_file_;
    const StorePlace place_;
    ScratchFolder scratch_;  // outlives the world, whose store is in it
    std::optional<ScriptPlayer> script_;
    std::ofstream record_file_;  // outlives the world, whose recorder writes into it
    ho::WavWriter audio_out_;    // outlives the world too: its mixer writes into it
    ho::World world_;
    std::unique_ptr<ho::Window> window_;
    std::unique_ptr<WindowFollower> follower_;
    int frame_ = 0;
    int exit_code_ = 0;
    std::vector<double> step_ms_;  // each headless frame's step, with --perf
    bool fixed_step_ = false;
    std::chrono::steady_clock::time_point last_;
};


}  // namespace

void run_async(const RunOptions& options, std::function<void(RunResult)> finished) {
    if (auto why = own_file_as_output(options)) {
        std::cerr << *why << '\n';
        finished(RunResult{2, std::nullopt});
        return;
    }
    auto run = std::make_shared<GameRun>(options);
    if (!run->start()) {
        finished(RunResult{run->exit_code(), std::nullopt});
        return;
    }
    const auto pacing = options.headless ? ho::FramePacing::fast : ho::FramePacing::display;
    ho::run_main_loop(
        pacing, [run] { return run->frame(); },
        [run, finished = std::move(finished)] {
            std::string dump;
            const int code = run->finish(&dump);
            finished(RunResult{code, run->options().dump && !dump.empty() ? std::optional<std::string>(dump) : std::nullopt});
        });
}

int run(const RunOptions& options) {
    // The desktop's loop is ours, so the run is over when run_async returns.
    RunResult result{1, std::nullopt};
    run_async(options, [&result](RunResult r) { result = std::move(r); });
    if (result.dump && print_dump(*result.dump) != 0 && result.exit_code == 0) return 1;
    return result.exit_code;
}

int run_main(int argc, const char* const* argv) {
    auto parsed = parse_command_line(argc, argv);
    if (auto* exit = std::get_if<CommandLineExit>(&parsed)) {
        (exit->code == 0 ? std::cout : std::cerr) << exit->message;
        return exit->code;
    }
    return run(std::get<RunOptions>(parsed));
}

}  // namespace game
