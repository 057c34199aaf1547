/*
 * Turns a TrueType font into glyph images and metrics, made the first time each character is asked
 * for. Load parses the font and sets the scale for BakedSize; GlyphFor then draws a distance field
 * into the shared pixel atlas, records where it sits and marks the atlas dirty. Glyphs are packed
 * left to right on shelves and stay in the cache. LineWidth decodes UTF-8 and adds up advances and
 * kerning, so measuring a line can also add glyphs to the atlas.
 */
#include "platform/backend/gles/FontAtlas.h"

#include "platform/scene/Log.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

constexpr int Padding = 6;            // pixels of field around each glyph
constexpr unsigned char OnEdge = 160; // field value on the outline
// Field units per pixel of distance: 160 / 6 is about 26.7, so the value falls from 160 on the
// outline to 0 at 6 pixels outside, just where the padding ends.
constexpr float PixelDistanceScale = static_cast<float>(OnEdge) / static_cast<float>(Padding);

stbtt_fontinfo* Info(void* info) {
    return static_cast<stbtt_fontinfo*>(info);
}

} // namespace

FontAtlas::~FontAtlas() {
    // The pointer is kept as void*, so it is cast back for delete to free the right type; null,
    // with no font loaded, is fine.
    delete Info(info);
}

bool FontAtlas::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Log::Error("font " + path + " cannot be opened: text will not be drawn");
        return false;
    }
    // stb keeps a pointer into this buffer instead of copying it, so the bytes must stay in place
    // for as long as the font is used.
    fontData.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    auto* font = new stbtt_fontinfo();
    // Emptiness is tested first, so stb is not handed a buffer without bytes.
    if (fontData.empty() ||
        stbtt_InitFont(font, fontData.data(), stbtt_GetFontOffsetForIndex(fontData.data(), 0)) == 0) {
        Log::Error("font " + path + " is not a TrueType font: text will not be drawn");
        delete font;
        return false;
    }
    info = font;
    scale = stbtt_ScaleForMappingEmToPixels(font, BakedSize);
    int a = 0;
    int d = 0;
    int g = 0;
    // These come in font units and are scaled to pixels at BakedSize below. stb measures upwards
    // from the baseline, so descent is usually negative.
    stbtt_GetFontVMetrics(font, &a, &d, &g);
    ascent = static_cast<float>(a) * scale;
    descent = static_cast<float>(d) * scale;
    lineGap = static_cast<float>(g) * scale;
    return true;
}

const FontAtlas::Glyph& FontAtlas::GlyphFor(std::uint32_t codepoint) {
    auto found = glyphs.find(codepoint);
    if (found != glyphs.end()) {
        return found->second;
    }
    Glyph glyph;
    if (info == nullptr) {
        // The blank glyph is cached as well, so Load has to come before the first lookup, or the
        // character stays blank.
        return glyphs[codepoint] = glyph;
    }
    stbtt_fontinfo* font = Info(info);
    int index = stbtt_FindGlyphIndex(font, static_cast<int>(codepoint));
    // Index 0 means the font has no such glyph. Leaving '?' out of the test ends the recursion
    // when the font lacks that one too.
    if (index == 0 && codepoint != '?') {
        // A character the font lacks shows as a question mark rather than vanishing.
        return glyphs[codepoint] = GlyphFor('?');
    }
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(font, index, &advance, &bearing);
    glyph.advance = static_cast<float>(advance) * scale;
    int w = 0;
    int h = 0;
    int xoff = 0;
    int yoff = 0;
    unsigned char* field =
        stbtt_GetGlyphSDF(font, scale, index, Padding, OnEdge, PixelDistanceScale, &w, &h, &xoff, &yoff);
    // A space has no outline and so no field; it is cached with its advance and a size of zero.
    if (field != nullptr && w > 0 && h > 0) {
        // A glyph that does not fit the rest of the row opens a new shelf below the tallest glyph
        // so far. With a shelf at y 1 and a height of 40, the next starts at 42, leaving one pixel
        // between them.
        if (shelfX + w + 1 > AtlasSize) {
            shelfX = 1;
            shelfY += shelfHeight + 1;
            shelfHeight = 0;
        }
        if (shelfY + h + 1 <= AtlasSize) {
            for (int row = 0; row < h; ++row) {
                for (int col = 0; col < w; ++col) {
                    pixels[static_cast<std::size_t>((shelfY + row) * AtlasSize + shelfX + col)] =
                        field[row * w + col];
                }
            }
            glyph.x = shelfX;
            glyph.y = shelfY;
            glyph.width = w;
            glyph.height = h;
            // stb gives the top-left corner with y down from the baseline.
            glyph.offsetX = static_cast<float>(xoff);
            // Flipped to y up and moved to the bottom edge: a yoff of -30 and a height of 36 give
            // -6, six pixels below the baseline.
            glyph.offsetY = -static_cast<float>(yoff + h);
            shelfX += w + 1;
            shelfHeight = std::max(shelfHeight, h);
            dirty = true;
        } else {
            // The glyph is still cached with its advance, so the text keeps its spacing and the
            // warning is not repeated for the same character.
            Log::Warning("font atlas is full: some characters are not drawn");
        }
    }
    if (field != nullptr) {
        stbtt_FreeSDF(field, nullptr);
    }
    return glyphs[codepoint] = glyph;
}

float FontAtlas::Kerning(std::uint32_t left, std::uint32_t right) const {
    if (info == nullptr) {
        return 0.0f;
    }
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(Info(info), static_cast<int>(left), static_cast<int>(right))) *
           scale;
}

float FontAtlas::LineWidth(std::string_view line, float fontSize) {
    // Advances and kerning are in pixels at BakedSize, so a font size of twice that doubles the
    // width.
    const float factor = fontSize / BakedSize;
    float width = 0.0f;
    std::uint32_t previous = 0;
    for (std::uint32_t c : DecodeUtf8(line)) {
        if (previous != 0) {
            width += Kerning(previous, c) * factor;
        }
        width += GlyphFor(c).advance * factor;
        previous = c;
    }
    return width;
}

std::vector<std::uint32_t> FontAtlas::DecodeUtf8(std::string_view text) {
    std::vector<std::uint32_t> out;
    // Each character takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t code = c;
        if (c >= 0xF0) {
            extra = 3;
            code = c & 0x07u;
        } else if (c >= 0xE0) {
            extra = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xC0) {
            extra = 1;
            code = c & 0x1Fu;
        } else if (c >= 0x80) {
            out.push_back(0xFFFD); // a stray continuation byte
            ++i;
            continue;
        }
        // The bytes E2 82 announce three bytes but hold two: one replacement character is added
        // and decoding ends.
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) { // cut short at the end
            out.push_back(0xFFFD);
            break;
        }
        for (int k = 1; k <= extra; ++k) {
            // Each continuation byte adds six bits. For C3 A9 the lead gives 3, and 3 * 64 + 41 is
            // 233, the code of é.
            code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        }
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}
