#pragma once

struct CommandLine;

// The game in a window, or (with --screenshot) N frames drawn offscreen and the last one saved as a
// PNG. Returns the process's exit code.
int RunWindowed(const CommandLine& line);
