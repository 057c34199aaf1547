/*
 * Runs the game in an SDL window: makes the GL context, turns SDL events into InputState, paces
 * frames, draws scene and interface, and can hand a frame back as pixels. MakeSdlBackend gives out
 * a backend only once Open has succeeded, so the other methods count on the window, context and
 * renderers being there. PumpEvents marks the frame boundary: it closes the timing of the frame
 * before, refreshes the sizes Render draws at and clears the waiting time that FrameSeconds adds
 * to. That timing feeds the automatic render scale, which Render reads when it prepares the scene
 * target.
 */
#include "platform/backend/sdl/SdlBackend.h"

#include "platform/audio/Audio.h"
#include "platform/backend/gles/GlFrame.h"
#include "platform/backend/gles/GlShader.h"
#include "platform/backend/gles/GlTextures.h"
#include "platform/backend/gles/RenderScale.h"
#include "platform/backend/gles/SceneRenderer.h"
#include "platform/backend/gles/SceneTarget.h"
#include "platform/backend/gles/UiRenderer.h"
#include "platform/backend/openal/OpenAlDevice.h"
#include "platform/scene/Input.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/ui/UiDrawList.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// A share of the stick's full travel, tested on each axis by itself: a reading of 3000 is 3000 /
// 32767, about 0.09, and counts as centred.
constexpr float StickDeadZone = 0.15f;

// Members start null, empty or at a harmless value, because Open may fail halfway and the
// destructor then runs on whatever was made so far.
class SdlBackendImpl final : public SdlBackend {
public:
    explicit SdlBackendImpl(const SdlBackendConfig& chosen) : config(chosen) {}
    ~SdlBackendImpl() override;

    bool Open();

    bool PumpEvents(InputState& input) override;
    double FrameSeconds() override;
    void Render(Scene& scene) override;
    bool IsSuspended() const override { return minimised; }
    std::unique_ptr<AudioDevice> CreateAudioDevice() override;
    std::string Name() const override { return "sdl"; }

    void CaptureNextFrame() override { captureNext = true; }
    const FrameImage& CapturedFrame() const override { return captured; }
    // Sets the request before drawing, so Render takes the picture even while the window is
    // minimised. The caller gets a copy; CapturedFrame goes on returning the stored one until the
    // next capture.
    FrameImage RenderAndCapture(Scene& scene) override {
        captureNext = true;
        Render(scene);
        return captured;
    }
    // A configured scale above 0 wins and is kept within 0.25 to 1, so 0.1 gives 0.25 and 3 gives
    // 1. Zero or less hands the choice to automaticScale, which PumpEvents feeds under the same
    // condition.
    float RenderScaleNow() const override {
        return config.renderScale > 0.0f ? std::clamp(config.renderScale, 0.25f, 1.0f)
                                         : automaticScale.Scale();
    }
    FrameStats LastFrameStats() const override { return stats; }
    std::string GlVersion() const override { return glVersion; }

private:
    bool CreateWindowAndContext(bool es);
    void ReadAxes(InputState& input);
    void HandleFinger(InputState& input, const SDL_TouchFingerEvent& finger, Uint32 type);
    void HandleControllerButton(InputState& input, const SDL_ControllerButtonEvent& button);
    Vec2 ToScreen(float windowX, float windowY) const;
    void UpdateSize();
    void PaceRasteriser();

    SdlBackendConfig config;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlTextures> textures;
    std::unique_ptr<SceneRenderer> sceneRenderer;
    std::unique_ptr<UiRenderer> uiRenderer;
    std::unique_ptr<SceneTarget> sceneTarget;
    // Fed with one busy time per frame by PumpEvents and only consulted when the configured scale
    // is 0 or less.
    RenderScale automaticScale;
    // Performance counter at the last PumpEvents; 0 means there has been no frame to measure yet.
    Uint64 frameStart = 0;
    double waitedSeconds = 0.0; // by FrameSeconds since the frame started
    std::string glVersion;
    SDL_GameController* controller = nullptr;
    int shouldersHeld = 0; // bit 1 the left shoulder button, bit 2 the right

    // Drawable sizes are in pixels and window sizes in the units SDL reports the mouse in.
    // UpdateSize keeps all four at 1 or more, as ToScreen divides by the window's.
    int drawableWidth = 1;
    int drawableHeight = 1;
    int windowWidth = 1;
    int windowHeight = 1;
    bool minimised = false;
    bool fullscreen = false;
    // A one-shot request: Render clears it when it takes the picture.
    bool captureNext = false;
    FrameImage captured;
    FrameStats stats;

    // Where FrameSeconds last returned, which is what frame lengths are measured from. It is
    // separate from frameStart, which belongs to the busy time.
    Uint64 lastFrame = 0;
    bool pendingMouseRelease = false;
    // SDL's finger ids are large numbers; the game sees small ones, the lowest free first.
    std::map<SDL_FingerID, int> fingerIds;
    std::vector<SDL_TouchFingerEvent> pendingFingerUps;
    std::deque<GLsync> frameFences; // the frames handed to the rasteriser and not yet waited on
};

// Tears down in reverse order of use. The GL objects go while their context is still current, then
// the context, then the window it was made for, and SDL's subsystems last. The null checks cover
// an Open that stopped early.
SdlBackendImpl::~SdlBackendImpl() {
    if (context != nullptr) {
        SDL_GL_MakeCurrent(window, context);
    }
    for (GLsync fence : frameFences) {
        glDeleteSync(fence);
    }
    // The scene and interface renderers were built on a reference to the textures, so the textures
    // must outlive them.
    uiRenderer.reset();
    sceneTarget.reset();
    sceneRenderer.reset();
    textures.reset();
    if (controller != nullptr) {
        SDL_GameControllerClose(controller);
    }
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// Makes the window and context as a pair, for ES 3.0 or for desktop core 3.3. On failure both
// members are null again, so Open can call it a second time with the other kind without leaking
// the first window.
bool SdlBackendImpl::CreateWindowAndContext(bool es) {
    // Clears what an earlier attempt asked for. SDL reads these attributes when it creates the
    // window and the context, so they must all be set before either call.
    SDL_GL_ResetAttributes();
    if (es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    if (config.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              config.width, config.height, flags);
    if (window == nullptr) {
        Log::Warning(std::string("no window: ") + SDL_GetError());
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        Log::Warning(std::string(es ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 context: ") +
                     SDL_GetError());
        // The window was created with the attributes of the context that failed, so it is not kept
        // for the next attempt.
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    return true;
}

// Each step needs the one before: hints before SDL starts, the context before any GL call, the
// textures before the renderers that use them. A false return leaves what was already made to the
// destructor.
bool SdlBackendImpl::Open() {
#ifndef __EMSCRIPTEN__
    // With no display at all, draw offscreen: the screenshot command and tests work on a server. A
    // page always has its canvas, and there is no offscreen driver to fall back on.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
#endif
    // Touches stay touches and the mouse stays the mouse; a finger also moves the mouse, as phones do.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // A display named but not reachable (a stale DISPLAY over ssh): offscreen still draws.
        const std::string reason = SDL_GetError();
#ifdef __EMSCRIPTEN__
        Log::Error("the canvas cannot start: " + reason);
        return false;
#endif
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // An SDL_VIDEODRIVER set by the user is a deliberate choice, so its failure is reported
        // instead of being replaced by offscreen drawing. The reason was copied before this second
        // attempt, which may overwrite SDL's error text.
        if (std::getenv("SDL_VIDEODRIVER") != nullptr ||
            SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error("the window system cannot start: " + reason);
            return false;
        }
        Log::Warning("no display (" + reason + "): drawing offscreen");
    }
    // A missing gamepad subsystem is no reason to stop: controller stays null and ReadAxes then
    // uses the keyboard alone.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Info("no gamepad support: keys and touches only");
    }
    // ES 3.0 is tried first and desktop 3.3 only when it fails. The gl helpers are told which one
    // it is before the renderers build their shaders.
    if (!CreateWindowAndContext(true)) {
        if (!CreateWindowAndContext(false)) {
            Log::Error("no OpenGL ES 3.0 or OpenGL 3.3 context can be made: nothing can be drawn");
            return false;
        }
        gl::SetDesktop(true);
    } else {
        gl::SetDesktop(false);
    }
    SDL_GL_MakeCurrent(window, context);
    // The swap interval applies to the current context, hence after SDL_GL_MakeCurrent. A refusal
    // is only logged, as FrameSeconds can still pace frames from the target rate.
    if (config.vsync && SDL_GL_SetSwapInterval(1) != 0) {
        Log::Info("no vertical sync: frames are paced by the clock");
    } else if (!config.vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    glVersion = gl::ContextDescription();
    Log::Info("window: " + std::string(SDL_GetCurrentVideoDriver()) + ", " + glVersion);

    textures = std::make_unique<GlTextures>();
    SceneRenderer::Settings settings;
    settings.shadowMapSize = std::clamp(config.shadowMapSize, 256, 4096);
    sceneRenderer = std::make_unique<SceneRenderer>(*textures, settings);
    sceneTarget = std::make_unique<SceneTarget>();
    uiRenderer = std::make_unique<UiRenderer>(*textures, config.fontPath);
    // The constructors report shader failures through IsReady, so this is the place where a
    // renderer that cannot draw turns into a failed Open.
    if (!sceneRenderer->IsReady() || !uiRenderer->IsReady()) {
        Log::Error("the renderer's shaders do not build on " + glVersion);
        return false;
    }
    fullscreen = config.fullscreen;
    UpdateSize();
    // Taken last, so the time spent on opening the window and building shaders does not count as
    // part of the first frame.
    lastFrame = SDL_GetPerformanceCounter();
    return true;
}

// Asks SDL for the sizes on each pump instead of following resize events, and passes the drawable
// size on to Screen. The lower bound of 1 keeps the division in ToScreen defined when a window
// reports 0.
void SdlBackendImpl::UpdateSize() {
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    drawableWidth = std::max(drawableWidth, 1);
    drawableHeight = std::max(drawableHeight, 1);
    windowWidth = std::max(windowWidth, 1);
    windowHeight = std::max(windowHeight, 1);
    Screen::SetSize(drawableWidth, drawableHeight);
}

Vec2 SdlBackendImpl::ToScreen(float windowX, float windowY) const {
    // Window points to drawable pixels (they differ on high-density screens), origin at the bottom.
    const float sx = static_cast<float>(drawableWidth) / static_cast<float>(windowWidth);
    const float sy = static_cast<float>(drawableHeight) / static_cast<float>(windowHeight);
    // With a 1280 by 720 window on a 2560 by 1440 drawable both factors are 2, so the window point
    // (100, 50) becomes (200, 1440 - 100) = (200, 1340).
    return {windowX * sx, static_cast<float>(drawableHeight) - windowY * sy};
}

// Turns one SDL finger event into a change of input.touches. A finger going down adds an entry;
// moves and lifts look the entry up through fingerIds, so the caller must keep live touches in the
// list from frame to frame. PumpEvents also calls this to replay lifts that were held back.
void SdlBackendImpl::HandleFinger(InputState& input, const SDL_TouchFingerEvent& finger, Uint32 type) {
    // SDL gives finger positions as fractions of the window from the top left. The flip puts the
    // origin at the bottom, as in ToScreen: on a 720 pixel high drawable, y = 0.25 becomes 540.
    const Vec2 position(finger.x * static_cast<float>(drawableWidth),
                        (1.0f - finger.y) * static_cast<float>(drawableHeight));
    if (type == SDL_FINGERDOWN) {
        int id = 0;
        // Counts up from 0 to the first id no finger is using. With 0 and 1 down, lifting 0 frees
        // it, and the next finger gets 0 again while the other keeps 1.
        while (std::any_of(fingerIds.begin(), fingerIds.end(),
                           [id](const auto& entry) { return entry.second == id; })) {
            ++id;
        }
        fingerIds[finger.fingerId] = id;
        Touch touch;
        touch.fingerId = id;
        touch.position = position;
        touch.phase = TouchPhase::Began;
        input.touches.push_back(touch);
        return;
    }
    auto known = fingerIds.find(finger.fingerId);
    // A move or lift of a finger whose press was not seen has no touch to change.
    if (known == fingerIds.end()) {
        return;
    }
    for (Touch& touch : input.touches) {
        if (touch.fingerId != known->second) {
            continue;
        }
        if (type == SDL_FINGERUP && touch.phase == TouchPhase::Began) {
            // Down and up in one frame: the game sees the touch begin now and end next frame.
            pendingFingerUps.push_back(finger);
            return;
        }
        // The delta adds up over the frame: moves of 10 and then 5 pixels give 15. It must be
        // worked out before the position is overwritten.
        touch.deltaPosition += position - touch.position;
        touch.position = position;
        if (type == SDL_FINGERUP) {
            touch.phase = TouchPhase::Ended;
            // Frees the small id for the next finger. The iterator is dead after this, and the
            // return below makes sure it is not used again.
            fingerIds.erase(known);
        } else if (touch.phase != TouchPhase::Began) {
            touch.phase = TouchPhase::Moved;
        }
        return;
    }
}

// Gives the gamepad's buttons to the game as named keys, in the same maps the keyboard fills.
void SdlBackendImpl::HandleControllerButton(InputState& input, const SDL_ControllerButtonEvent& button) {
    const bool down = button.type == SDL_CONTROLLERBUTTONDOWN;
    switch (button.button) {
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: {
        // Either shoulder runs, as long as one of them is held.
        const int bit = button.button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? 1 : 2;
        // With both held the value is 3; letting go of the left leaves 3 & ~1 = 2, which is not 0,
        // so the shared key stays held.
        shouldersHeld = down ? (shouldersHeld | bit) : (shouldersHeld & ~bit);
        input.keysHeld["Gamepad Shoulder"] = shouldersHeld != 0;
        break;
    }
    case SDL_CONTROLLER_BUTTON_A:
        input.keysHeld["Gamepad A"] = down;
        if (down) {
            input.keysPressed["Gamepad A"] = true;
        }
        break;
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_B:
        // Start and B only send a press of Escape. They leave the held state alone, which belongs
        // to the real key.
        if (down) {
            input.keysPressed["Escape"] = true;
        }
        break;
    default:
        break;
    }
}

// Works out both axes afresh from the current state of keys and stick, so no key event has to be
// remembered. Opposite keys cancel to 0.
void SdlBackendImpl::ReadAxes(InputState& input) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const auto held = [keys](SDL_Scancode a, SDL_Scancode b) {
        return (keys[a] != 0 || keys[b] != 0) ? 1.0f : 0.0f;
    };
    float horizontal = held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) - held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A);
    float vertical = held(SDL_SCANCODE_UP, SDL_SCANCODE_W) - held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S);
    if (controller != nullptr) {
        const auto stick = [this](SDL_GameControllerAxis axis) {
            // The axis runs from -32768 to 32767, so the far negative end comes out just below -1
            // and needs the clamp.
            const float value = static_cast<float>(SDL_GameControllerGetAxis(controller, axis)) / 32767.0f;
            return std::abs(value) < StickDeadZone ? 0.0f : std::clamp(value, -1.0f, 1.0f);
        };
        horizontal += stick(SDL_CONTROLLER_AXIS_LEFTX);
        vertical -= stick(SDL_CONTROLLER_AXIS_LEFTY); // the stick's y grows downwards
    }
    // Keys and stick are added together: a held key with the stick at 0.5 makes 1.5, which is cut
    // back to 1.
    input.axes["Horizontal"] = std::clamp(horizontal, -1.0f, 1.0f);
    input.axes["Vertical"] = std::clamp(vertical, -1.0f, 1.0f);
}

bool SdlBackendImpl::PumpEvents(InputState& input) {
    // A frame's busy time runs from its start to the next one's, less the wait for the frame rate:
    // the rasteriser's share is in it however the caller waits for it (the pacing fence, a finish).
    const Uint64 now = SDL_GetPerformanceCounter();
    // Skipped on the first call, when there is no earlier start to measure from, and when the
    // scale is fixed by the configuration.
    if (config.renderScale <= 0.0f && frameStart != 0) {
        const double busy =
            static_cast<double>(now - frameStart) / static_cast<double>(SDL_GetPerformanceFrequency()) -
            waitedSeconds;
        const int rate = Application::TargetFrameRate();
        // The second argument is the time a frame may take: 1/30 s at a target of 30, and 1/60 s
        // when no target is set.
        automaticScale.AddFrame(busy, 1.0 / (rate > 0 ? rate : 60));
    }
    frameStart = now;
    // Must be cleared after the busy time above has used it, so that the next frame collects only
    // its own waiting.
    waitedSeconds = 0.0;
    bool keepGoing = true;
    // What was held back from the last frame arrives first.
    if (pendingMouseRelease) {
        pendingMouseRelease = false;
        input.mouseHeld = false;
        input.mouseReleasedThisFrame = true;
    }
    // The list is emptied before the replay because HandleFinger may add to it, which would upset
    // a loop running over the member itself.
    for (const SDL_TouchFingerEvent& finger : std::exchange(pendingFingerUps, {})) {
        HandleFinger(input, finger, SDL_FINGERUP);
    }

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            keepGoing = false;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                keepGoing = false;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                // A window that was asked to be hidden also gets this event. It must not count as
                // minimised, or Render would draw nothing for it.
                minimised = !config.hidden;
                // Only ever raised here, never lowered: a hidden window leaves an earlier true as
                // it was.
                input.focusLost = input.focusLost || !config.hidden;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                input.focusLost = input.focusLost || !config.hidden;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED:
                minimised = false;
                break;
            default:
                break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            input.focusLost = true;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            HandleControllerButton(input, event.cbutton);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A phone's Back key does what Esc does.
            const std::string name =
                event.key.keysym.sym == SDLK_AC_BACK ? "Escape" : SDL_GetKeyName(event.key.keysym.sym);
            const bool down = event.type == SDL_KEYDOWN;
            // Key repeats keep the key held, but only the first event, with repeat 0, counts as a
            // press.
            input.keysHeld[name] = down;
            if (down && event.key.repeat == 0) {
                input.keysPressed[name] = true;
                if (event.key.keysym.sym == SDLK_F11) {
                    // The window's mode is tracked in this flag, which starts from the
                    // configuration. F11 still reaches the game as an ordinary key.
                    fullscreen = !fullscreen;
                    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                }
            }
            break;
        }
        case SDL_MOUSEMOTION:
            input.mousePosition =
                ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                input.mousePosition =
                    ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                input.mouseHeld = true;
                input.mousePressedThisFrame = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                input.mousePosition =
                    ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                // Reporting the release now would leave the button pressed and not held in the
                // same frame. The next pump delivers it instead.
                if (input.mousePressedThisFrame) {
                    pendingMouseRelease = true; // a click within one frame still counts as held once
                } else {
                    input.mouseHeld = false;
                    input.mouseReleasedThisFrame = true;
                }
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(input, event.tfinger, event.type);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // One controller at a time: the first to appear is used and later ones are ignored
            // while it is connected.
            if (controller == nullptr) {
                controller = SDL_GameControllerOpen(event.cdevice.which);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // For an added device SDL sends an index, but for a removed one the instance id, so
            // the open controller's instance id is what has to be compared.
            if (controller != nullptr &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == event.cdevice.which) {
                SDL_GameControllerClose(controller);
                controller = nullptr;
            }
            break;
        default:
            break;
        }
    }
    UpdateSize();
    // Read after the loop, since polling events is what brings SDL's keyboard state up to date.
    ReadAxes(input);
    return keepGoing;
}

// Waits until the frame has lasted as long as the target rate asks, then returns its real length.
// With a fixed length configured it returns at once, without waiting or touching the clocks.
double SdlBackendImpl::FrameSeconds() {
    if (config.fixedFrameSeconds > 0.0) {
        return config.fixedFrameSeconds;
    }
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto since = [&](Uint64 from) {
        return static_cast<double>(SDL_GetPerformanceCounter() - from) / frequency;
    };
    // Taken before the minimised delay as well, so that both kinds of waiting are left out of the
    // busy time.
    const Uint64 waitFrom = SDL_GetPerformanceCounter();
    if (minimised) {
        SDL_Delay(50); // nothing to draw: no need to spin
    }
    const int target = Application::TargetFrameRate();
    if (target > 0) {
        const double frameLength = 1.0 / target;
        double left = frameLength - since(lastFrame);
        if (left > 0.002) {
            // Sleeps for the bulk and leaves at least a millisecond to the loop below, as a sleep
            // may overrun. At 60 frames a second with 6 ms gone, 10.67 ms are left and the sleep
            // is 9 ms.
            SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
        }
        while (since(lastFrame) < frameLength) {
            // the last millisecond is waited out exactly
        }
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    waitedSeconds += static_cast<double>(now - waitFrom) / frequency;
    const double elapsed = static_cast<double>(now - lastFrame) / frequency;
    lastFrame = now;
    return elapsed;
}

// Draws a whole frame, back to front: the world into the scaled target, the target onto the
// window, the in-world interface, the canvas models, and the screen interface on top. The view
// projection is asked for only after the scene was rendered with this frame's camera.
void SdlBackendImpl::Render(Scene& scene) {
    if (minimised && !captureNext) {
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    // The world at the chosen fraction of the screen, stretched over it; the interface over it (the
    // in-world canvases too, which are drawn over the world whatever stands in front) at full size.
    sceneTarget->Prepare(drawableWidth, drawableHeight, RenderScaleNow());
    sceneRenderer->SetTarget(sceneTarget.get());
    sceneRenderer->Render(scene, drawableWidth, drawableHeight);
    sceneTarget->Present();
    const UiDrawList list = BuildUiDrawList(scene, drawableWidth, drawableHeight);
    const Mat4& viewProjection = sceneRenderer->ViewProjection();
    uiRenderer->Draw(list, UiRenderer::Pass::World, drawableWidth, drawableHeight, viewProjection);
    sceneRenderer->DrawCanvasModels();
    uiRenderer->Draw(list, UiRenderer::Pass::Screen, drawableWidth, drawableHeight, viewProjection);
    const SceneRenderer::Stats& drawn = sceneRenderer->LastStats();
    stats.drawCalls = drawn.drawCalls;
    stats.instances = drawn.instances;
    stats.skinned = drawn.skinned;
    stats.shadowRendered = drawn.shadowRendered;

    // The pixels are read before the swap, because the back buffer's content is undefined after
    // it. The picture includes the interface and has the full drawable size whatever the render
    // scale.
    if (captureNext) {
        captureNext = false;
        captured.width = drawableWidth;
        captured.height = drawableHeight;
        gl::ReadFrame(drawableWidth, drawableHeight, captured.rgba);
    }
    SDL_GL_SwapWindow(window);
    PaceRasteriser();
}

void SdlBackendImpl::PaceRasteriser() {
    // Unpaced frames (a hidden window, no vsync) would queue work faster than the rasteriser draws
    // it, and the queue grows by a frame's buffers each frame: wait for the frame before last.
    frameFences.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    while (frameFences.size() > 2) {
        // After the third frame's fence is added, the first frame's is waited for, so two frames
        // at most stay in flight. The flush bit sends the fence to the GPU first; without it the
        // wait could be for a command that was never submitted.
        glClientWaitSync(frameFences.front(), GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(frameFences.front());
        frameFences.pop_front();
    }
}

// A null result means a silent game, not an error. It is given without a log line when sound is
// switched off and with a warning when no device opens.
std::unique_ptr<AudioDevice> SdlBackendImpl::CreateAudioDevice() {
    if (!config.sound) {
        return nullptr;
    }
    std::unique_ptr<OpenAlDevice> device = OpenAlDevice::Open();
    if (device == nullptr) {
        Log::Warning("no sound device: the game runs silently");
        return nullptr;
    }
    Log::Info("sound: " + device->Name());
    return device;
}

} // namespace

std::unique_ptr<SdlBackend> MakeSdlBackend(const SdlBackendConfig& config) {
    auto backend = std::make_unique<SdlBackendImpl>(config);
    // When Open fails, the half-made backend is destroyed on return and its destructor releases
    // what was created.
    if (!backend->Open()) {
        return nullptr;
    }
    return backend;
}

bool WritePng(const std::string& path, const FrameImage& image) {
    // The writer reads width * height * 4 bytes without knowing the buffer's length, so a short
    // buffer must be turned away here. The casts come before the multiplication so that it is not
    // done in int. An empty FrameImage, as before any capture, fails on its width of 0.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() <
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        Log::Error("no picture to write to " + path);
        return false;
    }
    if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
        Log::Error("the picture cannot be written to " + path);
        return false;
    }
    return true;
}
