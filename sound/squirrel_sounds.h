#pragma once
// What the player's squirrel sounds like, heard from her state each frame: footsteps by the
// surface under her (grass, wood, the water's edge), quicker and harder when she runs, claws on
// bark as she climbs, a thud when she lands, the bite and the bite that meets a creature, picking
// food up and letting it go, eating, drinking, storing food, and the passages of the hollow.

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "sound/cues.h"
#include "sound/river.h"

#include <string>
#include <vector>

namespace game {

class CreatureSounds;
class Player;

enum class Surface { grass, wood, water };
const char* footstep_clip(Surface surface);

class SquirrelSounds {
public:
    // Forgets the squirrel of the scene before.
    void reset();
    // `creatures` gives the voice of a creature bitten.
    void hear(ho::World& world, const River& river, Cues& cues, CreatureSounds& creatures);
    // True while she is inside the hollow (or the new home): the woodland is muffled there.
    bool indoors() const { return indoors_; }
    // Where she is, if there is a squirrel.
    const ho::vec3* position() const { return found_ ? &position_ : nullptr; }
    Surface surface() const { return surface_; }

    // Metres between footfalls walking and running, and the speed above which she runs.
    static constexpr float walk_stride = 0.35f;
    static constexpr float run_stride = 0.55f;
    static constexpr float climb_stride = 0.35f;
    static constexpr float run_speed = 1.6f;
    // Seconds off the ground before touching down is a landing.
    static constexpr float landing_after = 0.3f;

private:
    void hear_steps(ho::World& world, const River& river, Cues& cues, const ho::Object& squirrel);
    void hear_actions(ho::World& world, Player& player, Cues& cues, CreatureSounds& creatures);
    void hear_loops(Cues& cues, bool eating, bool drinking);
    Surface surface_under(const River& river, const ho::Object& squirrel) const;

    bool found_ = false;
    ho::vec3 position_{0.0f};
    float stride_left_ = 0.0f;
    float airborne_ = 0.0f;
    bool grounded_ = true;
    Surface surface_ = Surface::grass;
    int bites_made_ = 0;
    int bites_landed_ = 0;
    ho::Ref<ho::Object> carried_;
    bool entered_ = false, entered2_ = false;
    int nuts_ = -1, coins_ = -1;
    bool indoors_ = false;
    ho::VoiceId eating_ = 0, drinking_ = 0;
};

}  // namespace game
