#include "app/App.h"

#include "app/CommandLine.h"
#include "app/MapTool.h"
#include "app/ProfileTool.h"
#include "app/ScriptRunner.h"
#include "app/WindowedSession.h"
#include "content/Content.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Storage.h"
#include "platform/scene/Time.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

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

} // namespace

int RunApp(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == "profile") {
        return RunProfileTool(argc - 1, argv + 1);
    }
    if (!arguments.empty() && arguments.front() == "map") {
        return RunMapTool(argc - 1, argv + 1);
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
        // Scripts run headless; a screenshot of where the script ended is drawn offscreen after it.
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
