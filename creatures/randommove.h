#pragma once
// Makes a creature wander: whenever its navigation agent has no path, every physics step, it is
// sent to a random reachable point within about 50 units.

#include "platform/core/registry.h"
#include "platform/nav/nav_agent.h"

#include <cstdint>
#include <random>

namespace game {

class randommove : public ho::ComponentOf<randommove> {
public:
    // Cache behind `Agent`.
    ho::Ref<ho::NavAgent> m_Agent;
    // Where the random points come from; the same seed wanders the same way in every run.
    int seed = 1;

    // The navigation agent on the creature's own object, looked up on first use.
    ho::NavAgent* Agent();

    void awake() override;
    void fixed_update() override;
    void RandomBot();

    static constexpr float wander_radius = 50.0f;
    static constexpr int ground_mask = 1;

private:
    ho::vec3 random_in_unit_sphere();
    std::mt19937 random_;
};

void register_randommove(ho::Registry& registry);

}  // namespace game
