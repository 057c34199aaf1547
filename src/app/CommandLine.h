#pragma once

#include "core/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The options of the `wildacre` command (tools like `wildacre profile` parse their own).
struct CommandLine {
    bool headless = false;
    std::optional<std::string> dataDir;
    std::optional<unsigned> seed;
    std::optional<std::string> script;
    std::optional<std::string> screenshot;
    int frames = 0; // with --screenshot: frames to render before the picture; 0 = default
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // --render-scale: the fraction of the screen the 3D scene is drawn at (0.25 to 1), 0 for "auto";
    // unset, a window chooses it from the frame time and a screenshot draws at full size.
    std::optional<float> renderScale;
    // --speed: a script played in the window runs at this many times real speed (and is shown in the
    // window even when its output goes elsewhere than a terminal).
    std::optional<double> speed;
    std::string scene = "Game";
};

core::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text printed for --help and after a bad option.
const char* UsageText();

// A text from outside (an argument, a script line, a file name) cut to a readable length for a
// message: a longer one keeps its start and end around "...".
std::string Shortened(std::string_view text, std::size_t maxCharacters = 120);
