/*
 * Runs the game's sound once a frame from draw(): volumes and listener first, then the music for
 * the active scene, and in the level scene the creatures, squirrel, ambience, chase layer and
 * panel sounds. What must be remembered between frames, such as the survey done, the last panel
 * and the last tick, is put back in before_scene_unload so that the next scene starts afresh.
 * install_sound sets up the service and its clips before any of this runs.
 */
#include "sound/sound_director.h"

#include "platform/audio/clip_cache.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth.h"
#include "platform/render/render_components.h"
#include "shell/menu_code.h"
#include "shell/play_screen.h"
#include "shell/saved_progress.h"
#include "sound/game_clips.h"

#include <cmath>

namespace game {
namespace {

// The level screen's panels.
constexpr int cleared_panel = Play_Screen::cleared_panel;
constexpr int failed_panel = Play_Screen::failed_panel;
constexpr int start_panel = Play_Screen::start_panel;
constexpr int play_panel = Play_Screen::play_panel;

constexpr int menu_scene = 0;
constexpr int level_scene = Menu_Code::level_scene;

// One cache, built on first use, serves both the mixer's maker and the making ahead, so both work
// from the same clips.
ho::ClipCache& game_clips() {
    static ho::ClipCache cache([](std::string_view name) { return make_game_clip(name); }, game_clip_names());
    return cache;
}

}  // namespace

// Read again on every draw, so a changed setting is heard without anyone notifying the director.
void SoundDirector::set_volumes(ho::Mixer& mixer) {
    auto progress_ = progress(*world_);
    mixer.set_channel_volume(ho::AudioChannel::music, progress_.get(keys::music));
    mixer.set_channel_volume(ho::AudioChannel::effects, progress_.get(keys::sound, default_sound_volume));
}

void SoundDirector::place_listener(ho::Mixer& mixer) {
    const ho::Camera* camera = ho::Camera::active(*world_);
    // Without an active camera the listener stays where it was last put.
    if (!camera) return;
    const ho::Transform& t = camera->transform();
    mixer.set_listener({t.position(), t.right()});
}

void SoundDirector::draw() {
    ho::Mixer& mixer = world_->service<ho::Mixer>();
    Cues cues(mixer);
    set_volumes(mixer);
    place_listener(mixer);

    const ho::Scene* scene = world_->active_scene();
    // With no scene the index is -1, which matches neither scene and so stops the music.
    // Music::play returns at once for an unchanged moment, so it can be called every frame.
    const int index = scene ? scene->build_index() : -1;
    music_.play(mixer, index == menu_scene ? Moment::menu : index == level_scene ? Moment::play : Moment::none);
    if (index != level_scene) return;

    if (!surveyed_) {
        river_.survey(*world_);
        ambience_.start(cues);
        surveyed_ = true;
    }
    const float dt = world_->time().delta_time();
    // The order matters: the squirrel is given the creatures, and the ambience then reads the
    // squirrel's position and whether she is indoors.
    creatures_.hear(*world_, cues);
    squirrel_.hear(*world_, river_, cues, creatures_);
    ambience_.hear(cues, river_, squirrel_.position(), squirrel_.indoors(), world_->time().time_precise(), dt);
    // Unscaled time keeps the fade moving at its own pace when game time is slowed or stopped.
    music_.follow(mixer, creatures_.chasing(), world_->time().unscaled_delta_time());
    hear_level_screen(cues);
}

void SoundDirector::hear_level_screen(Cues& cues) {
    const Play_Screen* screen = find_one<Play_Screen>(*world_);
    if (!screen) return;
    // Stings play on a change of panel only, so a panel that stays up sounds once.
    if (screen->Number != panel_) {
        if (screen->Number == start_panel) cues.flat("sting_start", sting_volume);
        if (screen->Number == cleared_panel) cues.flat("sting_cleared", sting_volume);
        if (screen->Number == failed_panel) cues.flat("sting_failed", sting_volume);
        panel_ = screen->Number;
    }
    // A tick for each of the last ten seconds while the clock runs.
    const bool counting = screen->Number == play_panel && screen->gametimer > 0.0f && screen->gametimer <= countdown_from;
    // Rounding up gives one tick per second: 9.3 left counts as 10, 9.0 as 9, and the last tick
    // comes at 1. Outside the countdown this is -1, so coming back to the play panel ticks at
    // once.
    const int second = counting ? static_cast<int>(std::ceil(screen->gametimer)) : -1;
    if (counting && second != last_tick_) cues.flat("countdown_tick", tick_volume);
    last_tick_ = second;
}

void SoundDirector::before_scene_unload() {
    // The state below is reset even when there is no mixer to stop voices on.
    ho::Mixer* mixer = world_->find_service<ho::Mixer>();
    if (mixer) {
        Cues cues(*mixer);
        ambience_.stop(cues);
        music_.stop(*mixer);
    }
    ambience_ = Ambience{};
    river_.clear();
    squirrel_.reset();
    creatures_.reset();
    surveyed_ = false;
    panel_ = -1;
    last_tick_ = -1;
}

void install_sound(ho::World& world, const std::filesystem::path& content_dir) {
    world.service<SoundDirector>();
    ho::Mixer& mixer = world.service<ho::Mixer>();
    std::vector<std::string> names = game_clip_names();
    for (std::string_view name : ho::synthesized_clip_names) names.emplace_back(name);
    mixer.clips().set_maker(
        [](std::string_view name) {
            // The game's clips come first; a null falls through to the platform's own synthesized
            // clips.
            if (ho::ClipPtr made = game_clips().get(name)) return made;
            return ho::synthesized_clip(name);
        },
        std::move(names));
    mixer.clips().set_folder(content_dir / "sounds");
    game_clips().make_ahead();
}

}  // namespace game
