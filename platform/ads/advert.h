#pragma once
// The full-screen advert a player sees, as a component on the advert's UI: its close control is a
// button bound to `Advert.close` (so a headless script closes it with `press Advert.close`) and its
// call to action one bound to `Advert.click`. A rewarded advert counts down in real time, the game
// paused or not (but not while the app is in the background); closed before the count reaches 0 it
// pays nothing.

#include "platform/core/component.h"
#include "platform/core/ref.h"

#include <functional>

namespace ho {

class Registry;
class Text;

class Advert : public ComponentOf<Advert> {
public:
    void close();
    void click();
    void update() override;
    // The close control says what pressing it does now.
    void refresh_label();

    bool pays_reward = false;
    float seconds_left = 0.0f;
    bool closed() const { return closed_; }
    bool reward_earned() const { return pays_reward && seconds_left <= 0.0f; }

    // Set by the screen that made it; `earned` is whether a rewarded advert ran its countdown out.
    std::function<void(bool earned)> on_close;
    std::function<void()> on_click;
    Ref<Text> close_label;

private:
    bool closed_ = false;
};

void register_advert(Registry& registry);

}  // namespace ho
