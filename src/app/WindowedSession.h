#pragma once

struct CommandLine;

// The game in a window, or (with --screenshot) N frames drawn offscreen and the last one saved as a
// PNG. Returns the process's exit code.
int RunWindowed(const CommandLine& line);

class Engine;

// Draws the engine's scene as it stands once offscreen at the command line's --size and writes it to
// the --screenshot file (a scripted session's picture of where its script ended).
int CaptureScreenshot(Engine& engine, const CommandLine& line);
