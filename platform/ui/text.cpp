#include "platform/ui/text.h"

#include "platform/core/registry.h"

namespace ho {

void register_text(Registry& registry) {
    registry.add<Text>("Text").field("text", &Text::text).field("color", &Text::color).field("font_size", &Text::font_size);
}

}  // namespace ho
