/*
 * Sends each log line to the installed sink or, without one, to standard error with its level in
 * front. Info, Warning and Error go through Write.
 */
#include "platform/scene/Log.h"

#include <cstdio>
#include <string>

namespace Log {
namespace {

Sink& CurrentSink() {
    static Sink sink;
    return sink;
}

const char* LevelName(Level level) {
    switch (level) {
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    }
    return "?";
}

} // namespace

void Write(Level level, std::string_view line) {
    if (CurrentSink()) {
        CurrentSink()(level, line);
        return;
    }
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "wildacre %s: %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
}

void Info(std::string_view line) {
    Write(Level::Info, line);
}
void Warning(std::string_view line) {
    Write(Level::Warning, line);
}
void Error(std::string_view line) {
    Write(Level::Error, line);
}

Sink SetSink(Sink sink) {
    // The moved-from sink is in an unspecified state until the next line overwrites it.
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

} // namespace Log
