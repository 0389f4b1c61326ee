#pragma once
// An ambient animal's mood: it rests until the squirrel first comes within `huntDist`, then bolts
// about at `runSpeed`; 15 seconds after the squirrel has gone it calms into strolling (5 s at 0.3)
// and idling (10 s) for as long as the squirrel stays away.

#include "platform/anim/animator.h"
#include "platform/core/registry.h"

namespace game {

class ScriptSwitcher : public ho::ComponentOf<ScriptSwitcher> {
public:
    int relaxingConter = 1;
    int huntDist = 10;
    float runSpeed = 6.0f;
    ho::Ref<ho::Object> mainPlayer;

    void start() override;
    void update() override;

    // Run by delayed calls.
    void PlayIdleAnim();
    void PlayingWalkAnim();

    // "resting" before the first hunt, "bolting" while hunted, "calming" after.
    const char* mood() const;

    static constexpr float calm_after = 15.0f;
    static constexpr float walk_for = 5.0f;
    static constexpr float idle_for = 10.0f;
    static constexpr float stroll_speed = 0.3f;

private:
    void play(const char* clip, float fade);
    void set_speed(float speed);

    // Calming starts only once it has bolted: an animal never hunted rests with nothing scheduled.
    bool hunted_ = false;
};

void register_script_switcher(ho::Registry& registry);

}  // namespace game
