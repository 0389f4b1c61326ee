#pragma once
// Turns the held keys of the touch-controls layer into the poses of the player squirrel's model:
// each key asks for one pose and clears the ones it competes with. Rearing up ("up") settles into
// standing half a second later, crouching ("down") into standing and idling. Moving the squirrel is
// the locomotion's business; eating, drinking and dying set their own poses from the game side.

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

#include <string_view>

namespace ho {
class Registry;
}

namespace game {

class Squirrel : public ho::ComponentOf<Squirrel> {
public:
    // The model's animation controller, taken from this object on the first frame.
    ho::Ref<ho::Animator> squirrel;

    void start() override;
    void update() override;

    // Half a second after rearing up: standing.
    ho::Routine stand();
    // Half a second after crouching: idling.
    ho::Routine idle();

private:
    void set(std::string_view name, bool value);
};

void register_squirrel(ho::Registry& registry);

}  // namespace game
