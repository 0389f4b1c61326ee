/*
 * Turns changes of state into sounds: it remembers each creature's last mood, health fill and
 * position and compares them with the present ones on every hear() call. survey() adds newcomers
 * to three lists, the hear_ methods play a clip when a value changes and then store the new one,
 * and entries marked gone are erased at the end. cry() shares last_cry with hear_enemy(), so one
 * bite is not heard twice.
 */
#include "sound/creature_sounds.h"

#include "creatures/enemy.h"
#include "creatures/partner.h"
#include "creatures/script_switcher.h"
#include "platform/core/object.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace game {
namespace {

constexpr float voice_volume = 0.75f;
// A cry comes with the bite that caused it, so it is kept lower than the other calls.
constexpr float cry_volume = 0.6f;
constexpr float bolt_volume = 0.6f;

// Biting counts as chasing, so a creature that goes back and forth between the two does not sound
// its alert again.
bool chases(Enemy::Mood mood) {
    return mood == Enemy::Mood::chasing || mood == Enemy::Mood::biting || mood == Enemy::Mood::hunting_partner ||
           mood == Enemy::Mood::biting_partner;
}

// Without a health bar the fill reads as 1.0, so no drop is seen and hear_enemy() plays no cry.
float enemy_fill(const Enemy& enemy) {
    const ho::Image* bar = enemy.healthbar.get();
    return bar ? bar->fill_amount() : 1.0f;
}

}  // namespace

// The lower-cased name is tried before the tags, and the first kind in list order wins: a name
// holding both "snake" and "cat" gives "snake". A mouse is known by its name only.
std::string CreatureSounds::kind_of(const ho::Object& object) {
    std::string name = object.name();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* kind : {"snake", "scorpion", "mouse", "cat"})
        if (name.find(kind) != std::string::npos) return kind;
    for (const char* kind : {"snake", "scorpion", "cat"})
        if (object.compare_tag(kind)) return kind;
    return {};
}

// A newcomer is stored with its present mood, so one already chasing when first found gives no
// alert, though it still counts for chasing().
void CreatureSounds::survey(ho::World& world) {
    auto keep = [](std::vector<Tracked>& list, ho::Object& object, auto&& fill_in) {
        for (const Tracked& t : list)
            if (t.object.get() == &object) return;
        Tracked t;
        t.object.reset(&object);
        t.kind = kind_of(object);
        t.position = object.transform().position();
        fill_in(t);
        list.push_back(std::move(t));
    };
    for (Enemy* enemy : world.find_objects_of_type<Enemy>())
        keep(enemies_, enemy->object(), [enemy](Tracked& t) {
            t.mood = static_cast<int>(enemy->mood());
            t.fill = enemy_fill(*enemy);
        });
    for (Partner* partner : world.find_objects_of_type<Partner>())
        keep(partners_, partner->object(), [partner](Tracked& t) { t.partner_follows = partner->IsWith_Player; });
    for (ScriptSwitcher* animal : world.find_objects_of_type<ScriptSwitcher>())
        keep(animals_, animal->object(), [animal](Tracked& t) { t.mood = std::strcmp(animal->mood(), "bolting") == 0; });
}

void CreatureSounds::hear(ho::World& world, Cues& cues) {
    now_ = world.time().time_precise();
    // The counter starts at 0, so the first call surveys at once, and after that every 30th call
    // does.
    if (--frames_to_survey_ <= 0) {
        survey(world);
        frames_to_survey_ = survey_every;
    }
    chasing_ = false;
    for (Tracked& t : enemies_) hear_enemy(cues, t, now_);
    for (Tracked& t : partners_) hear_partner(cues, t);
    for (Tracked& t : animals_) hear_animal(cues, t);
    auto gone = [](const Tracked& t) { return t.gone; };
    // Erased only after the loops, which hold references into these vectors.
    std::erase_if(enemies_, gone);
    std::erase_if(partners_, gone);
    std::erase_if(animals_, gone);
}

CreatureSounds::Tracked* CreatureSounds::tracked(const ho::Object& object) {
    for (Tracked& t : enemies_)
        if (t.object.get() == &object) return &t;
    return nullptr;
}

void CreatureSounds::cry(Cues& cues, const ho::Object& object) {
    const std::string kind = kind_of(object);
    if (kind.empty()) return;
    Tracked* t = tracked(object);
    // now_ is the time of the last hear(), and a negative last_cry means no cry yet. A creature
    // not on the enemy list has no entry to keep the time in, so its cries are not spaced out.
    if (t && t->last_cry >= 0.0 && now_ - t->last_cry < cry_gap) return;
    if (t) t->last_cry = now_;
    cues.at(kind + "_cry", object.transform().position(), cry_volume);
}

void CreatureSounds::hear_enemy(Cues& cues, Tracked& t, double now) {
    ho::Object* object = t.object.get();
    const Enemy* enemy = object && object->active_in_hierarchy() ? object->get_component<Enemy>() : nullptr;
    const bool was_dead = t.mood == static_cast<int>(Enemy::Mood::dead);
    // The object may be gone, inactive or without its Enemy. With its last fill at or above
    // last_stand_fill it leaves silently; otherwise the stored position places the death, as there
    // may be no object left to ask.
    if (!enemy) {
        // Its dead body took its place: heard as its death, if it had not died already.
        if (!was_dead && t.fill < Enemy::last_stand_fill && !t.kind.empty()) cues.at(t.kind + "_death", t.position, voice_volume);
        t.gone = true;
        return;
    }
    const Enemy::Mood mood = enemy->mood();
    const float fill = enemy_fill(*enemy);
    t.position = object->transform().position();
    if (!t.kind.empty()) {
        if (mood == Enemy::Mood::dead && !was_dead) cues.at(t.kind + "_death", t.position, voice_volume);
        else if (chases(mood) && !chases(static_cast<Enemy::Mood>(t.mood))) cues.at(t.kind + "_alert", t.position, voice_volume);
        // Bitten by the partner (the squirrel's own bites cry at once, through cry()).
        if (fill < t.fill - 1e-4f && mood != Enemy::Mood::dead && (t.last_cry < 0.0 || now - t.last_cry >= cry_gap)) {
            t.last_cry = now;
            cues.at(t.kind + "_cry", t.position, cry_volume);
        }
    }
    chasing_ = chasing_ || chases(mood);
    // Stored last, since the tests above need the values of the previous call.
    t.mood = static_cast<int>(mood);
    t.fill = fill;
}

void CreatureSounds::hear_partner(Cues& cues, Tracked& t) {
    ho::Object* object = t.object.get();
    const Partner* partner = object && object->active_in_hierarchy() ? object->get_component<Partner>() : nullptr;
    if (!partner) {
        t.gone = true;
        return;
    }
    if (partner->IsWith_Player && !t.partner_follows) cues.at("partner_call", object->transform().position(), voice_volume);
    t.partner_follows = partner->IsWith_Player;
}

void CreatureSounds::hear_animal(Cues& cues, Tracked& t) {
    ho::Object* object = t.object.get();
    const ScriptSwitcher* animal = object && object->active_in_hierarchy() ? object->get_component<ScriptSwitcher>() : nullptr;
    if (!animal) {
        t.gone = true;
        return;
    }
    // For animals, mood holds just 1 for bolting and 0 for anything else.
    const int bolting = std::strcmp(animal->mood(), "bolting") == 0;
    if (bolting && !t.mood) cues.at("rabbit_bolt", object->transform().position(), bolt_volume);
    t.mood = bolting;
}

}  // namespace game
