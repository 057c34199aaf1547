/*
 * Converts floating-point numbers to and from text with the C library's snprintf, strtof and
 * strtod, and copies one type's bits into another. The overloads in std only choose a helper.
 * Printing without a precision searches for the shortest text that reads back, and printing with
 * one formats once with a matching pattern; both end in the same bounds-checked copy. Reading
 * first measures how far the number reaches, then converts just that stretch. The only state
 * involved is errno, which reading clears before it converts.
 */
#pragma once

// What the browser build's standard library lacks, given with the standard's names: std::bit_cast
// and the floating-point std::to_chars / std::from_chars. The build includes this header ahead of
// every file; the native builds never see it.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace std {

#ifndef __cpp_lib_bit_cast
// Present only when the library has not announced its own through the feature macro, so the two
// never clash. The builtin also works in constant expressions, where a memcpy could not.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

} // namespace std

namespace wildacre_compat {

// Writes the whole text or nothing: "0.1" into two characters gives last and value_too_large, with
// the buffer untouched. No terminating zero is added, so the caller must use the returned pointer
// as the end.
inline std::to_chars_result Copy(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

inline bool NotFinite(double value, std::string& text) {
    if (std::isnan(value)) {
        // A NaN compares false with everything, so its sign has to come from signbit; an infinity
        // can simply be compared with zero.
        text = std::signbit(value) ? "-nan" : "nan";
        return true;
    }
    if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

// The fewest significant digits that read back as the same value, written in the shorter of plain and
// scientific form (plain on a tie), as the standard's shortest form is.
template <class F> std::to_chars_result Shortest(char* first, char* last, F value) {
    std::string text;
    if (NotFinite(value, text)) {
        return Copy(first, last, text);
    }
    char scientific[64];
    // Seventeen significant digits are enough for any double to read back exactly, so the loop
    // always ends with usable text. A float is read back with strtof, so 0.1f already matches at
    // one digit, "1e-01"; compared as a double it would need many more.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
        const F back = std::is_same_v<F, float> ? static_cast<F>(std::strtof(scientific, nullptr))
                                                : static_cast<F>(std::strtod(scientific, nullptr));
        if (back == value) {
            break;
        }
    }
    // scientific is [-]d[.ddd]e(+|-)XX
    const char* at = scientific;
    std::string sign;
    if (*at == '-') {
        sign = "-";
        ++at;
    }
    std::string mantissa;
    for (; *at != 'e'; ++at) {
        if (*at != '.') {
            mantissa += *at;
        }
    }
    const int exponent = std::atoi(at + 1);
    // At least one digit stays, so zero keeps its "0".
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    std::string exponentText = std::to_string(exponent < 0 ? -exponent : exponent);
    // The scientific form has an exponent of at least two digits, and that width counts when the
    // two lengths are compared.
    if (exponentText.size() < 2) {
        exponentText = "0" + exponentText;
    }
    const std::string sci = sign + mantissa.substr(0, 1) +
                            (mantissa.size() > 1 ? "." + mantissa.substr(1) : "") + "e" +
                            (exponent < 0 ? "-" : "+") + exponentText;
    std::string plain;
    const int count = static_cast<int>(mantissa.size());
    // The exponent places the point among the digits. 1500 has digits "15" and exponent 3, so two
    // zeros are appended; 12.5 has "125" and exponent 1, so the point follows the second digit;
    // 0.1 has "1" and exponent -1, so no zero stands between the point and the digit.
    if (exponent >= 0) {
        if (exponent + 1 >= count) {
            plain = mantissa + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            plain = mantissa.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    mantissa.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    }
    plain = sign + plain;
    // 100000 comes out as "1e+05", five characters against six, while 0.00015 ties with "1.5e-04"
    // at seven and stays plain.
    return Copy(first, last, plain.size() <= sci.size() ? plain : sci);
}

inline std::to_chars_result Printf(char* first, char* last, double value, std::chars_format format,
                                   int precision) {
    std::string text;
    // An infinity or NaN already has its text here, so format and precision touch finite values
    // only.
    if (!NotFinite(value, text)) {
        const char* pattern = format == std::chars_format::fixed        ? "%.*f"
                              : format == std::chars_format::scientific ? "%.*e"
                              : format == std::chars_format::hex        ? "%.*a"
                                                                        : "%.*g";
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, pattern, precision, value);
        text = buffer;
    }
    return Copy(first, last, text);
}

// The extent of a decimal number as the standard's from_chars reads it: [-]digits[.digits][e[+-]digits],
// or inf, infinity, nan. No leading '+', space or hexadecimal prefix.
template <class F> std::from_chars_result Read(const char* first, const char* last, F& value) {
    const char* at = first;
    if (at != last && *at == '-') {
        ++at;
    }
    const auto digitsFrom = [&](const char* p) {
        while (p != last && *p >= '0' && *p <= '9') {
            ++p;
        }
        return p;
    };
    const char* end = nullptr;
    const auto word = [&](const char* name) {
        const std::size_t size = std::strlen(name);
        return static_cast<std::size_t>(last - at) >= size && strncasecmp(at, name, size) == 0;
    };
    // The longer word is tried first; otherwise "infinity" would match as "inf" and leave "inity"
    // unread.
    if (word("infinity")) {
        end = at + 8;
    } else if (word("inf") || word("nan")) {
        end = at + 3;
    } else {
        const char* whole = digitsFrom(at);
        const char* p = whole;
        bool any = whole != at;
        if (p != last && *p == '.') {
            const char* fraction = digitsFrom(p + 1);
            any = any || fraction != p + 1;
            p = fraction;
        }
        // A digit is needed on at least one side of the point: "5." and ".5" are numbers, "." and
        // "-" are not.
        if (!any) {
            return {first, std::errc::invalid_argument};
        }
        if (p != last && (*p == 'e' || *p == 'E')) {
            const char* q = p + 1;
            if (q != last && (*q == '+' || *q == '-')) {
                ++q;
            }
            const char* exponent = digitsFrom(q);
            // An exponent without digits is not part of the number: "1e+" reads as 1 and the end
            // is left at the "e".
            if (exponent != q) {
                p = exponent;
            }
        }
        end = p;
    }
    // The range need not end in a zero, which strtod requires, hence the copy. It also holds
    // strtod to the measured extent: "0x10" reads as 0 and stops at the "x".
    const std::string text(first, end);
    // The conversion sets errno on failure but does not clear it on success, so an old ERANGE
    // would look like a failure of this one.
    errno = 0;
    const double read =
        std::is_same_v<F, float> ? std::strtof(text.c_str(), nullptr) : std::strtod(text.c_str(), nullptr);
    // Returns before the assignment, so the caller's value stays as it was, just as for invalid
    // input.
    if (errno == ERANGE) {
        return {end, std::errc::result_out_of_range};
    }
    value = static_cast<F>(read);
    return {end, std::errc()};
}

} // namespace wildacre_compat

namespace std {

inline to_chars_result to_chars(char* first, char* last, float value) {
    return wildacre_compat::Shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return wildacre_compat::Shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision) {
    return wildacre_compat::Printf(first, last, value, format, precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    return wildacre_compat::Printf(first, last, value, format, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return wildacre_compat::Read(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return wildacre_compat::Read(first, last, value);
}

} // namespace std
