#pragma once
// The creatures' voices, heard from their moods: each enemy kind's alert when it starts after the
// squirrel or her partner, its cry when bitten and its death; the partner's call when she starts to
// follow; a rabbit bolting. It also knows whether anything is chasing, for the music.

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "sound/cues.h"

#include <string>
#include <vector>

namespace game {

class CreatureSounds {
public:
    void reset() { *this = CreatureSounds{}; }
    void hear(ho::World& world, Cues& cues);
    // The cry of the creature on `object` (by its kind), unless it cried a moment ago.
    void cry(Cues& cues, const ho::Object& object);
    // True while an enemy chases or bites the squirrel or her partner.
    bool chasing() const { return chasing_; }

    // "snake", "scorpion", "mouse" or "cat" from the object's name or tag; empty for none.
    static std::string kind_of(const ho::Object& object);

    // Seconds between two cries of one creature.
    static constexpr float cry_gap = 0.3f;
    // Frames between looks for creatures come and gone.
    static constexpr int survey_every = 30;

private:
    struct Tracked {
        ho::Ref<ho::Object> object;
        std::string kind;
        int mood = 0;  // the component's own mood, as a number
        float fill = 1.0f;
        ho::vec3 position{0.0f};
        bool partner_follows = false;
        double last_cry = -1.0;
        bool gone = false;
    };
    void survey(ho::World& world);
    Tracked* tracked(const ho::Object& object);
    void hear_enemy(Cues& cues, Tracked& t, double now);
    void hear_partner(Cues& cues, Tracked& t);
    void hear_animal(Cues& cues, Tracked& t);

    std::vector<Tracked> enemies_, partners_, animals_;
    int frames_to_survey_ = 0;
    bool chasing_ = false;
    double now_ = 0.0;
};

}  // namespace game
