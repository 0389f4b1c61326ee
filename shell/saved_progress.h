#pragma once
// Everything the game keeps between scenes and across runs, as keys of the preference store. This is
// the one place that names a key; components take the key objects from here and never spell one.
//
// Absent keys read 0 (int) and 0.0 (float); "watergain" alone is read with a default, the water
// bar's authored fill amount.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ho {
class PrefStore;
class World;
}  // namespace ho

namespace game {

struct IntKey {
    std::string text;
};
struct FloatKey {
    std::string text;
};

namespace keys {
// The coin balance.
inline const IntKey coins{"coins"};
// Level clears counted so far; level button i unlocks at i + 1.
inline const IntKey levelclear{"levelclear"};
// The level to stage, from 0 (level 1) to 9 (level 10).
inline const IntKey levelload{"levelload"};
// The squirrel model used in levels, 0 to 4.
inline const IntKey selectedsquirrel{"selectedsquirrel"};
// 1 opens the menu on its level buttons (screen 3); anything else on the loading screen.
inline const IntKey Screen_on{"Screen_on"};
// Nuts stored in the home, spent to heal.
inline const IntKey Nuts{"Nuts"};
// The music volume, 0 to 1.
inline const FloatKey music{"music"};
// The effects volume, 0 to 1; read as 1 while absent.
inline const FloatKey sound{"sound"};
// The player's health; the bar is full at 100, the store may hold more.
inline const FloatKey health{"health"};
// The water bar's fill amount saved when the squirrel last began to drink.
inline const FloatKey watergain{"watergain"};
// The player's other settings (shell/game_settings.h reads them, "sound" too, within their ranges).
// 1 plays in a window as big as the screen.
inline const IntKey fullscreen{"fullscreen"};
// The picture's quality: 0 low, 1 medium, 2 high.
inline const IntKey quality{"quality"};
// How fast a drag or a stick turns the camera, 0.25 to 2; 1 when absent.
inline const FloatKey camera_speed{"camera_speed"};
// 1 turns the camera's vertical drag the other way.
inline const IntKey camera_invert{"camera_invert"};
// 1 once squirrel model `model_index` (1 to 4) is bought: "unlock" and the index in decimal digits.
IntKey unlock(int model_index);
// The quickest clear of level `level` (1 to 10), in seconds of play; absent (0) until it is cleared:
// "best_time_" and the level's number in decimal digits.
FloatKey best_time(int level);
}  // namespace keys

enum class KeyType { integer, real };

struct KeyDescription {
    std::string text;
    KeyType type;
};

// Every key the game uses, with its type; the "unlock" keys for models 1 to 4.
const std::vector<KeyDescription>& all_keys();
// The type of a key as written on the command line, or nothing for a key the game does not use.
std::optional<KeyType> key_type(std::string_view text);

// The four operations the game asks of the store, typed by key so an int key is never read as a
// float.
class SavedProgress {
public:
    explicit SavedProgress(ho::PrefStore& store) : store_(&store) {}

    int get(const IntKey& key) const;
    void set(const IntKey& key, int value);
    float get(const FloatKey& key) const;
    float get(const FloatKey& key, float default_value) const;
    void set(const FloatKey& key, float value);
    bool has(const IntKey& key) const;

private:
    ho::PrefStore* store_;
};

// The store of the running game.
SavedProgress progress(ho::World& world);

}  // namespace game
