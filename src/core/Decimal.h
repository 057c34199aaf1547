#pragma once

#include <charconv>

namespace core {

// A float as the double of its shortest decimal form, so JSON shows 0.2 rather than
// 0.20000000298023224. `significantDigits` > 0 rounds to that many digits first.
inline double ShortestDecimal(float value, int significantDigits = 0) {
    char text[32];
    const auto [end, error] =
        significantDigits > 0
            ? std::to_chars(text, text + sizeof text, value, std::chars_format::general, significantDigits)
            : std::to_chars(text, text + sizeof text, value);
    double shortest = 0.0;
    if (error == std::errc()) {
        std::from_chars(text, end, shortest);
    }
    return shortest;
}

} // namespace core
