/*
 * Turns the argument list into a CommandLine in one pass from left to right, starting from the
 * struct's defaults. An option that takes a value uses up the argument after it, and a repeated
 * option overwrites what the earlier one set. The first bad option ends the pass with an error
 * message, so a caller gets either a full result or none. Unknown options are cut short before
 * they are quoted in a message.
 */
#include "app/CommandLine.h"

#include <charconv>

namespace {

// The whole text must be the number: "12x" stops before the end, and an empty or overflowing text
// sets the error. A minus sign is accepted, so callers check the range themselves; a leading plus
// or space is not.
bool ParseInt(const std::string& text, long long& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, error] = std::from_chars(begin, end, value);
    return error == std::errc() && ptr == end;
}

} // namespace

// The limit covers the kept text only, not the dots and the count. A text of 300 at the default
// 120 keeps its first 80 and last 40, followed by " (300 characters)".
std::string Shortened(std::string_view text, std::size_t maxCharacters) {
    if (text.size() <= maxCharacters) {
        return std::string(text);
    }
    const std::size_t head = maxCharacters * 2 / 3;
    const std::size_t tail = maxCharacters - head;
    return std::string(text.substr(0, head)) + "..." + std::string(text.substr(text.size() - tail)) + " (" +
           std::to_string(text.size()) + " characters)";
}

const char* UsageText() {
    return "usage: wildacre [--headless] [--data-dir DIR] [--seed N] [--script FILE]\n"
           "                [--screenshot FILE [--frames N]] [--size WxH] [--fullscreen] [--scene NAME]\n"
           "                [--render-scale S|auto] [--speed X]\n"
           "       wildacre profile show [FILE] [--raw]\n"
           "       wildacre profile write FILE\n"
           "       wildacre profile backups\n"
           "       wildacre profile restore N\n"
           "       wildacre map --round R --seed S [--png FILE]\n"
           "       wildacre simulate --rounds A-B --seeds N [--strategy NAME] [--jobs J] [--days D]\n"
           "                         [--script-out FILE [--script-seed S]] --report DIR\n";
}

core::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Moves the loop's own index on, so the value is not read again as an option. Whatever
        // comes next is taken, even when it starts with dashes: "--script --headless" names a
        // script "--headless".
        auto value = [&](const char* what) -> core::Result<std::string> {
            if (i + 1 >= arguments.size()) {
                return core::Fail(Shortened(option) + " needs " + what);
            }
            return arguments[++i];
        };
        if (option == "--headless") {
            line.headless = true;
        } else if (option == "--fullscreen") {
            line.fullscreen = true;
        } else if (option == "--data-dir" || option == "--script" || option == "--screenshot" ||
                   option == "--scene") {
            auto text = value("a value");
            if (!text) {
                return core::Fail(text.ErrorMessage());
            }
            if (option == "--data-dir") {
                line.dataDir = *text;
            } else if (option == "--script") {
                line.script = *text;
            } else if (option == "--screenshot") {
                line.screenshot = *text;
            } else {
                line.scene = *text;
            }
        } else if (option == "--seed" || option == "--frames") {
            auto text = value("a number");
            long long number = 0;
            // The upper limit is the largest 32-bit value, so the cast for the seed loses nothing.
            // A missing value gets this same message.
            if (!text || !ParseInt(*text, number) || number < 0 || number > 0xFFFFFFFFll) {
                return core::Fail(option + " needs a whole number from 0 up");
            }
            if (option == "--seed") {
                line.seed = static_cast<unsigned>(number);
            } else {
                // A larger frame count is lowered to a million without an error, which also keeps
                // it within an int.
                line.frames = static_cast<int>(number > 1000000 ? 1000000 : number);
            }
        } else if (option == "--size") {
            auto text = value("WIDTHxHEIGHT");
            if (!text) {
                return core::Fail(text.ErrorMessage());
            }
            // Splits at the first 'x': "1280x720" gives "1280" and "720", while in "1280x720x2"
            // the second part is "720x2", which ParseInt refuses.
            const std::size_t x = text->find('x');
            long long w = 0;
            long long h = 0;
            if (x == std::string::npos || !ParseInt(text->substr(0, x), w) ||
                !ParseInt(text->substr(x + 1), h) || w < 16 || h < 16 || w > 8192 || h > 8192) {
                return core::Fail("--size needs WIDTHxHEIGHT, each from 16 to 8192, such as 2340x1080");
            }
            line.width = static_cast<int>(w);
            line.height = static_cast<int>(h);
        } else if (option == "--render-scale") {
            auto text = value("a fraction from 0.25 to 1, or auto");
            if (!text) {
                return core::Fail(text.ErrorMessage());
            }
            if (*text == "auto") {
                // Zero can stand for "auto" because a typed fraction is never below 0.25. An unset
                // value remains a third, separate case.
                line.renderScale = 0.0f;
            } else {
                float scale = 0.0f;
                const char* begin = text->data();
                const char* end = begin + text->size();
                auto [ptr, error] = std::from_chars(begin, end, scale);
                // The range test is written as a negation so that "nan", which from_chars reads as
                // a number, fails it too.
                if (error != std::errc() || ptr != end || !(scale >= 0.25f && scale <= 1.0f)) {
                    return core::Fail("--render-scale needs a fraction from 0.25 to 1, or auto");
                }
                line.renderScale = scale;
            }
        } else if (option == "--speed") {
            auto text = value("a number");
            // Starting at 0 matters, because the test below looks at where parsing stopped and not
            // at the error code. An empty or overflowing text stops at its end but leaves the 0,
            // which the range then refuses.
            double speed = 0.0;
            const char* begin = text ? text->data() : nullptr;
            const char* end = text ? begin + text->size() : nullptr;
            if (!text || std::from_chars(begin, end, speed).ptr != end || !(speed >= 0.1 && speed <= 100.0)) {
                return core::Fail("--speed needs a number from 0.1 to 100 (1 is real speed)");
            }
            line.speed = speed;
        } else {
            return core::Fail("unknown option \"" + Shortened(option) + "\"");
        }
    }
    return line;
}
