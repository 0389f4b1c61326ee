#pragma once
// The UI's one font, baked once into a texture atlas, and the layout of a Text over it. Layout needs
// no GL, so tests and hit-testing can ask where the glyphs go.

#include "platform/core/math.h"
#include "platform/render/ui_layer.h"
#include "platform/ui/text.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace ho {

class Texture;

struct GlyphQuad {
    Rect rect;  // reference pixels
    vec2 uv0;   // top left corner in the atlas
    vec2 uv1;   // bottom right
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    int lines = 0;
    // The box the laid out lines take, reference pixels.
    Rect bounds;
};

class UiFont {
public:
    // Built on first use from the file `use_file` named (the game ships DejaVu Sans in its
    // content), else from the atlas's small built-in font.
    static const UiFont& get();
    // The TrueType file the font is built from; counts only before the first `get`.
    static void use_file(std::filesystem::path file);

    ~UiFont();
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;

    const std::shared_ptr<const Texture>& texture() const { return texture_; }
    // Line height in reference pixels per reference pixel of font size.
    float line_height() const { return 1.0f; }
    float text_width(std::string_view text, float font_size) const;
    TextLayout layout(std::string_view text, float font_size, TextAlign align, TextVerticalAlign vertical_align,
                      const Rect& rect) const;
    // True when the font came from a TTF file rather than the built-in fallback.
    bool from_file() const { return from_file_; }

private:
    UiFont();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<const Texture> texture_;
    bool from_file_ = false;
};

// The text's glyphs on the canvas, wrapped inside `rect`.
void draw_text(UiCanvas& canvas, const Text& text, const Rect& rect);

}  // namespace ho
