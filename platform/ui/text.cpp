/*
 * Lets scene data fill in a Text label by field name, with both alignments written as words.
 */
#include "platform/ui/text.h"

#include "platform/core/registry.h"
#include "platform/ui/enum_field.h"

namespace ho {

void register_text(Registry& registry) {
    // An alignment value can be named in a scene only if its word is in the table here.
    registry.add<Text>("Text")
        .field("text", &Text::text)
        .field("color", &Text::color)
        .field("font_size", &Text::font_size)
        .custom_field(ui_detail::enum_field("align", &Text::align,
                                            {{TextAlign::left, "left"}, {TextAlign::center, "center"}, {TextAlign::right, "right"}}))
        .custom_field(ui_detail::enum_field(
            "vertical_align", &Text::vertical_align,
            {{TextVerticalAlign::top, "top"}, {TextVerticalAlign::middle, "middle"}, {TextVerticalAlign::bottom, "bottom"}}));
}

}  // namespace ho
