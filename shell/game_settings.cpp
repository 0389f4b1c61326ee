/*
 * Reads the player's settings from saved progress, bringing each stored value into its range and
 * writing back what had to change. It also maps a quality level to its render numbers and its
 * display name.
 */
#include "shell/game_settings.h"

#include "platform/core/log.h"
#include "shell/saved_progress.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

float read_within(SavedProgress& p, const FloatKey& key, float low, float high, float absent) {
    const float stored = p.get(key, absent);
    // NaN and infinity fall back to the absent value, since clamping cannot mend a NaN. A sound of
    // 1.7 becomes 1.0.
    const float kept = std::isfinite(stored) ? std::clamp(stored, low, high) : absent;
    // NaN differs from everything, itself included, so a stored NaN also gets here and is
    // replaced.
    if (kept != stored) {
        ho::log_warning("setting \"{}\" = {} is outside {} to {}: {} is kept", key.text, stored, low, high, kept);
        p.set(key, kept);
    }
    return kept;
}

// Takes no absent value: a missing key gives whatever the store returns by default, which is then
// clamped like any other.
int read_within(SavedProgress& p, const IntKey& key, int low, int high) {
    const int stored = p.get(key);
    const int kept = std::clamp(stored, low, high);
    if (kept != stored) {
        ho::log_warning("setting \"{}\" = {} is outside {} to {}: {} is kept", key.text, stored, low, high, kept);
        p.set(key, kept);
    }
    return kept;
}

}  // namespace

GameSettings read_game_settings(ho::World& world) {
    auto p = progress(world);
    GameSettings s;
    s.sound = read_within(p, keys::sound, 0.0f, 1.0f, 1.0f);
    // Clamping comes before the comparison, so a stored 7 counts as on and -3 as off.
    s.fullscreen = read_within(p, keys::fullscreen, 0, 1) == 1;
    // Absent reads 0, which is low; a desktop that never chose starts high.
    if (p.has(keys::quality))
        s.quality = static_cast<Quality>(read_within(p, keys::quality, 0, 2));
    s.camera_speed =
        read_within(p, keys::camera_speed, GameSettings::min_camera_speed, GameSettings::max_camera_speed, 1.0f);
    s.camera_invert = read_within(p, keys::camera_invert, 0, 1) == 1;
    return s;
}

QualityLook look_of(Quality quality) {
    switch (quality) {
    case Quality::low: return {0, 1024};
    case Quality::medium: return {2, 2048};
    case Quality::high: return {4, 2048};
    }
    // Reached only by a value cast from outside the three levels; it gets the same look as high.
    return {4, 2048};
}

const char* quality_name(Quality quality) {
    switch (quality) {
    case Quality::low: return "LOW";
    case Quality::medium: return "MEDIUM";
    case Quality::high: return "HIGH";
    }
    return "HIGH";
}

}  // namespace game
