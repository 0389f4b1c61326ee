/*
 * Directs one of ten levels, chosen by the zero-based levelload value, in a scene they all share.
 * start() stages that level once; update() reads the value again each frame, and check() tests
 * that level's goal. A win goes straight to the level screen through succeed(), while a loss is
 * stored in failure_reason_ and reaches the screen later through the delayed dead(). Some of the
 * counters tested here are raised from outside, by food_in_house for instance. goal_line() turns
 * the same bars, counters and distances into text, so a changed goal needs changing in both
 * places.
 */
#include "levels/level1.h"

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "shell/saved_progress.h"

#include <cmath>

namespace game {
namespace {

constexpr const char* who = "level1";

// An empty reference is passed over without a log line, so staging can name objects that a scene
// leaves unset.
void set_shown(const ho::Ref<ho::Object>& ref, bool shown) {
    if (ho::Object* o = ref.get()) o->set_active(shown);
}

// A missing end gives infinity, which fails every "near enough" test, so an unset object can't win
// a level by accident; metres() prints it as "?".
float distance_between(const ho::Ref<ho::Object>& a, const ho::Ref<ho::Object>& b) {
    const ho::Object* from = a.get();
    const ho::Object* to = b.get();
    if (!from || !to) return std::numeric_limits<float>::infinity();
    return glm::length(from->transform().position() - to->transform().position());
}

// The life left to a creature: its bar's fill amount. Its object may be switched off by its death;
// the bar is still read through the reference.
const ho::Image* enemy_bar(const ho::Ref<ho::Object>& enemy) {
    const ho::Object* o = enemy.get();
    const auto* e = o ? o->get_component<wiring::Enemy>() : nullptr;
    // Without an object there is no path to print, so a fixed phrase stands in. The null returned
    // then makes at_most() false: an enemy that can't be read counts as not beaten.
    if (!e) log_missing(fmt::format("{}: '{}' is not an enemy", who, o ? o->path() : std::string("an enemy field")));
    return e ? e->healthbar.get() : nullptr;
}

wiring::Partner* partner_of(const ho::Ref<ho::Object>& partner) {
    ho::Object* o = partner.get();
    auto* p = o ? o->get_component<wiring::Partner>() : nullptr;
    if (!p) log_missing(fmt::format("{}: '{}' is not a partner", who, o ? o->path() : std::string("a partner field")));
    return p;
}

// Null when the component is missing and also when its bar is unset. Either way at_most() is
// false, so an unreadable partner doesn't lose the level.
const ho::Image* partner_bar(const ho::Ref<ho::Object>& partner) {
    const wiring::Partner* p = partner_of(partner);
    return p ? p->Phealthbar.get() : nullptr;
}

// Fills are single precision; the thresholds marked "as double" in the level table compare the fill
// widened to double against a double constant, which moves the boundary by one float step.
bool at_most(const ho::Image* bar, float limit) { return bar && bar->fill_amount() <= limit; }
// The nearest float to 0.1 is about 0.1000000015. A bar at exactly that fill passes at_most(bar,
// 0.1f) but not this test against 0.1, which needs the next float down, about 0.099999994.
bool at_most_double(const ho::Image* bar, double limit) {
    return bar && static_cast<double>(bar->fill_amount()) <= limit;
}

}  // namespace

wiring::Play_Screen* level1::screen() { return require_ref(play_Screen_obj, who, "play_Screen_obj"); }

void level1::start() {
    const int level = progress(world()).get(keys::levelload);
    // Zero-based, so these are the eighth to tenth levels; the others have House2 and tree2
    // switched off.
    const bool new_home = level >= 7 && level <= 9;
    set_shown(House2, new_home);
    set_shown(tree2, new_home);
    stage(level);
}

void level1::move_to_start(int level) {
    // The list is filled from the scene and may be shorter than ten. The log line counts from one:
    // index 3 without an entry is reported as level 4.
    if (level < 0 || static_cast<std::size_t>(level) >= level_start_position.size()) {
        ho::log_error("{}: no start point for level {}", who, level + 1);
        return;
    }
    ho::Object* start_point = level_start_position[static_cast<std::size_t>(level)].get();
    ho::Object* squirrel = require_ref(Player, who, "Player");
    if (!start_point || !squirrel) return;
    // Has to come before the camera's move: the target rides on the squirrel, so its position is
    // right only once the squirrel stands at the start point. Rotation is left as it was.
    squirrel->transform().set_position(start_point->transform().position());
    // The camera comes along to its target, which rides on the squirrel: eased across the map, the
    // first frames would show the hills in between.
    if (auto* camera = world().find_object_of_type<wiring::SmoothCamera>())
        camera->transform().set_position(camera->getCamTargetPosition());
}

// The way into play for levels without a cut-scene. The cut-scene levels get there through
// stoptimeline() or stoptimeline8() instead.
void level1::begin_play() {
    if (auto* s = screen()) s->Onclick_Playscreen(6);
    set_shown(BOTTOM_TEXT, false);
    on_level_play();
}

void level1::stage(int level) {
    auto p = progress(world());
    switch (level) {
        case 0:
            move_to_start(level);
            if (auto* s = screen()) s->Onclick_Playscreen(4);
            if (auto* t = require_ref(level_1_timeline, who, "level_1_timeline")) t->Play();
            // Play begins when this call runs, 21 s on, unless the skip control calls
            // stoptimeline() sooner. The model hidden below is shown again by on_level_play().
            invoke("stoptimeline", 21.0f);
            set_shown(player_model, false);
            break;
        case 1:
            move_to_start(level);
            set_shown(BOTTOM_TEXT, false);
            on_level_play();
            if (auto* s = screen()) s->Onclick_Playscreen(6);
            break;
        case 2:
        case 3:
        case 6:
            move_to_start(level);
            // Writes the saved health, not the Player component's field. 99 lies just under the
            // 99.2 above which check() fails level index 2.
            p.set(keys::health, 99.0f);
            begin_play();
            break;
        case 4:
            move_to_start(level);
            begin_play();
            // These three start hidden and are brought back by check(): follow when the scorpion
            // is beaten, effect and objec when the partner has joined the player.
            set_shown(effect, false);
            set_shown(objec, false);
            set_shown(follow, false);
            break;
        case 5:
            set_shown(folw_btn, false);
            // She starts at half health, which goal_line() shows as 50%. An unset bar is left
            // alone.
            if (auto* partner = partner_of(partner_lvl6))
                if (ho::Image* bar = partner->Phealthbar.get()) bar->set_fill_amount(0.5f);
            move_to_start(level);
            begin_play();
            break;
        case 7:
            set_shown(waypoint, false);
            move_to_start(level);
            set_shown(BOTTOM_TEXT, false);
            set_shown(skipp, false);
            // Play starts from stoptimeline8(), which also withdraws this call if the skip control
            // got there first.
            invoke("stoptimeline8", 20.0f);
            if (auto* s = screen()) s->Onclick_Playscreen(4);
            break;
        case 8:
        case 9:
            set_shown(waypoint, false);
            move_to_start(level);
            begin_play();
            break;
        default: break;  // outside the ten levels nothing is staged
    }
}

void level1::update() {
    const int level = progress(world()).get(keys::levelload);
    if (ho::Object* marker = waypoint.get()) {
        const wiring::Play_Screen* s = play_Screen_obj.get();
        // Without a screen the panel counts as 0, which is none of the excluded ones, so the
        // marker shows on every level but the first.
        const int panel = s ? s->Number : 0;
        marker->set_active(level != 0 && panel != 1 && panel != 3 && panel != 2);
    }
    // Comes after the marker is set, so that when level index 2 is failing, its hiding of the
    // marker is what stands at the end of the frame.
    check(level);
}

// Once: the cleared panel is asked for one time, however long the goal goes on holding. Asked for
// every frame, each late Clear gave the level screen another frame of countdown, and waiting on the
// cleared panel ran the clock down to the failed one.
void level1::succeed() {
    if (success_reported_) return;
    auto* s = screen();
    if (!s) return;
    // Set only once a screen has been found; with none, the next frame that meets the goal tries
    // again. Nothing in this class sets it back.
    success_reported_ = true;
    s->clear_screen(success_delay);
}

// Only the pointer is kept and dead() reads it 2 s later, so the reason must outlive the delay;
// the callers pass string literals.
void level1::fail(const char* reason) {
    failure_reason_ = reason;
    invoke("dead", failure_delay);
}

void level1::hide_pointer() { set_shown(pointer, false); }

void level1::check(int level) {
    switch (level) {
        case 0:
            invoke("Bottomtxt", 9.0f);
            // Kept in a member because goal_line() shows it. The test below is strict: exactly 7
            // is still too far.
            distance = distance_between(last_point, player_model);
            if (distance < 7.0f) succeed();
            break;
        case 1: {
            auto* player = require_one<wiring::Player>(world(), who);
            const ho::Image* water = player ? player->waterbar.get() : nullptr;
            // Both needs must be met in the same frame. The float nearest 0.9 is about 0.89999998
            // and falls short once widened; the next one up, about 0.90000004, is enough.
            if (player && water && player->health >= 99.0f && static_cast<double>(water->fill_amount()) >= 0.9)
                succeed();
            break;
        }
        case 2: {
            // food_in_house raises this count for each entry of an object tagged "pick", whether
            // or not Home stores it as a nut.
            if (level_counter_lvl3 >= 10) succeed();
            auto* player = require_one<wiring::Player>(world(), who);
            if (player && static_cast<double>(player->health) > 99.2) {
                fail("level");
                set_shown(waypoint, false);
            }
            break;
        }
        case 3:
            // The second enemy is looked up only once the first is beaten, so a wrong Enemy_2
            // reference isn't logged by this test before then.
            if (at_most(enemy_bar(Enemy_1), 0.1f) && at_most(enemy_bar(Enemy_2), 0.1f)) succeed();
            break;
        case 4: {
            if (at_most_double(enemy_bar(scor), 0.1)) set_shown(follow, true);
            const wiring::Partner* partner = partner_of(partner_lvl5);
            // Must follow the scorpion test, which shows follow again every frame once the
            // scorpion is beaten; hiding it here wins after she has joined.
            if (partner && partner->IsWith_Player) {
                set_shown(follow, false);
                set_shown(effect, true);
                set_shown(objec, true);
            }
            // Her health is tested first: a partner at 0.1 or less loses the level even when she
            // stands within 4 of Clear_point.
            if (at_most(partner_bar(partner_lvl5), 0.1f)) {
                hide_pointer();
                fail("partner");
            } else if (distance_between(partner_lvl5, Clear_point) <= 4.0f) {
                succeed();
            }
            break;
        }
        case 5:
            if (level_counter >= 5) succeed();
            break;
        case 6:
            // Here the win is tested first: if both scorpions are beaten in the frame her bar
            // falls to the limit, the level is cleared.
            if (at_most_double(enemy_bar(scorpion_1), 0.1) && at_most_double(enemy_bar(scorpion_2), 0.1)) {
                succeed();
            } else if (at_most(partner_bar(partner_lvl7), 0.1f)) {
                hide_pointer();
                fail("partner");
            }
            break;
        case 7:
            // Kept for goal_line(). Arrival is strict here, under 4, and it wins over a partner
            // whose bar runs out in the same frame.
            distance_lvl8 = distance_between(last_point_lvl8, player_model);
            if (distance_lvl8 < 4.0f)
                succeed();
            else if (at_most(partner_bar(partner_lvl8), 0.1f))
                fail("partner");
            break;
        case 8:
            if (level_counter_lvl9 >= 6) succeed();
            break;
        case 9:
            // The limit is lower than for the other partners: a bar at 0.095 still holds here. The
            // return skips the enemy test, so a loss can't also be a win in that frame.
            if (at_most(partner_bar(partner_lvl10), 0.09f)) {
                fail("partner");
                return;
            }
            if (at_most(enemy_bar(enemy_1), 0.1f) && at_most(enemy_bar(enemy_2), 0.1f) &&
                at_most(enemy_bar(enemy_3), 0.1f))
                succeed();
            break;
        default: break;
    }
}

void level1::on_trigger_enter(ho::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    // Destroyed, not just hidden as hide_pointer() does, so the pointer doesn't come back in this
    // scene.
    if (ho::Object* marker = pointer.get()) world().destroy(marker);
}

// Also the skip control's: a skipped cut-scene withdraws the stop still scheduled at the start,
// which would otherwise show the level-start panel again in the middle of play.
void level1::stoptimeline() {
    cancel_invoke("stoptimeline");
    // A missing timeline is no obstacle: the calls below still bring the level into play.
    if (auto* t = level_1_timeline.get()) t->Stop();
    invoke("on_level_play", 0.0f);
    invoke("Bottomtxt", 0.0f);
}

void level1::stoptimeline8() {
    cancel_invoke("stoptimeline8");
    if (auto* t = level8__timeline.get()) t->Stop();
    invoke("on_level_play8", 0.0f);
    invoke("Bottomtxt", 0.0f);
}

void level1::on_level_play() {
    if (auto* s = screen()) s->Onclick_Playscreen(6);
    for (const auto& o : obj) set_shown(o, false);
    set_shown(skip, false);
    set_shown(player_model, true);
}

// Unlike on_level_play(), this leaves player_model alone, since staging the eighth level never hid
// it.
void level1::on_level_play8() {
    for (const auto& o : obj) set_shown(o, false);
    set_shown(skip, false);
    if (auto* s = screen()) s->Onclick_Playscreen(6);
}

void level1::Bottomtxt() { set_shown(BOTTOM_TEXT, false); }

void level1::dead() {
    auto* s = screen();
    if (!s) return;
    // The reason goes in before the failed panel is asked for. It is the one from the latest
    // fail(), which may be newer than the call that scheduled this.
    s->note_failure(failure_reason_);
    s->Onclick_Playscreen(3);
}

namespace {

// Takes pointers because an initializer list would copy each reference. An enemy without a
// readable bar isn't counted.
int beaten(std::initializer_list<const ho::Ref<ho::Object>*> enemies) {
    int count = 0;
    for (const auto* e : enemies) count += at_most(enemy_bar(*e), 0.1f) ? 1 : 0;
    return count;
}

// Rounds to the nearest whole number, so a fill of 0.896 reads "90%" although a 0.9 goal isn't
// reached yet.
std::string percent(const ho::Image* bar) { return bar ? std::to_string(std::lround(bar->fill_amount() * 100.0f)) + "%" : "?"; }

std::string metres(float distance) {
    // Rounding infinity to an integer has no defined result, so the missing-object distance is
    // caught first. 6.6 reads "7 m".
    return std::isfinite(distance) ? std::to_string(std::lround(distance)) + " m" : std::string("?");
}

}  // namespace

// Copies `doing` at once, so callers may pass c_str() of a temporary string, which lives until the
// call's full expression ends.
std::string level1::partner_goal(const char* doing, const ho::Ref<ho::Object>& partner) const {
    return std::string(doing) + "   Her health " + percent(partner_bar(partner));
}

// What the HUD keeps in sight during play: the goal in a few words and the progress the director
// itself counts toward it.
std::string level1::goal_line() const {
    switch (progress(world()).get(keys::levelload)) {
        case 0: return "Find your home: " + metres(distance);
        case 1: {
            const auto* player = world().find_object_of_type<wiring::Player>();
            const ho::Image* water = player ? player->waterbar.get() : nullptr;
            // Asked for every time the line is built, so a missing player gives plain words here
            // instead of an error.
            if (!player) return "Eat and drink to full";
            return "Health " + std::to_string(std::lround(player->health)) + "/99   Water " + percent(water) + "/90%";
        }
        case 2: return "Food stored " + std::to_string(level_counter_lvl3) + "/10";
        case 3: return "Enemies beaten " + std::to_string(beaten({&Enemy_1, &Enemy_2})) + "/2";
        case 4:
            // The same test that makes check() show follow, so the words change from saving her to
            // leading her home together with that object.
            if (!at_most_double(enemy_bar(scor), 0.1)) return partner_goal("Save her from the scorpion", partner_lvl5);
            return partner_goal(("Take her home: " + metres(distance_between(partner_lvl5, Clear_point))).c_str(),
                                partner_lvl5);
        case 5: return partner_goal(("Food for her " + std::to_string(level_counter) + "/5").c_str(), partner_lvl6);
        case 6:
            return partner_goal(("Scorpions beaten " + std::to_string(beaten({&scorpion_1, &scorpion_2})) + "/2").c_str(),
                                partner_lvl7);
        case 7: return partner_goal(("New home: " + metres(distance_lvl8)).c_str(), partner_lvl8);
        case 8: return "Food in the new home " + std::to_string(level_counter_lvl9) + "/6";
        case 9:
            return partner_goal(
                ("Enemies beaten " + std::to_string(beaten({&enemy_1, &enemy_2, &enemy_3})) + "/3").c_str(), partner_lvl10);
        default: return {};
    }
}

void register_level1(ho::Registry& registry) {
    // The op names are the strings this class hands to invoke() and cancel_invoke(), so renaming
    // one means changing both.
    registry.add<level1>("level1")
        .field("follow", &level1::follow)
        .field("play_Screen_obj", &level1::play_Screen_obj)
        .field("waypoint", &level1::waypoint)
        .field("House2", &level1::House2)
        .field("tree2", &level1::tree2)
        .field("level_start_position", &level1::level_start_position)
        .field("level_1_timeline", &level1::level_1_timeline)
        .field("BOTTOM_TEXT", &level1::BOTTOM_TEXT)
        .field("skip", &level1::skip)
        .field("player_model", &level1::player_model)
        .field("Player", &level1::Player)
        .field("obj", &level1::obj)
        .field("last_point", &level1::last_point)
        .field("Enemy_1", &level1::Enemy_1)
        .field("Enemy_2", &level1::Enemy_2)
        .field("partner_lvl5", &level1::partner_lvl5)
        .field("Clear_point", &level1::Clear_point)
        .field("effect", &level1::effect)
        .field("pointer", &level1::pointer)
        .field("objec", &level1::objec)
        .field("scor", &level1::scor)
        .field("partner_lvl6", &level1::partner_lvl6)
        .field("folw_btn", &level1::folw_btn)
        .field("partner_lvl7", &level1::partner_lvl7)
        .field("scorpion_1", &level1::scorpion_1)
        .field("scorpion_2", &level1::scorpion_2)
        .field("partner_lvl8", &level1::partner_lvl8)
        .field("skipp", &level1::skipp)
        .field("last_point_lvl8", &level1::last_point_lvl8)
        .field("level8__timeline", &level1::level8__timeline)
        .field("partner_lvl10", &level1::partner_lvl10)
        .field("enemy_1", &level1::enemy_1)
        .field("enemy_2", &level1::enemy_2)
        .field("enemy_3", &level1::enemy_3)
        .op("stoptimeline", &level1::stoptimeline)
        .op("stoptimeline8", &level1::stoptimeline8)
        .op("on_level_play", &level1::on_level_play)
        .op("on_level_play8", &level1::on_level_play8)
        .op("Bottomtxt", &level1::Bottomtxt)
        .op("dead", &level1::dead);
}

}  // namespace game
