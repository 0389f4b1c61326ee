#include "shell/play_screen.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/prefs/saturate.h"
#include "shell/saved_progress.h"

#include <cmath>

namespace game {
namespace {

constexpr const char* who = "Play_Screen";

// Texts exactly as the levels show them, double and trailing spaces included.
constexpr LevelBrief briefs[] = {
    {240.0f, "Find Your Home  HINT: Home located on tree Near River Side"},
    {240.0f, "FIND AND EAT NUTS AND OTHER FRUITS TO GET FULL HEATH AND DRINK WATER "},
    {360.0f, "Find & Collect 5 Eatable Items and Drop Into Your Home HINT: If you eat food your level wil be Failed"},
    {240.0f, "Find and Defeat 1 Snake and 1 Mouse     HINT: To Maximize your Health You have to Eat food Item"},
    {360.0f,
     "Your Partner Is Under Attack Find And Secure your Partner Then take her Home HINT: Follow Blue Arrow if partner Die "
     "Level Failed"},
    {240.0f, "Your Partner is Hungry Go collect & Drop 2 to 4 Any Food items to Her in Home"},
    {240.0f, "Partner is Waiting Outside Go With Her & Defeat 2 Scorpions.(Do not let Partner DIE)"},
    {240.0f, "Your house is Under Attack Go & Find New Home also Bring your Partner with You.(Follow Green arrow)"},
    {240.0f, "Collect 2 to 3 Any Food In Your New Home."},
    {240.0f, "your Partner is under attack go out you have to Defeat all enemies (Save partner)"},
};

void set_text(const ho::Ref<ho::Text>& label, std::string text) {
    if (ho::Text* t = label.get()) t->text = std::move(text);
}

}  // namespace

const LevelBrief* level_brief(int levelload) {
    if (levelload < 0 || levelload >= static_cast<int>(std::size(briefs))) return nullptr;
    return &briefs[levelload];
}

std::string Play_Screen::timer_text(float seconds_left) {
    const int minutes = static_cast<int>(std::trunc(seconds_left / 60.0f)) % 60;
    const int seconds = static_cast<int>(std::trunc(std::fmod(seconds_left, 60.0f)));
    return std::to_string(minutes) + (seconds < 10 && seconds >= 0 ? ":0" : ":") + std::to_string(seconds);
}

void Play_Screen::awake() {
    // The panels answer a paused player; the level's world is what the pause holds.
    object().set_runs_while_held(true);
    hold_play_by_panel();
    // The level's root comes on before anything starts: the squirrel's start looks for the level's
    // partner to decide on its PARTNER button, and the director's start stages what the root holds.
    show_level_root();
    Squirrel_Selection = progress(world()).get(keys::selectedsquirrel);
    if (Squirrel_Selection < 0 || static_cast<std::size_t>(Squirrel_Selection) >= Selected_squirrel.size()) return;
    ho::Object* model = player.get();
    if (!model) return;
    // The fur goes on every part of the model, which is drawn as several renderers. The coat the
    // model was built with is taken off: a renderer's own texture wins over a named one.
    std::vector<ho::MeshRenderer*> renderers;
    model->get_components_in_children<ho::MeshRenderer>(renderers, true);
    for (ho::MeshRenderer* r : renderers) {
        r->texture.reset();
        r->texture_name = Selected_squirrel[static_cast<std::size_t>(Squirrel_Selection)];
    }
}

void Play_Screen::start() {
    Ads_bool = true;
    RewardShow = false;
    set_text(Reward_coins, "50");
    const ho::Scene* active = world().active_scene();
    scene = active ? active->build_index() : 0;
    world().set_time_scale(1.0f);
    apply_level();
    hide_banner();
}

void Play_Screen::show_level_root() {
    const int levelload = progress(world()).get(keys::levelload);
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (ho::Object* root = levels[i].get()) root->set_active(static_cast<int>(i) == levelload);
}

void Play_Screen::apply_level() {
    const int levelload = progress(world()).get(keys::levelload);
    show_level_root();
    if (const LevelBrief* brief = level_brief(levelload)) {
        gametimer = brief->time_limit;
        set_text(objective_text, brief->objective);
        if (level_title) set_text(level_title, "Level " + std::to_string(levelload + 1));
    }
}

void Play_Screen::update() {
    toggle_pause_by_key();
    show_panels();
    show_counters();
    if (time_bool) run_countdown();
    time_bool = Number == 0;
    hold_play_by_panel();
}

void Play_Screen::on_destroy() {
    world().set_play_held(false);
    if (auto* input = world().find_service<ho::Input>()) input->set_play_enabled(true);
}

void Play_Screen::hold_play_by_panel() {
    world().set_play_held(Number == pause_panel);
    world().service<ho::Input>().set_play_enabled(Number == play_panel);
}

void Play_Screen::on_application_pause(bool paused) {
    if (paused) pause_unasked();
}

void Play_Screen::on_application_focus(bool focused) {
    if (!focused) pause_unasked();
}

void Play_Screen::pause_unasked() {
    if (Number != play_panel) return;
    // No countdown running, no interstitial: that advert answers the pause button only.
    time_bool = false;
    Onclick_Playscreen(pause_panel);
}

void Play_Screen::toggle_pause_by_key() {
    // Escape on a keyboard, Start on a controller.
    if (!world().service<ho::Input>().key_down(ho::KeyCode::Escape)) return;
    if (Number == play_panel)
        Onclick_Playscreen(pause_panel);
    else if (Number == pause_panel)
        Onclick_Playscreen(play_panel);
}

void Play_Screen::show_panels() {
    for (std::size_t i = 0; i < PlayScreen.size(); ++i)
        if (ho::Object* panel = PlayScreen[i].get()) panel->set_active(static_cast<int>(i) == Number);
}

void Play_Screen::show_counters() {
    auto p = progress(world());
    const std::string nuts = std::to_string(p.get(keys::Nuts));
    set_text(Playerscreen_coins, nuts);
    set_text(Coins, std::to_string(p.get(keys::coins)));
    set_text(Nuts, nuts);
}

void Play_Screen::run_countdown() {
    gametimer -= time().delta_time();
    set_text(gametimertext, timer_text(gametimer));
    if (gametimer <= 0.0f) {
        gametimer = 0.0f;
        Number = failed_panel;
        hold_play_by_panel();
    }
}

void Play_Screen::Onclick_Playscreen(int numValue) {
    // Leaving the pause panel withdraws its pending freeze, so resuming within the delay never
    // stops a game the player has gone back to.
    if (Number == pause_panel && numValue != pause_panel) cancel_invoke("timecontrols");
    Number = numValue;
    hold_play_by_panel();
    if (numValue == pause_panel) {
        invoke("timecontrols", freeze_delay);
        if (time_bool) {
            time_bool = false;
            if (auto* ads = wiring::AdsController::Instance(world())) ads->ShowInterstitialAd();
        }
        return;
    }
    world().set_time_scale(1.0f);
    time_bool = true;
    hide_banner();
}

void Play_Screen::clear_screen(float time) { invoke("Clear", time); }

void Play_Screen::RewardVideo() {
    world().set_time_scale(1.0f);
    if (auto* ads = wiring::AdsController::Instance(world())) ads->ShowRewardedAd();
}

void Play_Screen::Reload_scen() {
    world().load_scene(scene);
    play_click();
}

void Play_Screen::Home() {
    play_click();
    progress(world()).set(keys::Screen_on, 0);
    world().load_scene(0);
    hide_banner();
}

void Play_Screen::Level_Clear_next() {
    auto p = progress(world());
    p.set(keys::levelclear, ho::saturating_add(p.get(keys::levelclear), 1));
    p.set(keys::Screen_on, 1);
    world().load_scene(0);
    p.set(keys::coins, ho::saturating_add(p.get(keys::coins), 50));
    hide_banner();
}

void Play_Screen::reward() {
    auto p = progress(world());
    p.set(keys::coins, ho::saturating_add(p.get(keys::coins), 50));
}

void Play_Screen::timecontrols() { world().set_time_scale(0.0f); }

void Play_Screen::Clear() { Onclick_Playscreen(cleared_panel); }

void Play_Screen::play_click() {
    if (ho::AudioSource* source = audio_source.get()) source->PlayOneShot(button_click_play);
}

void Play_Screen::hide_banner() {
    if (auto* ads = wiring::AdsController::Instance(world())) ads->HideBannerAdRec();
}

void register_play_screen(ho::Registry& registry) {
    registry.add<Play_Screen>("Play_Screen")
        .field("PlayScreen", &Play_Screen::PlayScreen)
        .field("Selected_squirrel", &Play_Screen::Selected_squirrel)
        .field("levels", &Play_Screen::levels)
        .field("player", &Play_Screen::player)
        .field("Playerscreen_coins", &Play_Screen::Playerscreen_coins)
        .field("gametimer", &Play_Screen::gametimer)
        .field("gametimertext", &Play_Screen::gametimertext)
        .field("audio_source", &Play_Screen::audio_source)
        .field("Coins", &Play_Screen::Coins)
        .field("Nuts", &Play_Screen::Nuts)
        .field("objective_text", &Play_Screen::objective_text)
        .field("level_title", &Play_Screen::level_title)
        .field("Reward_coins", &Play_Screen::Reward_coins)
        .field("button_click_play", &Play_Screen::button_click_play)
        .op("Onclick_Playscreen", &Play_Screen::Onclick_Playscreen)
        .op("clear_screen", &Play_Screen::clear_screen)
        .op("RewardVideo", &Play_Screen::RewardVideo)
        .op("Reload_scen", &Play_Screen::Reload_scen)
        .op("Home", &Play_Screen::Home)
        .op("Level_Clear_next", &Play_Screen::Level_Clear_next)
        .op("reward", &Play_Screen::reward)
        .op("timecontrols", &Play_Screen::timecontrols)
        .op("Clear", &Play_Screen::Clear);
}

}  // namespace game
