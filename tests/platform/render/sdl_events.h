/*
 * Builds SDL events from a few plain arguments and returns them by value, without touching SDL's
 * queue and without a window id, so a caller that sends one to a real window must add the id and
 * push it itself.
 */
#pragma once
// Made-up SDL events, as a window would receive them, for tests that drive SdlInput.

#include <SDL2/SDL.h>

namespace test::sdl_events {

inline SDL_Event key(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    // The symbol follows SDL's current keyboard layout; the scancode does not depend on it.
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return e;
}

inline SDL_Event motion(int dx, int dy, Uint32 which = 0, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event mouse_button(Uint8 button, bool down, int x = 0, int y = 0, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event stick(SDL_GameControllerAxis axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    // SDL holds an axis in 16 bits, so value must lie in -32768 to 32767 to survive the cast.
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

inline SDL_Event pad_button(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

inline SDL_Event controller_removed() {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    return e;
}

// x and y are fractions of the window, 0 to 1, not pixels as in the mouse builders.
inline SDL_Event finger(Uint32 type, float x, float y, SDL_FingerID id = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.fingerId = id;
    return e;
}

}  // namespace test::sdl_events
