#pragma once
// The menu scene's one component. It shows one menu screen at a time (`Number`), fills the start-up
// and level-loading bars frame by frame, carries the music slider into the store, runs the carousel
// of squirrel models with a camera gliding between their stations (buying a model with coins),
// unlocks level buttons from the count of cleared levels, and loads the level scene.
//
// Screens: 0 start-up loading, 1 main menu, 2 carousel, 3 level selection (where the menu opens
// after a cleared level), 4 settings, 5 quit confirmation, 6 level loading.
//
// Everything the player does arrives through controls bound to the operations below.

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

#include <string>
#include <vector>

namespace game {

class Menu_Code : public ho::ComponentOf<Menu_Code> {
public:
    std::vector<ho::Ref<ho::Object>> Screen;
    static inline int Number = 0;
    static inline int lvl_number = 0;
    int value = 0;
    ho::Ref<ho::Image> loading_bar;
    ho::Ref<ho::Image> Play_Loadingbar;
    ho::Ref<ho::Slider> music;
    ho::Ref<ho::Slider> sound;
    std::vector<ho::Ref<ho::Object>> Squirrel_Detail;
    std::vector<ho::Ref<ho::Object>> Squirrel_Selection;
    int Squirrel_Selection_Counter = 0;
    ho::Ref<ho::Object> right;
    ho::Ref<ho::Object> left;
    std::vector<ho::Ref<ho::Object>> cubes;
    ho::Ref<ho::Object> Camera;
    ho::Ref<ho::Text> Player_coins;
    ho::Ref<ho::Text> Buy_coins;
    ho::Ref<ho::Object> NOcoins;
    ho::Ref<ho::Object> buy;
    ho::Ref<ho::Object> start_;  // "start" in the scene file; `start` is the first-frame hook
    ho::Ref<ho::Object> pricebox;
    float smoothTime = 0.33f;
    std::vector<ho::Ref<ho::Button>> LockButton;
    // By level (index "levelload"): the mark shown on the chosen level's button, and the text on
    // each button that shows the level's best time. Optional.
    std::vector<ho::Ref<ho::Object>> level_marks;
    std::vector<ho::Ref<ho::Text>> level_best_times;
    ho::Ref<ho::Object> next;
    ho::Ref<ho::AudioSource> audioo;
    bool loading_bool = false;
    std::string button_click = "click";
    static inline bool RewardShow = false;
    ho::Ref<ho::Object> no_vedio_availbe;

    void start() override;
    void update() override;

    void Onclick_Selecttion(int numValue);
    void Onclick_lvl_Selection(int Lvl_Value);
    void Lvl_Load();
    void NextToLoad();
    void Increment();
    void Decrement();
    void Squirrel_selection(int s);
    void Squirrel_Selection_next();
    void BuySquirrel();
    void NoCoins();
    void RewardVideo();
    void OnCLiclvedio_button();
    void QuitTheGame();

    static constexpr int loading_screen = 0;
    static constexpr int main_screen = 1;
    static constexpr int carousel_screen = 2;
    static constexpr int level_screen = 3;
    static constexpr int settings_screen = 4;
    static constexpr int quit_screen = 5;
    static constexpr int level_loading_screen = 6;
    static constexpr int last_model = 4;
    static constexpr int price_per_model = 500;
    static constexpr double bar_full = 0.99;
    static constexpr float loading_step = 0.009f;
    static constexpr float level_loading_step = 0.0035f;
    static constexpr float store_level_delay = 3.5f;
    static constexpr int level_scene = 1;

    // The price of model `index`: 500 coins a step along the carousel, model 0 free.
    static int price_of(int index) { return price_per_model * index; }
    // The screen Escape (or a controller's Back or B) goes back to from `screen`; the same screen
    // where there is nothing to go back to (the loading screens).
    static int screen_before(int screen);

private:
    void go_back_by_key();
    void fill_bars();
    void show_screens();
    void carry_music();
    void keep_counter_in_range();
    void glide_camera();
    void show_model();
    void show_texts();
    void offer_buy_or_start();
    void unlock_levels();
    void show_level_choice();
    void click();
    // The model the carousel shows, within 0 to 4 even between an arrow and the next frame's limits.
    int shown_model() const;
};

void register_menu_code(ho::Registry& registry);

}  // namespace game
