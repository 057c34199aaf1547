#pragma once

#include <string>
#include <string_view>

namespace core {

// Groups the digits of an integer's decimal text in threes from the right: "1000" -> "1,000".
// A leading minus sign counts as a character ("-1234" -> "-1,234", "-123456" -> "-,123,456").
std::string StringToPriceText(std::string_view text);

// The same for a number, for callers that hold an int.
std::string StringToPriceText(long long value);

} // namespace core
