#include "app/WindowedSession.h"

#include "app/CommandLine.h"
#include "app/ScriptRunner.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Input.h"
#include "platform/scene/Log.h"
#include "platform/scene/Time.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <thread>

#ifdef WILDACRE_HAS_SDL
#include "platform/backend/sdl/SdlBackend.h"
#endif
#ifdef WILDACRE_HAS_WEB
#include "platform/backend/web/WebBackend.h"
#endif

int RunWindowed(const CommandLine& line) {
#if defined(WILDACRE_HAS_WEB)
    // In a page: the canvas, and the browser's own frame loop (a loop of ours would freeze the page).
    std::unique_ptr<Backend> made = MakeWebBackend(WebBackendConfig{});
    if (made == nullptr) {
        std::fprintf(stderr, "wildacre: this browser gives no WebGL2: the game cannot be drawn here\n");
        return 1;
    }
    auto engine = std::make_unique<Engine>(std::move(made));
    if (!engine->LoadSceneNow(line.scene)) {
        std::fprintf(stderr, "wildacre: there is no scene \"%s\" to play yet\n", line.scene.c_str());
        return 1;
    }
    RunInBrowser(std::move(engine));
    return 0;
#elif defined(WILDACRE_HAS_SDL)
    const bool screenshot = line.screenshot.has_value();
    SdlBackendConfig config;
    config.width = line.width;
    config.height = line.height;
    config.fullscreen = line.fullscreen && !screenshot;
    // A screenshot is a fixed simulation: the same frames whatever the machine's speed.
    config.hidden = screenshot;
    config.vsync = !screenshot;
    config.fixedFrameSeconds = screenshot ? 1.0 / 60.0 : 0.0;
    config.renderScale = line.renderScale.value_or(screenshot ? 1.0f : 0.0f);
    std::unique_ptr<SdlBackend> made = MakeSdlBackend(config);
    if (made == nullptr) {
        std::fprintf(stderr, "wildacre: no window with OpenGL ES 3.0 can be opened here%s\n",
                     screenshot ? "" : "; --headless runs the game without one");
        return 1;
    }
    SdlBackend* backend = made.get();
    Engine engine(std::move(made));
    if (!engine.LoadSceneNow(line.scene)) {
        std::fprintf(stderr, "wildacre: there is no scene \"%s\" to play yet\n", line.scene.c_str());
        return 1;
    }
    if (!screenshot) {
        engine.Run();
        return 0;
    }
    const int frames = line.frames > 0 ? line.frames : 60;
    for (int i = 0; i < frames && !Application::QuitRequested(); ++i) {
        if (i == frames - 1) {
            backend->CaptureNextFrame();
        }
        engine.Frame();
    }
    if (!WritePng(*line.screenshot, backend->CapturedFrame())) {
        std::fprintf(stderr, "wildacre: the screenshot could not be written to %s\n",
                     line.screenshot->c_str());
        return 1;
    }
    Log::Info("screenshot written to " + *line.screenshot);
    return 0;
#else
    std::fprintf(stderr, "wildacre: this build has no window back end; use --headless%s\n",
                 line.screenshot ? " (screenshots need the window back end)" : "");
    return 1;
#endif
}

int CaptureScreenshot(Engine& engine, const CommandLine& line) {
#ifdef WILDACRE_HAS_SDL
    SdlBackendConfig config;
    config.width = line.width;
    config.height = line.height;
    config.hidden = true;
    config.vsync = false;
    config.fixedFrameSeconds = 1.0 / 60.0;
    config.renderScale = line.renderScale.value_or(1.0f);
    std::unique_ptr<SdlBackend> backend = MakeSdlBackend(config);
    if (backend == nullptr) {
        std::fprintf(stderr, "wildacre: no OpenGL ES 3.0 context for the screenshot can be made here\n");
        return 1;
    }
    // The session ran at its own screen size; lay the interface out for the picture's.
    Screen::SetSize(line.width, line.height);
    if (!WritePng(*line.screenshot, backend->RenderAndCapture(engine.GetScene()))) {
        std::fprintf(stderr, "wildacre: the screenshot could not be written to %s\n",
                     line.screenshot->c_str());
        return 1;
    }
    Log::Info("screenshot written to " + *line.screenshot);
    return 0;
#else
    (void)engine;
    std::fprintf(stderr,
                 "wildacre: this build has no window back end, so a scripted session cannot take %s\n",
                 line.screenshot->c_str());
    return 1;
#endif
}

#ifdef WILDACRE_HAS_SDL
namespace {

// Plays a script's input as the headless back end does, with the same fixed frame, and shows every
// frame in a window, paced to real time. The window's own input is set aside until the script is
// done (its close button still ends the session); then the player has it.
class WatchedBackend final : public HeadlessBackend {
public:
    WatchedBackend(std::unique_ptr<SdlBackend> shownIn, double timesRealSpeed, int width, int height)
        : HeadlessBackend(ScriptRunner::FrameSeconds), window(std::move(shownIn)), speed(timesRealSpeed),
          scriptWidth(width), scriptHeight(height) {}

    void HandOver() { isPlayers = true; }

    bool PumpEvents(InputState& input) override {
        if (isPlayers) {
            return window->PumpEvents(input);
        }
        InputState windowInput;
        const bool open = window->PumpEvents(windowInput);
        // The script's taps and drags were aimed on the headless screen: the game goes on seeing that
        // one (the window draws the same frame at its own size).
        Screen::SetSize(scriptWidth, scriptHeight);
        return HeadlessBackend::PumpEvents(input) && open;
    }
    double FrameSeconds() override {
        return isPlayers ? window->FrameSeconds() : HeadlessBackend::FrameSeconds();
    }
    void Render(Scene& scene) override {
        HeadlessBackend::Render(scene);
        window->Render(scene);
        if (isPlayers) {
            return;
        }
        // Each scripted frame is 1/60 s of game time: show it no sooner than that much real time
        // (divided by the speed) after the last, and let a slow frame go rather than rush to catch up.
        using Clock = std::chrono::steady_clock;
        const auto frame = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(ScriptRunner::FrameSeconds / speed));
        const auto now = Clock::now();
        if (nextFrame < now - frame * 4) {
            nextFrame = now;
        }
        nextFrame += frame;
        if (nextFrame > now) {
            std::this_thread::sleep_until(nextFrame);
        }
    }
    std::unique_ptr<AudioDevice> CreateAudioDevice() override { return window->CreateAudioDevice(); }
    std::string Name() const override { return "window, scripted"; }

private:
    std::unique_ptr<SdlBackend> window;
    double speed;
    int scriptWidth;
    int scriptHeight;
    bool isPlayers = false;
    std::chrono::steady_clock::time_point nextFrame{};
};

} // namespace
#endif

int RunWatchedScript(const CommandLine& line, std::ostream& out, std::ostream& err) {
#ifdef WILDACRE_HAS_SDL
    const int scriptWidth = Screen::Width();
    const int scriptHeight = Screen::Height();
    SdlBackendConfig config;
    config.width = line.width;
    config.height = line.height;
    config.fullscreen = line.fullscreen;
    config.vsync = false; // the scripted frames are paced by the clock, not the display
    config.renderScale = line.renderScale.value_or(0.0f);
    std::unique_ptr<SdlBackend> window = MakeSdlBackend(config);
    if (window == nullptr) {
        err << "wildacre: no window with OpenGL ES 3.0 can be opened here to show the script; "
               "--headless plays it without one\n";
        return 1;
    }
    auto shown = std::make_unique<WatchedBackend>(std::move(window), line.speed.value_or(1.0), scriptWidth,
                                                  scriptHeight);
    WatchedBackend* backend = shown.get();
    return RunScriptSession(
        line, out, err,
        [backend, &line](Engine& engine) {
            if (line.frames > 0) {
                return 0; // --frames N: the window closes N frames after the script
            }
            backend->HandOver();
            engine.Run();
            return 0;
        },
        std::move(shown));
#else
    (void)line;
    (void)out;
    err << "wildacre: this build has no window back end to show the script in; --headless plays it\n";
    return 1;
#endif
}
