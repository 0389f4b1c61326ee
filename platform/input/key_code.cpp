/*
 * Translates key codes to their names and back through one table indexed by the code's number.
 */
#include "platform/input/key_code.h"

#include <array>

namespace ho {
namespace {

// Must follow KeyCode's order entry for entry: a name out of place would silently rename keys.
constexpr std::array<std::string_view, key_code_count> names = {
    "None",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "Space", "Tab", "Escape", "Return",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "Mouse0", "Mouse1",
    "PadB",
};

}  // namespace

std::string_view key_code_name(KeyCode key) {
    int index = static_cast<int>(key);
    // Count and out-of-range values read as "None".
    if (index < 0 || index >= key_code_count) return "None";
    return names[static_cast<std::size_t>(index)];
}

std::optional<KeyCode> key_code_from_name(std::string_view name) {
    // Starts past None, so the text "None" finds no key.
    for (int i = 1; i < key_code_count; ++i)
        if (names[static_cast<std::size_t>(i)] == name) return static_cast<KeyCode>(i);
    return std::nullopt;
}

}  // namespace ho
