/*
 * A physics step that finds no path draws a point from the seeded generator, looks it up on the
 * navigation mesh and makes the result the agent's destination. For runs to repeat, awake has to
 * seed the generator before the first draw.
 */
#include "creatures/randommove.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"

namespace game {

ho::NavAgent* randommove::Agent() {
    if (!m_Agent) m_Agent.reset(get_component<ho::NavAgent>());
    return m_Agent.get();
}

void randommove::awake() { random_.seed(static_cast<std::uint32_t>(seed)); }

void randommove::fixed_update() {
    ho::NavAgent* agent = Agent();
    if (!agent) {
        ho::log_error("randommove on '{}': no NavAgent on its object", object().path());
        return;
    }
    if (!agent->has_path()) RandomBot();
}

// The engine's generator gives the same numbers everywhere; the standard distributions would not.
ho::vec3 randommove::random_in_unit_sphere() {
    // The top 24 of the 32 bits fit a float exactly and give -1 up to just under 1: 0 becomes -1
    // and 8388608 becomes 0.
    auto unit = [this] { return static_cast<float>(random_() >> 8) * (2.0f / 16777216.0f) - 1.0f; };
    for (;;) {
        const ho::vec3 p{unit(), unit(), unit()};
        // Points in the cube's corners are drawn again, which keeps the spread even: (0.9, 0.9,
        // 0.9) has a squared length of 2.43 and is dropped.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

void randommove::RandomBot() {
    ho::NavAgent* agent = Agent();
    if (!agent) return;
    const ho::vec3 wish = random_in_unit_sphere() * wander_radius + transform().position();
    const ho::NavMeshHit sampled = ho::Navigation::of(world()).sample_position(wish, wander_radius, ground_mask);
    // A failed sample sends the agent nowhere, and the next step draws again.
    agent->set_destination(sampled.position);
}

void register_randommove(ho::Registry& registry) {
    registry.add<randommove>("randommove").field("m_Agent", &randommove::m_Agent).field("seed", &randommove::seed).op("RandomBot", &randommove::RandomBot);
}

}  // namespace game
