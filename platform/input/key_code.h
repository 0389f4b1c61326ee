#pragma once
// Key codes of the touch-controls layer. Every input source reports in these.

#include <optional>
#include <string_view>

namespace ho {

enum class KeyCode {
    None,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, Space, Tab, Escape, Return,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Mouse0, Mouse1,
    // A controller's B, which runs in play and goes back a screen on a menu.
    PadB,
    Count
};

inline constexpr int key_code_count = static_cast<int>(KeyCode::Count);

std::string_view key_code_name(KeyCode key);
// The key named exactly as the enumeration writes it ("LeftShift", "Alpha3", "W"), or nothing.
std::optional<KeyCode> key_code_from_name(std::string_view name);

}  // namespace ho
