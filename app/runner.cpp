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
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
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

#include <chrono>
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

// --pref KEY=VALUE with the key's own type; returns what is wrong, or nothing.
std::optional<std::string> store_pref(ho::PrefStore& store, const std::string& key, const std::string& text) {
    auto type = key_type(key);
    if (!type) return "--pref " + key + ": the game keeps no such key";
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*type == KeyType::integer) {
        int value = 0;
        auto [stop, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc{} || stop != end || text.empty()) return "--pref " + key + "=" + text + ": the key holds a whole number";
        store.set_int(key, value);
    } else {
        float value = 0.0f;
        auto [stop, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc{} || stop != end || text.empty() || !std::isfinite(value))
            return "--pref " + key + "=" + text + ": the key holds a number";
        store.set_float(key, value);
    }
    return std::nullopt;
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
int print_dump(ho::World& world) {
    std::cout << dump_state(world).dump() << std::endl;
    if (std::cout) return 0;
    std::cerr << "--dump: the state could not be written to standard output\n";
    return 1;
}

}  // namespace

int prepare_world(ho::World& world, const RunOptions& options) {
    return prepare_world(world, options, choose_store_place(options));
}

int prepare_world(ho::World& world, const RunOptions& options, const StorePlace& place) {
    const std::filesystem::path content =
        options.content_dir.empty() ? default_content_folder() : std::filesystem::path(options.content_dir);
    register_game_components(ho::Registry::global());
    install_services(world);
    // The sounds are made while the scene loads, not when their first play asks for them.
    install_sound(world, content);
    if (!apply_settings(world, options)) return 1;
    open_store(world, place);

    ho::PrefStore& store = ho::prefs(world);
    for (const auto& [key, value] : options.prefs) {
        if (auto why = store_pref(store, key, value)) {
            std::cerr << *why << '\n';
            return 2;
        }
    }
    if (options.level) progress(world).set(keys::levelload, *options.level);
    apply_player_settings(world);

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

// Headless: a fixed frame time, so the same input always gives the same run.
int run_headless(ho::World& world, const RunOptions& options, std::optional<ScriptPlayer>& script) {
    if (!options.audio_out) world.service<ho::Mixer>().open_device(true);
    const double frame_time = 1.0 / options.fps;
    for (int frame = 0; frame < options.frames && !world.quit_requested(); ++frame) {
        if (script) {
            if (auto error = script->apply(world, frame)) {
                std::cerr << error->message << '\n';
                world.quit();
                return 2;
            }
        }
        if (auto* pilot = world.find_service<Autopilot>()) {
            // Once the level's outcome has shown a moment, a headless autopilot run is over.
            if (pilot->finished(autopilot_linger)) break;
            pilot->before_frame();
        }
        world.step(frame_time);
    }
    const bool shot = !options.screenshot || ho::render_screenshot(world, *options.screenshot);
    world.quit();
    return shot ? 0 : 1;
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

// In a window: real frame times, input from the keyboard, mouse, controllers and touch.
int run_windowed(ho::World& world, const RunOptions& options, std::optional<ScriptPlayer>& script) {
    // The scenery's arrays go into their packed form before the window's context takes its share of
    // memory, so the two never peak together.
    ho::pack_draw_only_meshes(world);
    ho::WindowOptions window_options;
    window_options.fullscreen = read_game_settings(world).fullscreen;
    auto window = ho::Window::create(window_options);
    if (!window) return 1;
    window->set_icon(paint_game_icon(64));
    // On a desktop the left button stands in for a finger, so the on-screen buttons can be clicked.
    window->input_translator().set_mouse_as_touch(true);
    auto& renderer = world.service<ho::Renderer>();
    if (!renderer.attach(window.get())) return 1;
    auto& mixer = world.service<ho::Mixer>();
    // Sound written to a file is mixed in game time, frame by frame, so it plays on no device.
    if (!options.audio_out) mixer.open_device(false);
    WindowFollower follower(world, *window);
    window->set_event_callback([&](ho::WindowEvent event) { follower.on_event(event); });

    auto& input = world.service<ho::Input>();
    const bool fixed_step = options.record.has_value();
    if (fixed_step && window->frame_rate_cap() == 0) window->set_frame_rate_cap(options.fps);
    auto last = std::chrono::steady_clock::now();
    for (int frame = 0; !window->quit_requested() && !world.quit_requested(); ++frame) {
        if (options.frames > 0 && frame >= options.frames) break;
        follower.pace_frame();
        window->poll_events(&input);
        follower.follow_settings();
        if (script) {
            if (auto error = script->apply(world, frame)) {
                std::cerr << error->message << '\n';
                world.quit();
                return 2;
            }
        }
        if (auto* pilot = world.find_service<Autopilot>()) pilot->before_frame();
        const bool last_frame = options.frames > 0 && frame == options.frames - 1;
        if (last_frame && options.screenshot) renderer.request_screenshot(*options.screenshot);
        auto now = std::chrono::steady_clock::now();
        world.step(fixed_step ? 1.0 / options.fps : std::chrono::duration<double>(now - last).count());
        last = now;
    }
    world.quit();
    return renderer.screenshot_failed() ? 1 : 0;
}

bool start_audio_out(ho::World& world, const std::string& path, ho::WavWriter& file) {
    auto& mixer = world.service<ho::Mixer>();
    if (!file.open(path, mixer.sample_rate(), ho::Mixer::channels)) {
        std::cerr << "--audio-out " << path << ": the file cannot be written\n";
        return false;
    }
    mixer.set_output([&file](const float* samples, int frames) { file.write(samples, frames); });
    return true;
}

}  // namespace

int run(const RunOptions& options) {
    LogFile log_file(options.log_file);
    if (log_file.failed()) return 1;
    // The script names classes and operations, so the registry is filled before it is read.
    register_game_components(ho::Registry::global());
    int exit_code = 0;
    std::optional<ScriptPlayer> script = load_script(options, exit_code);
    if (exit_code != 0) return exit_code;

    std::ofstream record_file;  // outlives the world, whose recorder writes into it
    const StorePlace place = choose_store_place(options);
    ScratchFolder scratch(place.scratch);  // outlives the world, whose store is in it
    ho::WavWriter audio_out;               // outlives the world too: its mixer writes into it
    ho::World world;
    if (int code = prepare_world(world, options, place); code != 0) return code;
    if (options.record && !start_recording(world, options, record_file)) return 2;
    if (options.autopilot || options.autopilot_loop) {
        auto& pilot = world.service<Autopilot>();
        if (options.autopilot_loop) pilot.loop();
    }
    if (options.audio_out && !start_audio_out(world, *options.audio_out, audio_out)) return 2;
    exit_code = options.headless ? run_headless(world, options, script) : run_windowed(world, options, script);
    world.service<ho::Mixer>().set_output({});
    if (!audio_out.close() && exit_code == 0) exit_code = 1;
    if (options.record && !finish_recording(world, options, record_file) && exit_code == 0) exit_code = 1;
    if (exit_code == 0 && options.dump) exit_code = print_dump(world);
    if (log_file.failed() && exit_code == 0) exit_code = 1;
    return exit_code;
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
