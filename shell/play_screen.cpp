/*
 * Runs the level's screen from one value, Number, which names the panel shown and from which the
 * world hold, the player's input and the countdown follow. awake readies the level's root and the
 * fur, start loads the time limit and objective, and update then reads the pause key, switches
 * panels, refreshes labels and counts down. Buttons, the pause key and delayed calls change panels
 * through Onclick_Playscreen, while a run-out clock sets Number itself. Clearing goes from
 * clear_screen, which fixes the time, through a delayed Clear to keep_best_time. The level choice,
 * coins and best times pass between scenes through the preference store.
 */
#include "shell/play_screen.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/prefs/saturate.h"
#include "shell/saved_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr const char* who = "Play_Screen";

// The objective of each level, proofread: each keeps its meaning and its numbers.
constexpr LevelBrief briefs[] = {
    {240.0f, "Find your home.  HINT: Your home is in a tree near the river."},
    {240.0f, "Find and eat nuts and other fruits to get full health, and drink water."},
    {360.0f, "Find and collect 5 edible items and drop them into your home.  HINT: If you eat food, you fail the level."},
    {240.0f, "Find and defeat 1 snake and 1 mouse.  HINT: To get your health up, eat food items."},
    {360.0f,
     "Your partner is under attack. Find and save her, then take her home.  HINT: Follow the blue arrow. If your "
     "partner dies, you fail the level."},
    {240.0f, "Your partner is hungry. Collect 2 to 4 food items and drop them for her at home."},
    {240.0f, "Your partner is waiting outside. Go with her and defeat 2 scorpions. (Do not let your partner die.)"},
    {240.0f, "Your house is under attack. Find the new home and bring your partner with you. (Follow the green arrow.)"},
    {240.0f, "Collect 2 to 3 food items in your new home."},
    {240.0f, "Your partner is under attack. Go out and defeat all the enemies. (Save your partner.)"},
};

// A label that is not set is skipped, which is what lets the optional labels stay empty in a
// scene.
void set_text(const ho::Ref<ho::Text>& label, std::string text) {
    if (ho::Text* t = label.get()) t->text = std::move(text);
}

}  // namespace

// The pointer leads into a constant table, so it stays valid for the whole run. An index outside 0
// to 9 gives null, which callers must test for.
const LevelBrief* level_brief(int levelload) {
    if (levelload < 0 || levelload >= static_cast<int>(std::size(briefs))) return nullptr;
    return &briefs[levelload];
}

// Fractions are cut off, not rounded: 185.9 gives 3 minutes and 5 seconds, "3:05". run_countdown
// passes its value before clamping it, so the last one can lie just below zero; -0.01 cuts to 0
// and still shows "0:00".
std::string Play_Screen::timer_text(float seconds_left) {
    const int minutes = static_cast<int>(std::trunc(seconds_left / 60.0f)) % 60;
    const int seconds = static_cast<int>(std::trunc(std::fmod(seconds_left, 60.0f)));
    return std::to_string(minutes) + (seconds < 10 && seconds >= 0 ? ":0" : ":") + std::to_string(seconds);
}

// Rounds to a whole second before splitting, so 59.6 becomes 60 and reads "1:00", never "0:60".
// Negative times show as "0:00", and minutes run on past 59 without wrapping.
std::string Play_Screen::play_time_text(float seconds) {
    const int whole = std::max(0, static_cast<int>(std::lround(seconds)));
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// A reason not listed gives an empty string, never null, so the result can be assigned to a label
// as it is.
const char* Play_Screen::fail_reason_line(std::string_view reason) {
    if (reason == "time") return "Time is up";
    if (reason == "partner") return "The partner fell";
    if (reason == "health") return "You fell";
    if (reason == "thirst") return "Too thirsty";
    if (reason == "level") return "You ate what you were to carry home";
    return "";
}

void Play_Screen::awake() {
    // The panels answer a paused player; the level's world is what the pause holds.
    object().set_runs_while_held(true);
    hold_play_by_panel();
    // The level's root comes on before anything starts: the squirrel's start looks for the level's
    // partner to decide on its PARTNER button, and the director's start stages what the root holds.
    show_level_root();
    Squirrel_Selection = progress(world()).get(keys::selectedsquirrel);
    // A saved index with no entry in Selected_squirrel leaves the model in the coat it was built
    // with.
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
    // Kept for Reload_scen; with no active scene it falls back to 0, the scene Home loads.
    scene = active ? active->build_index() : 0;
    // Home and Reload_scen leave without touching the time scale, so a level entered after a
    // frozen pause must not rely on finding it at 1.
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
    // For a level outside the table the authored gametimer stays and time_limit_ remains 0, which
    // in turn keeps clear_screen from recording a time.
    if (const LevelBrief* brief = level_brief(levelload)) {
        gametimer = brief->time_limit;
        time_limit_ = brief->time_limit;
        set_text(objective_text, brief->objective);
        if (level_title) set_text(level_title, "Level " + std::to_string(levelload + 1));
    }
}

void Play_Screen::update() {
    toggle_pause_by_key();
    show_panels();
    show_counters();
    if (time_bool) run_countdown();
    // Set after the countdown step, so a return to the play panel made by writing Number alone
    // starts the clock one frame later; Onclick_Playscreen sets time_bool itself and does not
    // wait.
    time_bool = Number == 0;
    show_goal();
    show_fail_reason();
    // Repeated each frame because Number is public: a change made without Onclick_Playscreen still
    // reaches the hold and the input by the end of the frame.
    hold_play_by_panel();
}

// The hold and the input switch belong to the world, not to this component. Left as they are on
// the pause panel, they would carry over into whatever the world runs next.
void Play_Screen::on_destroy() {
    world().set_play_held(false);
    if (auto* input = world().find_service<ho::Input>()) input->set_play_enabled(true);
}

// The two conditions differ on purpose: on a cut-scene or the start card the world keeps running
// while the controls are off, and only the pause panel holds the world too.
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
    // If both the pause and the focus event arrive for one switch away, the second finds Number
    // already at pause_panel and stops here. Cleared, failed and cut-scene panels are left alone
    // as well.
    if (Number != play_panel) return;
    // No countdown running, no interstitial: that advert answers the pause button only.
    time_bool = false;
    Onclick_Playscreen(pause_panel);
}

void Play_Screen::toggle_pause_by_key() {
    // Escape on a keyboard, Start on a controller.
    if (!world().service<ho::Input>().key_down(ho::KeyCode::Escape)) return;
    // The else is needed: Onclick_Playscreen changes Number at once, so two separate tests would
    // pause and resume on the same key press. On other panels the key does nothing.
    if (Number == play_panel)
        Onclick_Playscreen(pause_panel);
    else if (Number == pause_panel)
        Onclick_Playscreen(play_panel);
}

void Play_Screen::show_goal() {
    ho::Text* line = goal_text.get();
    if (!line) return;
    // Looked up once: a search of the scene every frame would cost more than the line itself.
    if (!director_found_) {
        // Set before the result is known, so a scene without a director is searched once and then
        // just shows an empty line.
        director_found_ = true;
        director_.reset(world().find_object_of_type<wiring::level1>());
    }
    const wiring::level1* director = director_.get();
    line->text = director ? director->goal_line() : std::string();
}

void Play_Screen::show_fail_reason() {
    if (ho::Text* line = fail_reason_text.get()) line->text = fail_reason_line(fail_reason);
}

void Play_Screen::show_panels() {
    // Number is compared with list positions, so a value with no entry in PlayScreen turns every
    // panel off.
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
    // With 0.01 seconds left and a frame of 0.016, gametimer reaches -0.006 and is put back to 0.
    // Number is set directly, which avoids Onclick_Playscreen setting time_bool to true again;
    // update then finds Number off the play panel and stops the clock.
    if (gametimer <= 0.0f) {
        gametimer = 0.0f;
        note_failure("time");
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
        // The world is held at once, but the time scale drops to 0 only after freeze_delay. That
        // is 2.5 seconds against the advert controller's default delay of 2, so with the defaults
        // the interstitial is due before the freeze.
        invoke("timecontrols", freeze_delay);
        // Only a pause from a running countdown asks for an advert. Clearing the flag first means
        // a second call for the pause panel asks for none.
        if (time_bool) {
            time_bool = false;
            if (auto* ads = wiring::AdsController::Instance(world())) ads->ShowInterstitialAd();
        }
        // Going on would set the time scale to 1 and restart the countdown, undoing the pause.
        return;
    }
    world().set_time_scale(1.0f);
    time_bool = true;
    hide_banner();
}

void Play_Screen::clear_screen(float time) {
    // The clock stops for the record when the goal is met, not when the panel comes up after it.
    if (clear_time_ < 0.0f && time_limit_ > 0.0f) clear_time_ = time_limit_ - gametimer;
    invoke("Clear", time);
}

void Play_Screen::RewardVideo() {
    world().set_time_scale(1.0f);
    if (auto* ads = wiring::AdsController::Instance(world())) ads->ShowRewardedAd();
}

// levelload is not changed, so the reloaded scene stages the same level again.
void Play_Screen::Reload_scen() {
    world().load_scene(scene);
    play_click();
}

void Play_Screen::Home() {
    play_click();
    // 0 opens the menu on its loading screen, whereas Level_Clear_next stores 1 to open it on the
    // level buttons.
    progress(world()).set(keys::Screen_on, 0);
    world().load_scene(0);
    hide_banner();
}

void Play_Screen::Level_Clear_next() {
    auto p = progress(world());
    // The saturating sum stops at the largest int instead of overflowing, which for a signed int
    // would be undefined.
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

void Play_Screen::Clear() {
    Onclick_Playscreen(cleared_panel);
    keep_best_time();
}

// Once a clear, however often the cleared panel is asked for; only a quicker time replaces the best.
void Play_Screen::keep_best_time() {
    if (best_time_kept_ || clear_time_ < 0.0f) return;
    const int levelload = progress(world()).get(keys::levelload);
    // Keeps a level number outside the table from creating a best-time key that all_keys does not
    // list.
    if (!level_brief(levelload)) return;
    best_time_kept_ = true;
    auto p = progress(world());
    // levelload counts from 0 and the best-time keys from 1, so level index 0 is stored under
    // "best_time_1".
    const FloatKey key = keys::best_time(levelload + 1);
    const float best = p.get(key);
    // An absent key reads 0, so zero or less means no record yet. With a best of 70, a clear in 65
    // replaces it, while one in 80 leaves it; the line below reads the key again and so shows the
    // best after this decision.
    if (best <= 0.0f || clear_time_ < best) p.set(key, clear_time_);
    set_text(clear_time_text, "Time " + play_time_text(clear_time_) + "   Best " + play_time_text(p.get(key)));
}

void Play_Screen::play_click() {
    if (ho::AudioSource* source = audio_source.get()) source->PlayOneShot(button_click_play);
}

void Play_Screen::hide_banner() {
    if (auto* ads = wiring::AdsController::Instance(world())) ads->HideBannerAdRec();
}

// "timecontrols" and "Clear" are also the strings given to invoke and cancel_invoke, so a rename
// has to change both places together.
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
        .field("goal_text", &Play_Screen::goal_text)
        .field("fail_reason_text", &Play_Screen::fail_reason_text)
        .field("clear_time_text", &Play_Screen::clear_time_text)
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
