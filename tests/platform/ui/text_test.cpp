// Text layout over the UI font: lines wrap inside the text's rectangle and sit where its alignment says.

#include "platform/ui/font.h"

#include <gtest/gtest.h>

using namespace ho;

namespace {

// Exercises UiFont::layout, which turns a string, a size, two alignments and a rectangle into
// glyph quads, a line count and bounds. The checks compare glyph extents and bounds with the
// rectangle and with text_width, not with fixed glyph positions, so they don't depend on the
// font's exact metrics. This sentence is long enough to need several lines in a 300 pixel box at
// the sizes tried.
constexpr const char* objective = "Find the old oak at the edge of the glade and bring back three acorns before dusk";

// Starts far to the left so the first glyph replaces it. A layout without glyphs returns -1e9,
// which would pass an upper bound check, so callers make sure there are glyphs or expect several
// lines.
float right_edge(const TextLayout& l) {
    float r = -1e9f;
    for (const GlyphQuad& g : l.glyphs) r = std::max(r, g.rect.x + g.rect.width);
    return r;
}
// Mirror of right_edge: an empty layout gives 1e9 and would pass a lower bound check.
float left_edge(const TextLayout& l) {
    float r = 1e9f;
    for (const GlyphQuad& g : l.glyphs) r = std::min(r, g.rect.x);
    return r;
}

TEST(TextLayout, WrapsInsideItsRectAtEverySize) {
    const UiFont& font = UiFont::get();
    for (float size : {18.0f, 28.0f, 40.0f}) {
        SCOPED_TRACE(size);
        const Rect rect{100.0f, 50.0f, 300.0f, 400.0f};
        const TextLayout l = font.layout(objective, size, TextAlign::left, TextVerticalAlign::top, rect);
        ASSERT_FALSE(l.glyphs.empty());
        EXPECT_GT(l.lines, 1) << "a sentence wider than its box must wrap";
        // One pixel of slack on either side, since a glyph's quad may reach slightly past the pen
        // position that wrapping goes by.
        EXPECT_GE(left_edge(l), rect.x - 1.0f);
        EXPECT_LE(right_edge(l), rect.x + rect.width + 1.0f);
        // One line's height per line, from the top.
        EXPECT_NEAR(l.bounds.y, rect.y, 1e-3f);
        // The line height equals the font size, with no extra leading: three lines at 28 would be
        // 84 high.
        EXPECT_NEAR(l.bounds.height, size * static_cast<float>(l.lines), 1e-3f);
        // Fewer, longer lines in a wider box.
        const TextLayout wide = font.layout(objective, size, TextAlign::left, TextVerticalAlign::top, {0, 0, 900, 400});
        EXPECT_LT(wide.lines, l.lines);
    }
}

TEST(TextLayout, LineBreaksLongWordsAndBlankText) {
    const UiFont& font = UiFont::get();
    const Rect rect{0.0f, 0.0f, 120.0f, 200.0f};
    // Both words are short, so the second line comes from the newline and not from wrapping.
    EXPECT_EQ(font.layout("one\ntwo", 28.0f, TextAlign::left, TextVerticalAlign::top, rect).lines, 2);
    const TextLayout word = font.layout("Squirrelsquirrelsquirrel", 28.0f, TextAlign::left, TextVerticalAlign::top, rect);
    EXPECT_GT(word.lines, 1) << "a word wider than the box is broken rather than left sticking out";
    // The rectangle starts at x = 0, so its width is also its right edge.
    EXPECT_LE(right_edge(word), rect.width + 1.0f);
    EXPECT_TRUE(font.layout("", 28.0f, TextAlign::left, TextVerticalAlign::top, rect).glyphs.empty());
    EXPECT_TRUE(font.layout("   ", 28.0f, TextAlign::left, TextVerticalAlign::top, rect).glyphs.empty());
    // A size of zero yields no glyphs even though the string has some.
    EXPECT_TRUE(font.layout("abc", 0.0f, TextAlign::left, TextVerticalAlign::top, rect).glyphs.empty());
    // Broken UTF-8 still lays out, without reading past the end.
    EXPECT_FALSE(font.layout("ab\xE2\x82", 28.0f, TextAlign::left, TextVerticalAlign::top, rect).glyphs.empty());
}

TEST(TextLayout, AlignmentPlacesTheLineInTheRect) {
    struct Case {
        const char* name;
        TextAlign align;
        TextVerticalAlign vertical;
        float want_x;  // fraction of the free width left of the line
        float want_y;  // fraction of the free height above it
    };
    const Case cases[] = {
        {"left_top", TextAlign::left, TextVerticalAlign::top, 0.0f, 0.0f},
        {"center_middle", TextAlign::center, TextVerticalAlign::middle, 0.5f, 0.5f},
        {"right_bottom", TextAlign::right, TextVerticalAlign::bottom, 1.0f, 1.0f},
    };
    const UiFont& font = UiFont::get();
    const Rect rect{200.0f, 100.0f, 600.0f, 300.0f};
    // Measured rather than written down, so the expected positions follow the font. The lower
    // bound below keeps a zero width from making the horizontal checks meaningless.
    const float width = font.text_width("Level 3", 32.0f);
    ASSERT_GT(width, 50.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout l = font.layout("Level 3", 32.0f, c.align, c.vertical, rect);
        EXPECT_EQ(l.lines, 1);
        // The bounds hug the line, not the rectangle, so the free space is the rectangle less the
        // text. Vertically that is 300 - 32 = 268: the line's top is at 100, 234 or 368 for top,
        // middle and bottom.
        EXPECT_NEAR(l.bounds.x, rect.x + (rect.width - width) * c.want_x, 0.5f);
        EXPECT_NEAR(l.bounds.y, rect.y + (rect.height - 32.0f) * c.want_y, 0.5f);
    }
}

}  // namespace
