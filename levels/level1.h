#pragma once
// The level director: turns the level scene, which holds all ten levels, into the level chosen in
// the menu. On its first frame it stages that level (start point, its objects, a cut-scene for levels
// 1 and 8); every frame it shows or hides the guidance marker and checks the level's own success and
// failure conditions, asking the level screen for the cleared panel 3 s later or the failed panel
// 2 s later.

#include "platform/core/registry.h"
#include "platform/timeline/timeline_director.h"
#include "shell/wiring.h"

#include <vector>

namespace game {

class level1 : public ho::ComponentOf<level1, wiring::level1> {
public:
    ho::Ref<ho::Object> follow;
    ho::Ref<wiring::Play_Screen> play_Screen_obj;
    ho::Ref<ho::Object> waypoint;
    ho::Ref<ho::Object> House2;
    ho::Ref<ho::Object> tree2;
    std::vector<ho::Ref<ho::Object>> level_start_position;
    ho::Ref<ho::TimelineDirector> level_1_timeline;
    ho::Ref<ho::Object> BOTTOM_TEXT;
    ho::Ref<ho::Object> skip;
    ho::Ref<ho::Object> player_model;
    ho::Ref<ho::Object> objsc;
    ho::Ref<ho::Object> Player;
    std::vector<ho::Ref<ho::Object>> obj;
    ho::Ref<ho::Object> last_point;
    float distance = 0.0f;
    ho::Ref<ho::Object> start_player_point;
    bool Squirrel_position = false;
    bool Squirrel_pos = false;
    ho::Ref<ho::Object> Enemy_1;
    ho::Ref<ho::Object> Start_player_level4;
    ho::Ref<ho::Object> Enemy_2;
    ho::Ref<ho::Object> partner_lvl5;
    ho::Ref<ho::Object> Clear_point;
    ho::Ref<ho::Object> effect;
    ho::Ref<ho::Object> pointer;
    ho::Ref<ho::Object> objec;
    ho::Ref<ho::Object> scor;
    ho::Ref<ho::Object> partner_lvl6;
    ho::Ref<ho::Object> folw_btn;
    ho::Ref<ho::Object> partner_lvl7;
    ho::Ref<ho::Object> scorpion_1;
    ho::Ref<ho::Object> scorpion_2;
    ho::Ref<ho::Object> partner_lvl8;
    ho::Ref<ho::Object> skipp;
    ho::Ref<ho::Object> last_point_lvl8;
    float distance_lvl8 = 0.0f;
    ho::Ref<ho::TimelineDirector> level8__timeline;
    ho::Ref<ho::Object> partner_lvl9;
    ho::Ref<ho::Object> partner_lvl10;
    ho::Ref<ho::Object> enemy_1;
    ho::Ref<ho::Object> enemy_2;
    ho::Ref<ho::Object> enemy_3;

    void start() override;
    void update() override;
    void on_trigger_enter(ho::Collider& other) override;

    // Run by delayed calls (the skip controls call the first two as well).
    void stoptimeline();
    void stoptimeline8();
    void on_level_play();
    void on_level_play8();
    void Bottomtxt();
    void dead();

    std::string goal_line() const override;

    static constexpr float success_delay = 3.0f;
    static constexpr float failure_delay = 2.0f;

private:
    void stage(int level);
    void check(int level);
    void move_to_start(int level);
    void begin_play();
    void succeed();
    // `reason` as the failed panel gives it (wiring::Play_Screen::fail_reason).
    void fail(const char* reason);
    void hide_pointer();
    wiring::Play_Screen* screen();
    std::string partner_goal(const char* doing, const ho::Ref<ho::Object>& partner) const;

    bool success_reported_ = false;
    // Why the pending failed panel comes up.
    const char* failure_reason_ = "level";
};

void register_level1(ho::Registry& registry);

}  // namespace game
