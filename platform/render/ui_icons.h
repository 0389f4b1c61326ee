#pragma once
// Icons drawn from shapes, so a HUD needs no picture files: an Image whose `sprite` names one of
// these is drawn as that icon in its colour, centred in its rectangle at the size of its shorter
// side. Names: coin, nut, nut_plus, pick_up, drop, eat, drink, bite, partner, home, let_go, stop,
// pause.

#include "platform/render/ui_layer.h"

#include <string_view>

namespace ho {

// False, with nothing drawn, for a name that is not an icon.
bool draw_icon(UiCanvas& canvas, std::string_view name, const Rect& rect, const vec4& color);
bool is_icon_name(std::string_view name);

}  // namespace ho
