#pragma once
// The game's icon, painted from a few shapes at any size: a red squirrel sitting by the Hollow Oak,
// the glow of its hollow in the trunk, under the oak's crown. The window shows it at start;
// `hollowoak_icons` writes it in the desktop's icon sizes for the install.

#include "platform/render/offscreen_target.h"

namespace game {

// A square picture `size` pixels wide, its corners transparent.
ho::PixelImage paint_game_icon(int size);

}  // namespace game
