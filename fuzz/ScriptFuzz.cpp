// Feeds arbitrary text to the scripted-session parser, one line at a time, in one headless game that
// lives for the whole run, and the same text, split at line breaks, to the command-line parser. A
// command must be carried out or refused with a message; nothing may crash or hang. Waits longer
// than two seconds of game time are left out, so that the fuzzer spends its time on parsing.
//
//   ./fuzz/script_fuzz script-corpus -dict=../../fuzz/script.dict -max_len=2048 -timeout=20
#include "app/CommandLine.h"
#include "app/ScriptRunner.h"
#include "content/Content.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Storage.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Session {
    Session() {
        const auto folder =
            std::filesystem::temp_directory_path() / ("wildacre-script-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Storage::SetPersistentDataPath(folder);
        Log::SetSink([](Log::Level, std::string_view) {});
        content::RegisterAll();
        auto headless = std::make_unique<HeadlessBackend>(ScriptRunner::FrameSeconds);
        backend = headless.get();
        engine = std::make_unique<Engine>(std::move(headless));
        engine->LoadSceneNow("Game");
        runner = std::make_unique<ScriptRunner>(*engine, *backend, out, err);
    }

    HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
    std::ostringstream out;
    std::ostringstream err;
    std::unique_ptr<ScriptRunner> runner;
};

// Frame counts above 120 and waits above 2 s cost time and find nothing more in the parser.
bool IsLongWait(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    std::string amount;
    words >> command >> amount;
    if (command != "frames" && command != "seconds") {
        return false;
    }
    double value = 0.0;
    auto [end, error] = std::from_chars(amount.data(), amount.data() + amount.size(), value);
    return error != std::errc() || value > (command == "frames" ? 120.0 : 2.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session session;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> arguments;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        arguments.push_back(line);
        if (IsLongWait(line)) {
            continue;
        }
        session.err.str("");
        if (!session.runner->Execute(line) && session.err.str().empty()) {
            std::abort(); // a refusal always says why
        }
    }
    session.out.str("");
    core::Result<CommandLine> parsed = ParseCommandLine(arguments);
    if (!parsed && parsed.ErrorMessage().empty()) {
        std::abort();
    }
    return 0;
}
