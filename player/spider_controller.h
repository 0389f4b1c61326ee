#pragma once
// Turns the touch controls into a camera-relative direction and drives the body with it every
// physics step; turning the body never drags the camera's target along.

#include "platform/core/registry.h"
#include "player/spider.h"
#include "shell/wiring.h"

namespace game {

class SpiderController : public ho::ComponentOf<SpiderController> {
public:
    ho::Ref<Spider> spider;
    ho::Ref<wiring::SmoothCamera> smoothCam;

    void fixed_update() override;
    void update() override;

    // The input of this physics step, in world space, at most unit length.
    ho::vec3 getInput() const;
};

// Swaps between the player's controller and an automatic walker, with their cameras.
class SpiderModeSwitch : public ho::ComponentOf<SpiderModeSwitch> {
public:
    ho::Ref<SpiderController> spiderController;
    ho::Ref<ho::Component> spiderNPC;
    ho::Ref<ho::Component> controllerCam;
    ho::Ref<ho::Component> npcCam;

    void start() override;
    void update() override;
};

// Locks the cursor for play, and reloads the scene on Escape.
class GeneralSettings : public ho::ComponentOf<GeneralSettings> {
public:
    void awake() override;
    void update() override;
};

void register_spider_controller(ho::Registry& registry);

}  // namespace game
