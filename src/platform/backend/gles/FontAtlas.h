#pragma once

#include "core/Maths.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Glyphs of one TrueType font as signed distance fields in a single-channel atlas, made when first
// needed. One size serves every font size on screen: the edge is found again at any scale.
class FontAtlas {
public:
    struct Glyph {
        // Atlas rectangle in pixels (0 size: a space).
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        // Placement at the baked size, in pixels from the pen, y up: the bitmap's bottom-left corner.
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float advance = 0.0f;
    };

    static constexpr int AtlasSize = 1024;
    static constexpr float BakedSize = 40.0f; // em size in pixels the fields are made at

    // Loads the font file; false (with a logged reason) when it is missing or unreadable.
    bool Load(const std::string& path);
    bool IsLoaded() const { return info != nullptr; }
    ~FontAtlas();

    const Glyph& GlyphFor(std::uint32_t codepoint);
    float Kerning(std::uint32_t left, std::uint32_t right) const; // at the baked size
    float Ascent() const { return ascent; }                       // at the baked size
    float Descent() const { return descent; }                     // negative
    float LineGap() const { return lineGap; }

    // The atlas pixels (row 0 at the top) and whether glyphs were added since the last upload.
    const std::vector<std::uint8_t>& Pixels() const { return pixels; }
    bool TakeDirty() {
        const bool was = dirty;
        dirty = false;
        return was;
    }

    // Width in pixels of one line of UTF-8 text at `fontSize`.
    float LineWidth(std::string_view line, float fontSize);

    static std::vector<std::uint32_t> DecodeUtf8(std::string_view text);

private:
    std::vector<unsigned char> fontData;
    void* info = nullptr; // stbtt_fontinfo, kept out of this header
    float scale = 1.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(AtlasSize * AtlasSize, 0);
    int shelfX = 1;
    int shelfY = 1;
    int shelfHeight = 0;
    bool dirty = true;
};
