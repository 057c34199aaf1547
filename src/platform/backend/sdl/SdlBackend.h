#pragma once

#include "platform/scene/Backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The windowed back end: an SDL2 window with an OpenGL ES 3.0 context, SDL input and OpenAL sound.
// Only the app (and tests and benchmarks) include this header; the game sees Backend.
struct SdlBackendConfig {
    std::string title = "Wildacre";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // No visible window (screenshots, tests). With no display at all SDL's offscreen driver is used.
    bool hidden = false;
    bool vsync = true;
    // > 0: every frame lasts exactly this long in game time (screenshots, benchmarks), unpaced.
    double fixedFrameSeconds = 0.0;
    bool sound = true;
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    int shadowMapSize = 1024;
    // The fraction of the screen the 3D scene is drawn at, 0.25 to 1 (the interface is always drawn
    // at full size); 0 chooses it from the frame time, between 0.5 and 1.
    float renderScale = 0.0f;
};

// An RGBA8 picture, rows from the top.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class SdlBackend : public Backend {
public:
    // Reads back the next rendered frame (before it is shown).
    virtual void CaptureNextFrame() = 0;
    // The last frame captured; empty before any.
    virtual const FrameImage& CapturedFrame() const = 0;
    // Renders the scene into the window and reads it back at once.
    virtual FrameImage RenderAndCapture(class Scene& scene) = 0;
    // What the renderer drew last frame, for benchmarks: draw calls, instances, whether the shadow
    // map was drawn again.
    struct FrameStats {
        int drawCalls = 0;
        int instances = 0;
        int skinned = 0;
        bool shadowRendered = false;
    };
    virtual FrameStats LastFrameStats() const = 0;
    // The fraction of the screen the next frame's 3D scene is drawn at.
    virtual float RenderScaleNow() const = 0;
    // The GL in use ("OpenGL ES 3.2 Mesa ...").
    virtual std::string GlVersion() const = 0;
};

// Opens the window and its GL context; nullptr (with the reason in the log) when neither an ES 3.0
// nor a desktop GL 3.3 context can be made.
std::unique_ptr<SdlBackend> MakeSdlBackend(const SdlBackendConfig& config);

// Writes a picture as a PNG; false (logged) when the file cannot be written.
bool WritePng(const std::string& path, const FrameImage& image);
