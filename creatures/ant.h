#pragma once
// Drives a creature model's animation controller from the keys held, row by row (a later row wins
// over an earlier one in the same frame), and swaps its model's material with the keys 1 and 2.

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

#include <string>
#include <vector>

namespace game {

class Ant : public ho::ComponentOf<Ant> {
public:
    ho::Ref<ho::Animator> ant;
    // The object whose MeshRenderer takes the swapped material.
    ho::Ref<ho::Object> mesh;
    // Material choices, as texture names; slots 0 and 1 are used.
    std::vector<std::string> materials;

    void start() override;
    void update() override;

    // Half a second later: back to "idle", the turns and one-off moves cleared.
    ho::Routine idle();

private:
    void set(std::initializer_list<const char*> on, std::initializer_list<const char*> off);
    void wear(std::size_t slot);
};

void register_ant(ho::Registry& registry);

}  // namespace game
