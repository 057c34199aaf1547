#include "app/App.h"

#include "app/CommandLine.h"
#include "app/MapTool.h"
#include "app/ProfileTool.h"
#include "app/ScriptRunner.h"
#include "app/Simulate.h"
#include "app/WindowedSession.h"
#include "content/Content.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Storage.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

int RunHeadless(const CommandLine& line) {
    Engine engine(std::make_unique<HeadlessBackend>());
    if (!engine.LoadSceneNow(line.scene)) {
        std::fprintf(stderr, "wildacre: there is no scene \"%s\" to play yet\n", line.scene.c_str());
        return 1;
    }
    Log::Info("headless session: no window, no sound; the scene runs on a fixed 1/60 s frame");
    const int frames = line.frames > 0 ? line.frames : 600;
    for (int i = 0; i < frames && !Application::QuitRequested(); ++i) {
        engine.Frame();
    }
    return 0;
}

// The game's options may stand before a tool's name as well as after it
// (`wildacre --data-dir D profile show`). Finds the tool's name behind them: its index, or the size
// of `arguments` when there is none.
std::size_t ToolIndex(const std::vector<std::string>& arguments) {
    static const std::vector<std::string> valued = {"--data-dir", "--seed",   "--script", "--screenshot",
                                                    "--scene",    "--frames", "--size",   "--speed"};
    std::size_t i = 0;
    while (i < arguments.size() && arguments[i].rfind("--", 0) == 0) {
        const bool takesValue = std::find(valued.begin(), valued.end(), arguments[i]) != valued.end();
        i += takesValue ? 2 : 1;
    }
    const bool tool = i < arguments.size() && (arguments[i] == "profile" || arguments[i] == "map");
    return tool ? i : arguments.size();
}

// Runs a tool with the options that stood before its name handed on behind it: the data folder to
// the profile tool, the seed to the map tool (each tool's own option, given after its name, wins).
int RunTool(const std::vector<std::string>& arguments, std::size_t at) {
    const std::vector<std::string> before(arguments.begin(),
                                          arguments.begin() + static_cast<std::ptrdiff_t>(at));
    auto globals = ParseCommandLine(before);
    if (!globals) {
        std::fprintf(stderr, "wildacre: %s\n%s", globals.ErrorMessage().c_str(), UsageText());
        return 2;
    }
    const std::string& tool = arguments[at];
    std::vector<std::string> words(arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
    const bool hasSeed = std::find(words.begin(), words.end(), "--seed") != words.end();
    if (tool == "profile" && globals->dataDir) {
        words.insert(words.begin() + 1, {"--data-dir", *globals->dataDir});
    } else if (tool == "map" && globals->seed && !hasSeed) {
        words.insert(words.end(), {"--seed", std::to_string(*globals->seed)});
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    if (tool == "profile") {
        return RunProfileTool(argc, argv.data());
    }
    return RunMapTool(argc, argv.data());
}

} // namespace

int RunApp(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const std::size_t tool = ToolIndex(arguments); tool < arguments.size()) {
        return RunTool(arguments, tool);
    }
    if (!arguments.empty() && arguments.front() == "simulate") {
        return RunSimulate(std::vector<std::string>(arguments.begin() + 1, arguments.end()), std::cout,
                           std::cerr);
    }
    if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h")) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    auto parsed = ParseCommandLine(arguments);
    if (!parsed) {
        std::fprintf(stderr, "wildacre: %s\n%s", parsed.ErrorMessage().c_str(), UsageText());
        return 2;
    }
    const CommandLine& line = *parsed;
    if (line.dataDir) {
        Storage::SetPersistentDataPath(*line.dataDir);
    }
    if (line.seed) {
        Random::Seed(*line.seed);
    }
    content::RegisterAll();
    if (line.script) {
        // A script is shown in the window when asked for (--speed) or when run from a terminal with a
        // display; otherwise, and always with --headless, it runs headless. A screenshot of where the
        // script ended is drawn offscreen after it.
        if (!line.headless && !line.screenshot && (line.speed || (HasDisplay() && isatty(STDOUT_FILENO)))) {
            return RunWatchedScript(line, std::cout, std::cerr);
        }
        if (line.screenshot) {
            return RunScriptSession(line, std::cout, std::cerr,
                                    [&line](Engine& engine) { return CaptureScreenshot(engine, line); });
        }
        return RunScriptSession(line, std::cout, std::cerr);
    }
    if (!line.headless) {
        return RunWindowed(line);
    }
    return RunHeadless(line);
}
