#pragma once

#include <iosfwd>

struct CommandLine;

// The game in a window, or (with --screenshot) N frames drawn offscreen and the last one saved as a
// PNG. Returns the process's exit code.
int RunWindowed(const CommandLine& line);

class Engine;

// Draws the engine's scene as it stands once offscreen at the command line's --size and writes it to
// the --screenshot file (a scripted session's picture of where its script ended).
int CaptureScreenshot(Engine& engine, const CommandLine& line);

// `wildacre --script FILE` shown in a window: the script's frames are drawn as they are played, at
// real speed times --speed, and come out the same as headless (the script's input only; the window's
// clicks and keys wait). Once the script is done the round goes on under the player's hands until
// the window is closed (with --frames N: N frames more, and the window closes). Returns the exit
// code; a window that cannot be opened is an error.
int RunWatchedScript(const CommandLine& line, std::ostream& out, std::ostream& err);
