// The browser build's number conversions against the texts the standard's own give, value by value.
// Built for the web only (the native standard library needs no stand-in); prints each mismatch and
// exits 1 when there is one.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

// Runs tables of values through to_chars, from_chars and bit_cast, and compares the results as
// strings. The helpers turn each outcome, errors included, into text, so one comparison in Expect
// serves them all. A mismatch is counted here and the run goes on; main turns the count into the
// exit code.
int failures = 0;

void Expect(const std::string& what, const std::string& got, const std::string& wanted) {
    if (got != wanted) {
        std::printf("%s: got \"%s\", wanted \"%s\"\n", what.c_str(), got.c_str(), wanted.c_str());
        ++failures;
    }
}

// Keeps the argument's own type, because the shortest digits depend on it: 0.2f gives 0.2 as a
// float but 0.20000000149011612 once widened to double.
template <class F> std::string Shortest(F value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null, so the string is built from the range up to end.
    return error == std::errc() ? std::string(text, end) : "error";
}

std::string General(double value, int digits) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return error == std::errc() ? std::string(text, end) : "error";
}

// What from_chars read: the value's shortest text and how many characters it took, or the error.
std::string Read(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::invalid_argument) {
        return "invalid";
    }
    if (error == std::errc::result_out_of_range) {
        return "range";
    }
    // The count shows where parsing stopped: "-0.25x" gives "-0.25@5", with the x left unread.
    return Shortest(value) + "@" + std::to_string(end - text.data());
}

} // namespace

int main() {
    // The shorter of fixed and scientific wins, and a tie goes to fixed: 0.0001 becomes 1e-04
    // (five characters against six), while 0.001 stays as it is (five each).
    const struct {
        double value;
        const char* text;
    } doubles[] = {
        {1.0, "1"},           {0.5, "0.5"},      {100.0, "100"},     {1e20, "1e+20"},
        {123456.0, "123456"}, {0.0001, "1e-04"}, {0.001, "0.001"},   {1e15, "1e+15"},
        {1e-05, "1e-05"},     {-2.25, "-2.25"},  {0.1, "0.1"},       {1.0 / 3.0, "0.3333333333333333"},
        {0.0, "0"},           {1e300, "1e+300"}, {5e-324, "5e-324"}, {1234567890123.0, "1234567890123"}};
    for (const auto& [value, text] : doubles) {
        Expect("to_chars(double " + std::string(text) + ")", Shortest(value), text);
    }
    const struct {
        float value;
        const char* text;
    } floats[] = {
        {0.2f, "0.2"},   {1.42f, "1.42"}, {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"},
        {-0.1f, "-0.1"}, {1e-7f, "1e-07"}};
    for (const auto& [value, text] : floats) {
        Expect("to_chars(float " + std::string(text) + ")", Shortest(value), text);
    }
    Expect("general 3 digits", General(3.14159, 3), "3.14");
    // The exponent 3 is not below the precision 2, so general switches to scientific.
    Expect("general 2 digits", General(1234.0, 2), "1.2e+03");

    // A leading plus or space is refused, and an exponent without digits is left unread, so "2e"
    // reads as 2 after one character.
    const struct {
        const char* text;
        const char* read;
    } reads[] = {{"1.5", "1.5@3"}, {"-0.25x", "-0.25@5"}, {"2e3", "2000@3"}, {"2e", "2@1"},
                 {".5", "0.5@2"},  {"+1", "invalid"},     {" 1", "invalid"}, {"0x10", "0@1"},
                 {"", "invalid"},  {"1e999", "range"},    {"inf", "inf@3"},  {"7.", "7@2"}};
    for (const auto& [text, read] : reads) {
        Expect("from_chars(\"" + std::string(text) + "\")", Read(text), read);
    }
    // 1.0f has only its biased exponent set, 127 shifted left by 23 bits.
    Expect("bit_cast", std::to_string(std::bit_cast<std::uint32_t>(1.0f)), "1065353216");
    std::printf("compat: %s\n", failures == 0 ? "every conversion as the standard's" : "mismatches above");
    return failures == 0 ? 0 : 1;
}
