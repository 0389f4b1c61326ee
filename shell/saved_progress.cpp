/*
 * Builds the numbered key names and passes typed reads and writes on to the preference store. The
 * key's type picks the store call, int or float, so callers never choose it themselves.
 * SavedProgress holds only a pointer, so copies share one store and must not outlive it.
 */
#include "shell/saved_progress.h"

#include "platform/prefs/prefs_service.h"

#include <charconv>

namespace game {

IntKey keys::unlock(int model_index) { return IntKey{"unlock" + std::to_string(model_index)}; }
FloatKey keys::best_time(int level) { return FloatKey{"best_time_" + std::to_string(level)}; }

// Built on the first call and then shared, so the reference stays valid. A key added to the header
// must be added here too, or key_type will not know it.
const std::vector<KeyDescription>& all_keys() {
    static const std::vector<KeyDescription> list = [] {
        std::vector<KeyDescription> out = {
            {keys::coins.text, KeyType::integer},      {keys::levelclear.text, KeyType::integer},
            {keys::levelload.text, KeyType::integer},  {keys::selectedsquirrel.text, KeyType::integer},
            {keys::music.text, KeyType::real},         {keys::Screen_on.text, KeyType::integer},
            {keys::Nuts.text, KeyType::integer},       {keys::health.text, KeyType::real},
            {keys::watergain.text, KeyType::real},     {keys::sound.text, KeyType::real},
            {keys::fullscreen.text, KeyType::integer}, {keys::quality.text, KeyType::integer},
            {keys::camera_speed.text, KeyType::real},  {keys::camera_invert.text, KeyType::integer},
        };
        // Model 0 has no unlock key, so counting starts at 1.
        for (int model = 1; model <= 4; ++model) out.push_back({keys::unlock(model).text, KeyType::integer});
        for (int level = 1; level <= 10; ++level) out.push_back({keys::best_time(level).text, KeyType::real});
        return out;
    }();
    return list;
}

// Matches the whole text exactly: "best_time_10" gives real, while "unlock5" gives nothing.
std::optional<KeyType> key_type(std::string_view text) {
    for (const auto& key : all_keys())
        if (key.text == text) return key.type;
    return std::nullopt;
}

int SavedProgress::get(const IntKey& key) const { return store_->get_int(key.text); }
void SavedProgress::set(const IntKey& key, int value) { store_->set_int(key.text, value); }
float SavedProgress::get(const FloatKey& key) const { return store_->get_float(key.text); }
float SavedProgress::get(const FloatKey& key, float default_value) const {
    return store_->get_float(key.text, default_value);
}
void SavedProgress::set(const FloatKey& key, float value) { store_->set_float(key.text, value); }
bool SavedProgress::has(const IntKey& key) const { return store_->has(key.text); }

SavedProgress progress(ho::World& world) { return SavedProgress(ho::prefs(world)); }

}  // namespace game
