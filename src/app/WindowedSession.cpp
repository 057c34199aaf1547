#include "app/WindowedSession.h"

#include "app/CommandLine.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Input.h"
#include "platform/scene/Log.h"
#include "platform/scene/Time.h"

#include <cstdio>
#include <memory>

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
