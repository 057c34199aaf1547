#pragma once

#include <functional>
#include <string_view>

// The engine's log: one line per call, to standard error unless a sink is installed (tests capture it).
namespace Log {

enum class Level { Info, Warning, Error };

void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(Level level, std::string_view line);

// Replaces where lines go; an empty function restores standard error. Returns the previous sink.
using Sink = std::function<void(Level, std::string_view)>;
Sink SetSink(Sink sink);

} // namespace Log
