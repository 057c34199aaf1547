#include "core/PriceText.h"

#include <algorithm>

namespace core {

std::string StringToPriceText(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // Built from the last character backwards, a comma before every third one, then reversed once.
    std::string reversed;
    reversed.reserve(text.size() + text.size() / 3);
    const std::size_t length = text.size();
    reversed.push_back(text[length - 1]);
    for (std::size_t i = 1; i < length; ++i) {
        if (i % 3 == 0) {
            reversed.push_back(',');
        }
        reversed.push_back(text[length - 1 - i]);
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

std::string StringToPriceText(long long value) {
    return StringToPriceText(std::to_string(value));
}

} // namespace core
