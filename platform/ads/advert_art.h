#pragma once
// The house adverts' pictures: the game's own art, built from the UI's shapes (rounded rectangles,
// circles as fully rounded ones) so the retained UI draws them like any panel. Two creatives: a
// level of the woodland, and a squirrel wearing a fur from the menu's shop.

#include "platform/core/math.h"
#include "platform/render/ui_layer.h"

#include <string>

namespace ho {

class Object;
class Text;

enum class AdCreative { level, fur };

// A shape (or a text when `text` is given) under `parent`, placed at `r` in the parent's
// reference pixels from its top left. Shapes do not take touches.
Object* ad_shape(Object& parent, const std::string& name, const Rect& r, const vec4& color, float radius = 0.0f);
Text* ad_text(Object& parent, const std::string& name, const Rect& r, const std::string& text, float size,
              const vec4& color);

// The picture inside `panel`, which covers `size` reference pixels.
void build_creative(Object& panel, AdCreative creative, vec2 size);

}  // namespace ho
