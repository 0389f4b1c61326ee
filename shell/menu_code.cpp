/*
 * Runs the menu as a small state machine polled every frame: the screen number and the carousel
 * counter are the state, button operations change them, and update derives what is shown from
 * them. Coins, unlocks, volume and the chosen level live in saved progress, which is read afresh
 * each frame, so a purchase shows without any notice being sent. Starting a level takes two things
 * running side by side, a bar filled per frame and a delayed store of the level number; the scene
 * loads once the bar is full and no store is pending.
 */
#include "shell/menu_code.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/prefs/saturate.h"
#include "shell/play_screen.h"
#include "shell/saved_progress.h"
#include "shell/wiring.h"

#include <algorithm>

namespace game {
namespace {

constexpr const char* who = "Menu_Code";

void set_shown(const ho::Ref<ho::Object>& ref, bool shown) {
    if (ho::Object* o = ref.get()) o->set_active(shown);
}

void set_text(const ho::Ref<ho::Text>& label, std::string text) {
    if (ho::Text* t = label.get()) t->text = std::move(text);
}

// Fills a bar by one step; the bars are authored images whose fill is the progress.
float fill_by(ho::Image& bar, float step) {
    // Returns the fill the image holds after the change, so callers compare that and not their own
    // sum.
    bar.set_fill_amount(bar.fill_amount() + step);
    return bar.fill_amount();
}

}  // namespace

void Menu_Code::start() {
    world().set_time_scale(1.0f);
    // Nothing on the menu is steered: its keys choose and press its buttons.
    world().service<ho::Input>().set_play_enabled(false);
    set_shown(NOcoins, false);
    // The screen number is static and outlives the scene: after a level load it can still be 6,
    // which would start filling the level bar again if it were not set here.
    Number = progress(world()).get(keys::Screen_on) == 1 ? level_screen : loading_screen;
    set_shown(next, false);
    RewardShow = false;
    // The slider shows the player's volume; its authored value is only the first run's.
    if (ho::Slider* slider = music.get()) slider->set_value(progress(world()).get(keys::music, slider->value()));
    if (auto* ads = wiring::AdsController::Instance(world())) ads->HideBannerAdRec();
}

// The order matters. Keys and bars may change the screen number, so they run before the screens
// are shown; the counter is brought into range before the camera, models, texts and buy button use
// it.
void Menu_Code::update() {
    go_back_by_key();
    fill_bars();
    show_screens();
    carry_music();
    keep_counter_in_range();
    glide_camera();
    show_model();
    show_texts();
    offer_buy_or_start();
    unlock_levels();
    show_level_choice();
}

// The chosen level (once one is chosen on this visit: NEXT shows then) and every level's best time.
void Menu_Code::show_level_choice() {
    // The NEXT button being active is the sign of a choice. The level number alone cannot tell, as
    // it is static and keeps the level from an earlier visit.
    const ho::Object* play = next.get();
    const bool chosen = play && play->active_self();
    for (std::size_t i = 0; i < level_marks.size(); ++i)
        if (ho::Object* mark = level_marks[i].get()) mark->set_active(chosen && static_cast<int>(i) == lvl_number);
    auto p = progress(world());
    for (std::size_t i = 0; i < level_best_times.size(); ++i) {
        ho::Text* label = level_best_times[i].get();
        if (!label) continue;
        // List positions start at 0 and the keys at 1, so the first label reads the best time of
        // 1. A time of 0 or less leaves the label empty.
        const float best = p.get(keys::best_time(static_cast<int>(i) + 1));
        label->text = best > 0.0f ? "BEST " + Play_Screen::play_time_text(best) : std::string();
    }
}

// Repeated presses from level selection go 3, 2, 1, 5 and then back to 1. Returning the screen
// itself tells the caller to do nothing, so the loading screens cannot be left and no click is
// heard.
int Menu_Code::screen_before(int screen) {
    switch (screen) {
    case carousel_screen:
    case settings_screen:
    case quit_screen: return main_screen;
    case level_screen: return carousel_screen;
    // At the main menu, going back means leaving: the quit question asks first.
    case main_screen: return quit_screen;
    default: return screen;
    }
}

void Menu_Code::go_back_by_key() {
    const auto& input = world().service<ho::Input>();
    if (!input.key_down(ho::KeyCode::Escape) && !input.key_down(ho::KeyCode::PadB)) return;
    const int before = screen_before(Number);
    if (before != Number) Onclick_Selecttion(before);
}

void Menu_Code::fill_bars() {
    // The step is per frame, not per second: from empty, 0.009 a frame reaches 0.99 in about 110
    // frames, whatever the frame rate.
    if (Number == loading_screen) {
        if (ho::Image* bar = require_ref(loading_bar, who, "loading_bar"))
            if (static_cast<double>(fill_by(*bar, loading_step)) >= bar_full) Number = main_screen;
        return;
    }
    if (Number != level_loading_screen) return;
    ho::Image* bar = require_ref(Play_Loadingbar, who, "Play_Loadingbar");
    if (!bar) return;
    // The fill is tested before it is raised, so the frame that completes the bar still returns
    // and loading is first tried on the next one. At 0.0035 a frame that takes about 283 frames;
    // above roughly 81 frames a second this is shorter than the 3.5 second store delay.
    if (static_cast<double>(bar->fill_amount()) < bar_full) {
        fill_by(*bar, level_loading_step);
        return;
    }
    // The level reads "levelload" on its first frame, so it is not loaded while the store of the
    // chosen level is still pending: on a fast device the bar is full before the 3.5 s are up.
    if (is_invoking("NextToLoad")) return;
    world().load_scene(level_scene);
}

// At most one screen is on; a number outside the list hides them all.
void Menu_Code::show_screens() {
    for (std::size_t i = 0; i < Screen.size(); ++i) set_shown(Screen[i], static_cast<int>(i) == Number);
}

// Writes the slider's value every frame, so start must load the stored volume into the slider
// first, or the authored value would overwrite the player's.
void Menu_Code::carry_music() {
    const ho::Slider* slider = music.get();
    if (!slider) return;
    auto p = progress(world());
    // The music channel follows the stored volume; this source keeps its own for the clicks.
    p.set(keys::music, slider->value());
}

// Arrows and direct selection may leave the counter outside the carousel until this runs: 5
// becomes 4 and -1 becomes 0.
void Menu_Code::keep_counter_in_range() {
    if (Squirrel_Selection_Counter < 1)
        Squirrel_Selection_Counter = 0;
    else if (Squirrel_Selection_Counter >= last_model)
        Squirrel_Selection_Counter = last_model;
}

int Menu_Code::shown_model() const { return std::clamp(Squirrel_Selection_Counter, 0, last_model); }

void Menu_Code::glide_camera() {
    ho::Object* camera = Camera.get();
    // A negative counter would turn into a huge index here and fail the size test below, leaving
    // the camera where it is.
    const auto counter = static_cast<std::size_t>(Squirrel_Selection_Counter);
    if (!camera || counter >= cubes.size()) return;
    ho::Object* station = cubes[counter].get();
    if (!station) return;
    ho::Transform& view = camera->transform();
    if (counter < Squirrel_Selection.size())
        if (ho::Object* model = Squirrel_Selection[counter].get()) view.look_at(model->transform().position());
    // The view stays level, turned as the menu itself is turned, so every station frames its model
    // the same way.
    view.set_local_euler_angles({0.0f, transform().local_euler_angles().y, 0.0f});
    // Each frame covers this share of the distance left, so the glide slows as it arrives: at
    // 0.33, a gap of 10 shrinks to 6.7 and then about 4.5. The limits keep the camera from
    // overshooting or backing away.
    const float t = std::clamp(smoothTime, 0.0f, 1.0f);
    const ho::vec3 p = view.position();
    view.set_position(p + (station->transform().position() - p) * t);
}

void Menu_Code::show_model() {
    for (std::size_t i = 0; i < Squirrel_Selection.size(); ++i) {
        const bool shown = static_cast<int>(i) == Squirrel_Selection_Counter;
        set_shown(Squirrel_Selection[i], shown);
        // The detail list may be shorter than the model list; models past its end simply show no
        // details.
        if (i < Squirrel_Detail.size()) set_shown(Squirrel_Detail[i], shown);
    }
    set_shown(right, Squirrel_Selection_Counter < last_model);
    set_shown(left, Squirrel_Selection_Counter != 0);
}

void Menu_Code::show_texts() {
    set_text(Player_coins, std::to_string(progress(world()).get(keys::coins)));
    set_text(Buy_coins, std::to_string(price_of(Squirrel_Selection_Counter)));
}

void Menu_Code::offer_buy_or_start() {
    // Model 0 is free and counts as owned without an unlock entry in the store; the others need a
    // stored 1.
    const bool owned =
        Squirrel_Selection_Counter == 0 || progress(world()).get(keys::unlock(Squirrel_Selection_Counter)) == 1;
    set_shown(buy, !owned);
    set_shown(start_, owned);
    set_shown(pricebox, !owned);
}

void Menu_Code::unlock_levels() {
    const int cleared = progress(world()).get(keys::levelclear);
    // Button i opens once i + 1 levels are cleared, so a count of 2 opens the first two. Buttons
    // are only ever switched on here, so one authored as usable stays usable.
    for (std::size_t i = 0; i < LockButton.size(); ++i)
        if (ho::Button* button = LockButton[i].get(); button && cleared >= static_cast<int>(i) + 1)
            button->interactable = true;
}

void Menu_Code::click() {
    if (ho::AudioSource* source = audioo.get()) source->PlayOneShot(button_click);
}

void Menu_Code::Onclick_Selecttion(int numValue) {
    Number = numValue;
    click();
}

// Keeps the choice in memory only; it reaches the store through NextToLoad.
void Menu_Code::Onclick_lvl_Selection(int Lvl_Value) {
    set_shown(next, true);
    lvl_number = Lvl_Value;
    click();
}

// Only starts the timer; the bar fills when the screen number becomes 6. The name must match the
// one fill_bars asks is_invoking about, or the level could load before its number is stored.
void Menu_Code::Lvl_Load() { invoke("NextToLoad", store_level_delay); }

// Reads the level number when the delay ends, so a choice changed during the wait is the one
// stored.
void Menu_Code::NextToLoad() { progress(world()).set(keys::levelload, lvl_number); }

void Menu_Code::Increment() {
    // Saturating keeps the counter at the integer limit instead of overflowing, since
    // Squirrel_selection accepts any number. The range of the carousel is applied by the next
    // update.
    Squirrel_Selection_Counter = ho::saturating_add(Squirrel_Selection_Counter, 1);
    click();
}

void Menu_Code::Decrement() {
    Squirrel_Selection_Counter = ho::saturating_add(Squirrel_Selection_Counter, -1);
    click();
}

void Menu_Code::Squirrel_selection(int s) { Squirrel_Selection_Counter = s; }

// Stores the clamped index, so a press in the same frame as an arrow cannot save a model beyond
// the carousel.
void Menu_Code::Squirrel_Selection_next() { progress(world()).set(keys::selectedsquirrel, shown_model()); }

void Menu_Code::BuySquirrel() {
    click();
    // The model on show: an arrow pressed in this frame has not been brought back into range yet,
    // and there is no model beyond the last to pay for.
    const int model = shown_model();
    const int price = price_of(model);
    auto p = progress(world());
    // Having exactly the price is enough: 1000 coins buy model 2 and leave 0. With fewer, nothing
    // is stored and the notice shows for one second until NoCoins hides it.
    if (p.get(keys::coins) < price) {
        set_shown(NOcoins, true);
        invoke("NoCoins", 1.0f);
        return;
    }
    p.set(keys::coins, p.get(keys::coins) - price);
    p.set(keys::unlock(model), 1);
}

void Menu_Code::NoCoins() { set_shown(NOcoins, false); }

void Menu_Code::RewardVideo() {
    // Unlike start, which passes over a missing ad controller in silence, this logs an error, as
    // the player has asked for the video.
    if (auto* ads = wiring::AdsController::Instance(world()))
        ads->ShowRewardedAd();
    else
        ho::log_error("{}: no ad controller for the rewarded video", who);
}

void Menu_Code::OnCLiclvedio_button() {
    set_shown(no_vedio_availbe, false);
    RewardShow = false;
}

void Menu_Code::QuitTheGame() {
    world().service<ho::Device>().quit();
    ho::log_info("Game is exiting");
}

// The strings are the names by which scenes and bound controls reach these members, so they must
// stay as they are when a C++ member is renamed; start_ already differs from its "start".
void register_menu_code(ho::Registry& registry) {
    registry.add<Menu_Code>("Menu_Code")
        .field("Screen", &Menu_Code::Screen)
        .field("loading_bar", &Menu_Code::loading_bar)
        .field("Play_Loadingbar", &Menu_Code::Play_Loadingbar)
        .field("music", &Menu_Code::music)
        .field("sound", &Menu_Code::sound)
        .field("Squirrel_Detail", &Menu_Code::Squirrel_Detail)
        .field("Squirrel_Selection", &Menu_Code::Squirrel_Selection)
        .field("Squirrel_Selection_Counter", &Menu_Code::Squirrel_Selection_Counter)
        .field("right", &Menu_Code::right)
        .field("left", &Menu_Code::left)
        .field("cubes", &Menu_Code::cubes)
        .field("Camera", &Menu_Code::Camera)
        .field("Player_coins", &Menu_Code::Player_coins)
        .field("Buy_coins", &Menu_Code::Buy_coins)
        .field("NOcoins", &Menu_Code::NOcoins)
        .field("buy", &Menu_Code::buy)
        .field("start", &Menu_Code::start_)
        .field("pricebox", &Menu_Code::pricebox)
        .field("smoothTime", &Menu_Code::smoothTime)
        .field("LockButton", &Menu_Code::LockButton)
        .field("level_marks", &Menu_Code::level_marks)
        .field("level_best_times", &Menu_Code::level_best_times)
        .field("next", &Menu_Code::next)
        .field("audioo", &Menu_Code::audioo)
        .field("button_click", &Menu_Code::button_click)
        .field("no_vedio_availbe", &Menu_Code::no_vedio_availbe)
        .op("Onclick_Selecttion", &Menu_Code::Onclick_Selecttion)
        .op("Onclick_lvl_Selection", &Menu_Code::Onclick_lvl_Selection)
        .op("Lvl_Load", &Menu_Code::Lvl_Load)
        .op("NextToLoad", &Menu_Code::NextToLoad)
        .op("Increment", &Menu_Code::Increment)
        .op("Decrement", &Menu_Code::Decrement)
        .op("Squirrel_selection", &Menu_Code::Squirrel_selection)
        .op("Squirrel_Selection_next", &Menu_Code::Squirrel_Selection_next)
        .op("BuySquirrel", &Menu_Code::BuySquirrel)
        .op("NoCoins", &Menu_Code::NoCoins)
        .op("RewardVideo", &Menu_Code::RewardVideo)
        .op("OnCLiclvedio_button", &Menu_Code::OnCLiclvedio_button)
        .op("QuitTheGame", &Menu_Code::QuitTheGame);
}

}  // namespace game
