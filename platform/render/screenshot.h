#pragma once
// Pictures of the world without a window: the headless runner's --screenshot, tests and tools.
// A GL context is made for the one picture (SDL's offscreen driver when nothing is on screen) and
// is gone again afterwards; the world itself is not stepped, though its draw-only meshes are left
// packed (Mesh::pack).

#include "platform/render/offscreen_target.h"

#include <optional>
#include <string>

namespace ho {

class World;

// The world as its active camera sees it now, at `width` × `height`. Nothing, and the reason in
// `error`, when no GL context can be had.
std::optional<PixelImage> capture_world(World& world, int width, int height, std::string* error);

// The same, written to `png_path`. Returns false, after an error line, when GL cannot be had or
// the file cannot be written.
bool render_screenshot(World& world, const std::string& png_path, int width = 1280, int height = 720);

}  // namespace ho
