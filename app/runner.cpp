#include "app/runner.h"

#include "app/dump.h"
#include "app/game_components.h"
#include "app/script.h"
#include "platform/content/scene_library.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/device/user_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_service.h"
#include "shell/saved_progress.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

namespace game {
namespace {

constexpr int menu_scene_index = 0;

// The services every run has, in the order their frame hooks run: input is sampled first.
void install_services(ho::World& world) {
    world.service<ho::Input>();
    world.service<ho::Device>();
    world.service<ho::Settings>();
    world.service<ho::Prefs>();
}

bool apply_settings(ho::World& world, const RunOptions& options) {
    auto& settings = world.service<ho::Settings>();
    if (options.settings && !settings.load_file(*options.settings)) return false;
    if (settings.get_bool("device.offline", false))
        world.service<ho::Device>().force_reachability(ho::Reachability::not_reachable);
    return true;
}

void open_store(ho::World& world, const RunOptions& options) {
    std::filesystem::path file =
        options.prefs_file ? std::filesystem::path(*options.prefs_file) : ho::user_data_folder() / "prefs.db";
    world.service<ho::Prefs>().use(ho::PrefStore::open(file));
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
        out_ = std::make_shared<std::ofstream>(*path, std::ios::app);
        if (!*out_) {
            ho::log_error("log file '{}' cannot be written", *path);
            return;
        }
        auto out = out_;
        sink_ = ho::Log::add_sink([out](const ho::LogLine& line) {
            *out << '[' << ho::to_string(line.level) << "] " << line.text << '\n';
            out->flush();
        });
    }
    ~LogFile() {
        if (sink_) ho::Log::remove_sink(sink_);
    }

private:
    std::shared_ptr<std::ofstream> out_;
    int sink_ = 0;
};

}  // namespace

int prepare_world(ho::World& world, const RunOptions& options) {
    register_game_components(ho::Registry::global());
    install_services(world);
    if (!apply_settings(world, options)) return 1;
    open_store(world, options);

    ho::PrefStore& store = ho::prefs(world);
    for (const auto& [key, value] : options.prefs) {
        if (auto why = store_pref(store, key, value)) {
            std::cerr << *why << '\n';
            return 2;
        }
    }
    if (options.level) progress(world).set(keys::levelload, *options.level);

    auto library = ho::SceneLibrary::open(options.content_dir);
    if (!library) return 1;
    // The world's scene builder holds its own copy of the library.
    library->attach(world);

    auto request = start_scene(world, options);
    if (!request) {
        std::cerr << "--scene " << options.scene.value_or("0") << ": no such scene\n";
        return 2;
    }
    if (!world.load_scene_now(*request)) return 1;
    return 0;
}

int run(const RunOptions& options) {
    LogFile log_file(options.log_file);
    // The script names classes and operations, so the registry is filled before it is read.
    register_game_components(ho::Registry::global());

    std::optional<ScriptPlayer> script;
    if (options.script) {
        auto parsed = read_script_file(*options.script);
        if (auto* error = std::get_if<ScriptError>(&parsed)) {
            std::cerr << error->message << '\n';
            return 2;
        }
        script.emplace(std::move(std::get<Script>(parsed)));
    }

    RunOptions effective = options;
    if (!effective.headless) {
        // The window arrives with the renderer; until then play runs headless for a short while.
        ho::log_warning("this build has no window yet; running 600 frames headless");
        effective.headless = true;
        effective.frames = 600;
        effective.dump = true;
    }

    ho::World world;
    if (int code = prepare_world(world, effective); code != 0) return code;

    const double frame_time = 1.0 / effective.fps;
    for (int frame = 0; frame < effective.frames && !world.quit_requested(); ++frame) {
        if (script) {
            if (auto error = script->apply(world, frame)) {
                std::cerr << error->message << '\n';
                world.quit();
                return 2;
            }
        }
        world.step(frame_time);
    }
    world.quit();

    if (effective.screenshot) ho::log_error("--screenshot needs the renderer, which this build does not have yet");
    if (effective.dump) std::cout << dump_state(world).dump() << std::endl;
    return 0;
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
