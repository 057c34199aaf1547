/*
 * Splits a label's text at newlines and estimates its size from its longest line and its number of
 * lines, without measuring glyphs.
 */
#include "platform/ui/Text.h"

#include <algorithm>

namespace {

// Code points, not bytes: "é" is one character wide.
std::size_t CodePoints(const std::string& line) {
    // UTF-8 continuation bytes look like 10xxxxxx and are left out: "é" is C3 A9, and only C3
    // counts.
    return static_cast<std::size_t>(std::count_if(
        line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::vector<std::string> Text::Lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // The rest after the last newline is a line even when empty, so "a\n" gives "a" and "".
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

Vec2 Text::PreferredSize() const {
    const std::vector<std::string> lines = Lines();
    std::size_t widest = 0;
    for (const std::string& line : lines) {
        widest = std::max(widest, CodePoints(line));
    }
    const float size = static_cast<float>(fontSize);
    return {static_cast<float>(widest) * AverageAdvance * size,
            static_cast<float>(lines.size()) * LineSpacing * size};
}
