/*
 * Bakes one font into a texture atlas through Dear ImGui and turns UTF-8 strings into glyph
 * rectangles over that atlas. The first UiFont::get builds the font, so use_file has to come
 * before it; the pixels go into a Texture while the atlas stays behind for its glyph metrics.
 * Layout decodes the string, packs words into lines, then walks the lines to place one quad per
 * visible glyph. draw_text runs that layout afresh on each call.
 */
#include "platform/ui/font.h"

#include "platform/core/log.h"
#include "platform/render/texture.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace ho {
namespace {

// Big enough that the level screen's largest titles stay sharp; smaller sizes use the mipmaps.
constexpr float bake_size = 48.0f;

std::filesystem::path& chosen_file() {
#ifdef HO_DEFAULT_FONT_FILE
    static std::filesystem::path file = HO_DEFAULT_FONT_FILE;
#else
    static std::filesystem::path file;
#endif
    return file;
}

// One code point from UTF-8; a broken sequence gives U+FFFD and moves on a byte.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    // Counts the continuation bytes the lead byte promises: 0xC3 gives 1; a stray continuation
    // byte or an invalid lead gives -1.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return U'\uFFFD';
    }
    // Keeps the lead byte's payload bits: 0xC3 0xA9 starts as 3, then (3 << 6) | 0x29 makes 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) {
            // Skips the lead byte alone, so 0xC3 followed by 'A' yields U+FFFD and then still the
            // 'A'.
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace

// `font` points into `atlas`, which owns it, so the two live and die together here.
struct UiFont::Impl {
    ImFontAtlas atlas;
    ImFont* font = nullptr;

    // Code points above U+FFFF become U+FFFD, because a 16-bit ImWchar would cut them to an
    // unrelated character.
    const ImFontGlyph* glyph(char32_t cp) const {
        return font->FindGlyph(cp <= 0xFFFF ? static_cast<ImWchar>(cp) : static_cast<ImWchar>(0xFFFD));
    }
    float advance(char32_t cp, float scale) const {
        const ImFontGlyph* g = glyph(cp);
        return g ? g->AdvanceX * scale : 0.0f;
    }
    float width(const std::u32string& line, float scale) const {
        float w = 0.0f;
        for (char32_t cp : line) w += advance(cp, scale);
        return w;
    }
};

void UiFont::use_file(std::filesystem::path file) { chosen_file() = std::move(file); }

const UiFont& UiFont::get() {
    static const UiFont font;
    return font;
}

UiFont::UiFont() : impl_(std::make_unique<Impl>()) {
    ImFontAtlas& atlas = impl_->atlas;
    atlas.TexGlyphPadding = 2;  // room for the mipmaps, so small text does not bleed into neighbours
    const std::filesystem::path& file = chosen_file();
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored)) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        impl_->font = atlas.AddFontFromFileTTF(file.c_str(), bake_size, &config, atlas.GetGlyphRangesDefault());
        from_file_ = impl_->font != nullptr;
    }
    if (!impl_->font) {
        log_warning("UI font: {} is missing; using the small built-in font", file.empty() ? "no font file named" : file.string());
        impl_->font = atlas.AddFontDefault();
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if needed, so fonts must be added before this; the pixels stay the atlas's,
    // hence the copy below before ClearTexData.
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    auto texture = std::make_shared<Texture>(width, height);
    std::memcpy(texture->pixels().data(), pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    texture->repeat = false;
    texture->mark_changed();
    atlas.ClearTexData();
    texture_ = std::move(texture);
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
UiFont::~UiFont() = default;

float UiFont::text_width(std::string_view text, float font_size) const {
    const float scale = font_size / impl_->font->FontSize;
    float w = 0.0f, widest = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (cp == U'\n') {
            widest = std::max(widest, w);
            w = 0.0f;
            continue;
        }
        w += impl_->advance(cp, scale);
    }
    return std::max(widest, w);
}

TextLayout UiFont::layout(std::string_view text, float font_size, TextAlign align, TextVerticalAlign vertical_align,
                          const Rect& rect) const {
    TextLayout out;
    if (!(font_size > 0.0f) || text.empty()) return out;
    // Divides by the font's own FontSize, since the built-in fallback is not baked at bake_size; a
    // file font at 24 gives 24 / 48 = 0.5.
    const float scale = font_size / impl_->font->FontSize;
    // The small slack keeps rounding from wrapping a word that exactly fits.
    const float max_width = std::max(rect.width, 0.0f) + 0.01f;

    // Greedy wrapping: as many words as fit, a word wider than the line broken where it must be.
    std::vector<std::u32string> lines;
    std::u32string line, word;
    const auto fits = [&](const std::u32string& s) { return impl_->width(s, scale) <= max_width; };
    // Ends the current word, joining it to the line or starting a new one. An empty word returns
    // at once, so runs of spaces collapse into one.
    const auto place_word = [&] {
        if (word.empty()) return;
        std::u32string joined = line.empty() ? word : line + U' ' + word;
        if (fits(joined)) {
            line = std::move(joined);
        } else {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            while (!word.empty() && !fits(word)) {
                // At least one character goes on each line, however narrow the box, or the loop
                // would never end. With room for three, ABCDEFG gives ABC and DEF, and G stays as
                // the line the next word may join.
                std::size_t n = 1;
                while (n < word.size() && fits(word.substr(0, n + 1))) ++n;
                lines.push_back(word.substr(0, n));
                word.erase(0, n);
            }
            line = word;
        }
        word.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (cp == U' ' || cp == U'\t') {
            place_word();
        } else if (cp == U'\n') {
            place_word();
            // Pushed even when empty, so a blank line in the text keeps its height: "a\n\nb" lays
            // out as three lines.
            lines.push_back(std::move(line));
            line.clear();
        } else if (cp != U'\r') {
            word.push_back(cp);
        }
    }
    place_word();
    lines.push_back(std::move(line));

    const float line_step = font_size * line_height();
    const float block = line_step * static_cast<float>(lines.size());
    float y = rect.y;
    // A block taller than the box gives a negative offset and spills over evenly at top and
    // bottom.
    if (vertical_align == TextVerticalAlign::middle) y += (rect.height - block) * 0.5f;
    if (vertical_align == TextVerticalAlign::bottom) y += rect.height - block;
    out.lines = static_cast<int>(lines.size());
    float left = rect.x + rect.width, right = rect.x;
    for (const std::u32string& l : lines) {
        const float w = impl_->width(l, scale);
        float x = rect.x;
        if (align == TextAlign::center) x += (rect.width - w) * 0.5f;
        if (align == TextAlign::right) x += rect.width - w;
        left = std::min(left, x);
        right = std::max(right, x + w);
        for (char32_t cp : l) {
            const ImFontGlyph* g = impl_->glyph(cp);
            if (!g) continue;
            // Spaces have no quad but still move the pen on below.
            if (g->Visible) {
                GlyphQuad q;
                q.rect = {x + g->X0 * scale, y + g->Y0 * scale, (g->X1 - g->X0) * scale, (g->Y1 - g->Y0) * scale};
                // The atlas's rows run from the top; the canvas's v from the bottom.
                q.uv0 = {g->U0, 1.0f - g->V0};
                q.uv1 = {g->U1, 1.0f - g->V1};
                out.glyphs.push_back(q);
            }
            x += g->AdvanceX * scale;
        }
        y += line_step;
    }
    const float top = y - block;
    out.bounds = {left, top, std::max(0.0f, right - left), block};
    return out;
}

void draw_text(UiCanvas& canvas, const Text& text, const Rect& rect) {
    if (!text.is_active_and_enabled() || text.text.empty() || text.color.a <= 0.0f) return;
    const UiFont& font = UiFont::get();
    const TextLayout layout = font.layout(text.text, text.font_size, text.align, text.vertical_align, rect);
    for (const GlyphQuad& g : layout.glyphs) canvas.textured_quad(g.rect, g.uv0, g.uv1, text.color, font.texture());
}

}  // namespace ho
