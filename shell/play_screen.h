#pragma once
// The screen around play: one panel shown at a time, the level's objective and time limit, the
// countdown, the coin and nut counters, the chosen squirrel's fur, and the ways out
// of a level. It decides nothing about winning or losing: the level director and the player ask it
// for the cleared and failed panels, and the countdown running out shows the failed panel.
//
// Panels: 0 play, 1 pause, 2 level cleared, 3 level failed, 4 cut-scene, 5 none of its own,
// 6 level start.

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"
#include "shell/wiring.h"

#include <string>
#include <vector>

namespace game {

class Play_Screen : public ho::ComponentOf<Play_Screen, wiring::Play_Screen> {
public:
    std::vector<ho::Ref<ho::Object>> PlayScreen;
    int scene = 0;
    int value = 0;
    int Squirrel_Selection = 0;
    std::vector<std::string> Selected_squirrel;  // fur texture names, by model index
    std::vector<ho::Ref<ho::Object>> Lvlclear;
    std::vector<ho::Ref<ho::Object>> levels;
    ho::Ref<ho::Object> player;
    ho::Ref<ho::Text> Playerscreen_coins;
    float gametimer = 0.0f;
    bool time_bool = false;
    ho::Ref<ho::Text> gametimertext;
    ho::Ref<ho::AudioSource> audio_source;
    ho::Ref<ho::Text> Coins;
    ho::Ref<ho::Text> Nuts;
    ho::Ref<ho::Text> objective_text;
    ho::Ref<ho::Text> Reward_coins;
    // The start panel's heading: "Level" and the level's number over its objective. Optional.
    ho::Ref<ho::Text> level_title;
    // The HUD's objective line during play, with the level's progress. Optional.
    ho::Ref<ho::Text> goal_text;
    // The failed panel's line saying why. Optional.
    ho::Ref<ho::Text> fail_reason_text;
    // The cleared panel's line with this clear's time and the level's best. Optional.
    ho::Ref<ho::Text> clear_time_text;
    std::string button_click_play = "click";
    bool Ads_bool = false;
    static inline bool RewardShow = false;

    void awake() override;
    void start() override;
    void update() override;
    void on_destroy() override;
    // Away from the game (another window, the phone's home screen) pauses play as the pause
    // button does, without its advert: the player did not ask.
    void on_application_pause(bool paused) override;
    void on_application_focus(bool focused) override;

    void Onclick_Playscreen(int numValue) override;
    void clear_screen(float time) override;

    void RewardVideo();
    void Reload_scen();
    void Home();
    void Level_Clear_next();
    void reward();

    // Run by delayed calls.
    void timecontrols();
    void Clear();

    static constexpr int play_panel = 0;
    static constexpr int pause_panel = 1;
    static constexpr int cleared_panel = 2;
    static constexpr int failed_panel = 3;
    // The level's start card, before its clock runs.
    static constexpr int start_panel = 6;
    static constexpr float freeze_delay = 2.5f;

    // The countdown as a clock shows it: minutes, and seconds in two digits ("3:05", "0:09").
    static std::string timer_text(float seconds_left);
    // A time of play as the cleared panel and the level buttons show it: "1:05".
    static std::string play_time_text(float seconds);
    // What the failed panel says for a reason of fail_reason ("time" → "Time is up").
    static const char* fail_reason_line(std::string_view reason);

    // Seconds of play when the level's goal was first met; negative before.
    float clear_time() const { return clear_time_; }

private:
    // Play holds on the pause panel, and its controls reach the squirrel only on the play panel.
    void hold_play_by_panel();
    void pause_unasked();
    void toggle_pause_by_key();
    void show_panels();
    void show_counters();
    void run_countdown();
    void apply_level();
    void show_level_root();
    void play_click();
    void hide_banner();
    void show_goal();
    void show_fail_reason();
    void keep_best_time();

    ho::Ref<wiring::level1> director_;
    bool director_found_ = false;
    float time_limit_ = 0.0f;
    float clear_time_ = -1.0f;
    bool best_time_kept_ = false;
};

struct LevelBrief {
    float time_limit;
    const char* objective;
};
// The objective and time limit of each level, by "levelload" (0 to 9).
const LevelBrief* level_brief(int levelload);

void register_play_screen(ho::Registry& registry);

}  // namespace game
