/*
 * Turns the squirrel's state into sound by comparing each frame with what was kept from the last.
 * hear() is the entry: it looks the player up, takes a silent baseline when she is newly found,
 * then passes her on to the footsteps, the one-shot actions and the held loops. Counters, flags
 * and the carried object are stored again after each comparison, so a change sounds once. The same
 * pass leaves behind the position, surface and indoors flag that the accessors report.
 */
#include "sound/squirrel_sounds.h"

#include "platform/core/object.h"
#include "player/player.h"
#include "player/spider.h"
#include "shell/saved_progress.h"
#include "shell/wiring.h"
#include "sound/creature_sounds.h"

#include <cmath>

namespace game {
namespace {

// How loud each of her sounds is, before distance.
constexpr float step_volume = 0.45f;
constexpr float run_step_volume = 0.6f;
constexpr float action_volume = 0.8f;
constexpr float loop_volume = 0.7f;
// The bite, its hit and the cry start together: each is kept down so that their sum stays clear
// of the mix's limit.
constexpr float bite_volume = 0.6f;

// Within this of the river's water, a step is at the water's edge.
constexpr float water_edge = 1.5f;

// Climbs from the part to its root, so hitting a child of a trunk counts as wood; null gives
// false. rfind(..., 0) == 0 tests a prefix: "Trunk_02" matches, "OldTrunk" does not.
bool is_wood(const ho::Object* part) {
    for (const ho::Object* o = part; o; o = o->parent()) {
        const std::string& name = o->name();
        if (name.rfind("Trunk", 0) == 0 || name.rfind("Branch", 0) == 0 || name.rfind("Log", 0) == 0 ||
            o->compare_tag("house"))
            return true;
    }
    return false;
}

}  // namespace

const char* footstep_clip(Surface surface) {
    switch (surface) {
        case Surface::wood: return "footstep_wood";
        case Surface::water: return "footstep_water";
        case Surface::grass: break;
    }
    return "footstep_grass";
}

// The counts of nuts and coins go back to -1, so the next ones read become a baseline and are not
// heard as food stored.
void SquirrelSounds::reset() { *this = SquirrelSounds{}; }

void SquirrelSounds::hear(ho::World& world, const River& river, Cues& cues, CreatureSounds& creatures) {
    Player* player = find_one<Player>(world);
    // Without a player both loops are stopped, and clearing found_ makes her next appearance take
    // a new baseline.
    if (!player) {
        found_ = false;
        hear_loops(cues, false, false);
        return;
    }
    const bool first = !found_;
    found_ = true;
    // Without this, a squirrel found with five bites already made would be heard biting at once,
    // and her distance from the old position would count as movement.
    if (first) {
        position_ = player->transform().position();
        bites_made_ = player->bites_made;
        bites_landed_ = player->bites_landed;
        entered_ = player->On_enter;
        entered2_ = player->On_enter2;
    }
    // Steps go first: they bring position_ up to date, and the loops below are placed by it.
    hear_steps(world, river, cues, player->object());
    hear_actions(world, *player, cues, creatures);
    indoors_ = player->On_enter || player->On_enter2;
    hear_loops(cues, player->eat && player->object_picked, player->drink);
}

Surface SquirrelSounds::surface_under(const River& river, const ho::Object& squirrel) const {
    const auto* spider = squirrel.get_component<Spider>();
    // Wood is asked before water, so a log lying in the river sounds of wood.
    if (spider && is_wood(spider->hitInfo.object)) return Surface::wood;
    if (river.distance(squirrel.transform().position()) < water_edge) return Surface::water;
    return Surface::grass;
}

void SquirrelSounds::hear_steps(ho::World& world, const River& river, Cues& cues, const ho::Object& squirrel) {
    const ho::vec3 now = squirrel.transform().position();
    const float moved = glm::length(now - position_);
    // Stored before the early return below, so the frame after a jump measures from where she
    // arrived.
    position_ = now;
    const float dt = world.time().delta_time();
    const auto* spider = squirrel.get_component<Spider>();
    const bool grounded = !spider || spider->grdInfo.isGrounded;
    // A jump through a passage moves her metres at once: no steps for that.
    if (moved > 2.0f || dt <= 0.0f) return;

    if (!grounded) {
        airborne_ += dt;
        grounded_ = false;
        return;
    }
    // A hop of 0.2 s is silent, one of 0.3 s or more thuds; either way the air time starts again
    // from zero.
    if (!grounded_ && airborne_ >= landing_after) cues.at("land", now, action_volume);
    grounded_ = true;
    airborne_ = 0.0f;

    // For a unit normal, y below 0.5 means a surface tilted more than 60 degrees from level.
    const bool climbing = spider && spider->grdInfo.groundNormal.y < 0.5f;
    const bool running = moved / dt > run_speed;
    const float stride = climbing ? climb_stride : running ? run_stride : walk_stride;
    // Running at 2 m/s and 60 frames a second she covers 0.033 m a frame, so a 0.55 m stride
    // sounds about every 17 frames. The count starts at zero, so her first movement sounds at
    // once.
    stride_left_ -= moved;
    if (moved < 1e-4f || stride_left_ > 0.0f) return;
    stride_left_ = stride;
    surface_ = surface_under(river, squirrel);
    if (climbing) cues.at("climb_bark", now, step_volume);
    else cues.at(footstep_clip(surface_), now, running ? run_step_volume : step_volume);
}

void SquirrelSounds::hear_actions(ho::World& world, Player& player_, Cues& cues, CreatureSounds& creatures) {
    Player* player = &player_;
    const ho::vec3 here = player->transform().position();
    if (player->bites_made > bites_made_) cues.at("bite", here, bite_volume);
    if (player->bites_landed > bites_landed_) {
        // The creature may be gone by now: the hit is then heard where she stands, without a cry.
        ho::Object* bitten = player->last_bitten.get();
        const ho::vec3 there = bitten ? bitten->transform().position() : here;
        cues.at("bite_hit", there, bite_volume);
        if (bitten) creatures.cry(cues, *bitten);
    }
    bites_made_ = player->bites_made;
    bites_landed_ = player->bites_landed;

    ho::Object* carried = player->object_picked.get();
    // Swapping one item straight for another is heard as a pickup alone.
    if (carried != carried_.get()) {
        // Eaten food is gone; stored food is heard by its store below.
        if (carried) cues.at("pickup", here, action_volume);
        else if (ho::Object* let_go = carried_.get(); let_go && let_go->compare_tag("pick")) cues.at("drop", here, action_volume);
        carried_.reset(carried);
    }

    auto progress_ = progress(world);
    const int nuts = progress_.get(keys::Nuts), coins = progress_.get(keys::coins);
    // A nut bought with coins is a button's click; one that comes without them was stored.
    if (nuts_ >= 0 && nuts > nuts_ && coins >= coins_) cues.at("store", here, action_volume);
    nuts_ = nuts;
    coins_ = coins;

    // Either flag changing, in or out, is a passage; both changing in one frame still give one
    // cue.
    if (player->On_enter != entered_ || player->On_enter2 != entered2_) cues.at("passage", here, action_volume);
    entered_ = player->On_enter;
    entered2_ = player->On_enter2;
}

void SquirrelSounds::hear_loops(Cues& cues, bool eating, bool drinking) {
    // Voice 0 means nothing is playing. A loop starts once, and on later frames its voice is moved
    // along with her instead of being started again.
    auto keep = [&](ho::VoiceId& voice, bool on, const char* clip) {
        if (on && voice == 0) voice = cues.at(clip, position_, loop_volume, true);
        else if (on) cues.move(voice, position_, loop_volume);
        else cues.stop(voice);
    };
    keep(eating_, eating, "eating");
    keep(drinking_, drinking, "drinking");
}

}  // namespace game
