/*
 * Runs the game on a canvas in a web page, drawing with WebGL2. The browser calls the static On...
 * handlers between frames; touch, mouse and key handlers only queue a PageEvent, and PumpEvents
 * later turns the queue into InputState, so the game sees input change at one point in the frame.
 * Visibility and size changes act at once on members that Render and FrameSeconds read.
 * RunInBrowser hands the engine to the browser's own loop, which calls for one frame at a time.
 */
#include "platform/backend/web/WebBackend.h"

#include "platform/audio/Audio.h"
#include "platform/backend/gles/GlFrame.h"
#include "platform/backend/gles/GlShader.h"
#include "platform/backend/gles/GlTextures.h"
#include "platform/backend/gles/SceneRenderer.h"
#include "platform/backend/gles/UiRenderer.h"
#include "platform/backend/openal/OpenAlDevice.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Input.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <map>
#include <utility>
#include <vector>

namespace {

// What the page told us since the last frame, in the order it happened.
struct PageEvent {
    // Cancelled touches arrive as TouchUp. There is no separate kind for them.
    enum class Kind { TouchDown, TouchMove, TouchUp, MouseDown, MouseMove, MouseUp, KeyDown, KeyUp };
    Kind kind = Kind::MouseMove;
    // The browser's touch identifier; mouse and key events leave it at 0.
    long identifier = 0;
    float x = 0.0f; // CSS pixels from the canvas's top left
    float y = 0.0f;
    std::string key;
    bool repeat = false;
};

// The page's key names as the game knows them ("ArrowLeft" is "Left", " " is "Space", "a" is "A").
std::string GameKeyName(const char* key) {
    // Letters come out in upper case whether or not Shift is down, so "d" and "D" both give "D"
    // and a key is released under the name it was pressed with. Names that are neither in the
    // table nor a single small letter, such as "Escape", pass unchanged.
    const std::string name = key;
    static const std::map<std::string, std::string, std::less<>> renamed = {
        {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"ArrowUp", "Up"},
        {"ArrowDown", "Down"}, {" ", "Space"},          {"Enter", "Return"},
    };
    if (const auto found = renamed.find(name); found != renamed.end()) {
        return found->second;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return std::string(1, static_cast<char>(name[0] - 'a' + 'A'));
    }
    return name;
}

// The browser holds a raw pointer to this object as the handlers' user data, so it must stay at
// one address from Open until the destructor has removed the listeners.
class WebBackendImpl final : public Backend {
public:
    explicit WebBackendImpl(const WebBackendConfig& chosen) : config(chosen) {}
    ~WebBackendImpl() override;

    bool Open();

    bool PumpEvents(InputState& input) override;
    double FrameSeconds() override;
    void Render(Scene& scene) override;
    bool IsSuspended() const override { return hidden; }
    std::unique_ptr<AudioDevice> CreateAudioDevice() override;
    std::string Name() const override { return "web"; }

private:
    // Static because the browser's C interface takes plain functions; self carries the object. The
    // return value says whether the event was consumed, which stops the browser's own reaction to
    // it.
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
    static EM_BOOL OnResize(int type, const EmscriptenUiEvent* event, void* self);

    void FirstGesture();
    void UpdateSize();
    Vec2 ToScreen(float cssX, float cssY) const;
    void HandleTouch(InputState& input, const PageEvent& event);

    WebBackendConfig config;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::unique_ptr<GlTextures> textures;
    std::unique_ptr<SceneRenderer> sceneRenderer;
    std::unique_ptr<UiRenderer> uiRenderer;

    // Filled by the handlers and emptied by PumpEvents once per frame.
    std::vector<PageEvent> events;
    std::vector<PageEvent> heldBack; // finger and mouse lifts that came in the frame of their press
    std::map<long, int> fingerIds;   // the page's touch identifiers to the game's small finger ids
    // Follows the page's visibility. Render draws nothing while it is set, and IsSuspended reports
    // it.
    bool hidden = false;
    bool gestured = false;
    int drawableWidth = 1;
    int drawableHeight = 1;
    // The canvas size in CSS pixels, the unit of the event positions. It is kept at 1 or more
    // because ToScreen divides by it.
    double cssWidth = 1.0;
    double cssHeight = 1.0;
    double lastFrame = 0.0;
};

WebBackendImpl::~WebBackendImpl() {
    // Comes first, so that no event can reach an object that is half destroyed. It takes away
    // every listener set through this interface, not just the ones from Open.
    emscripten_html5_remove_all_event_listeners();
    // Both renderers were built on a reference to the textures and go before them; the context
    // they drew with goes last.
    uiRenderer.reset();
    sceneRenderer.reset();
    textures.reset();
    if (context != 0) {
        emscripten_webgl_destroy_context(context);
    }
}

// Makes the context, then the renderers, and registers the listeners only when both work. A failed
// Open therefore leaves no listener pointing at an object about to be destroyed.
bool WebBackendImpl::Open() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // Version 2 asks for WebGL2, which is modelled on OpenGL ES 3.0; that is why the gl helpers
    // are told below that this is not a desktop context.
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.depth = EM_TRUE;
    attributes.antialias = EM_FALSE;
    // Screenshots of the page read the canvas after the frame was shown.
    attributes.preserveDrawingBuffer = EM_TRUE;
    context = emscripten_webgl_create_context(config.canvas.c_str(), &attributes);
    // Errors come back as 0 or a negative number. The handle is put back to 0 so that the
    // destructor does not try to destroy an error code.
    if (context <= 0) {
        Log::Error("this browser gives no WebGL2 context on " + config.canvas + ": nothing can be drawn");
        context = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context);
    gl::SetDesktop(false);
    const std::string glVersion = gl::ContextDescription();
    Log::Info("canvas: " + glVersion);

    textures = std::make_unique<GlTextures>();
    SceneRenderer::Settings settings;
    settings.shadowMapSize = std::clamp(config.shadowMapSize, 256, 4096);
    sceneRenderer = std::make_unique<SceneRenderer>(*textures, settings);
    uiRenderer = std::make_unique<UiRenderer>(*textures, config.fontPath);
    if (!sceneRenderer->IsReady() || !uiRenderer->IsReady()) {
        Log::Error("the renderer's shaders do not build on " + glVersion);
        return false;
    }

    const char* canvas = config.canvas.c_str();
    emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(canvas, this, EM_TRUE, OnMouse);
    // Listening on the whole document catches a release outside the canvas. On the canvas alone it
    // would be missed and the button would stay held.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnKey);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnResize);
    EmscriptenVisibilityChangeEvent visibility;
    // The page may already be in the background when the game starts, and no change event would
    // report that.
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) {
        hidden = visibility.hidden != 0;
    }
    UpdateSize();
    lastFrame = emscripten_get_now();
    return true;
}

// The canvas fills the page; its drawing buffer follows its size on screen in device pixels.
void WebBackendImpl::UpdateSize() {
    emscripten_get_element_css_size(config.canvas.c_str(), &cssWidth, &cssHeight);
    cssWidth = std::max(cssWidth, 1.0);
    cssHeight = std::max(cssHeight, 1.0);
    const double ratio = emscripten_get_device_pixel_ratio();
    // Adding 0.5 before the cut rounds to the nearest pixel: 411.4 CSS pixels at a ratio of 2.625
    // make 1079.9, which becomes 1080 and not 1079.
    const int width = std::max(1, static_cast<int>(cssWidth * ratio + 0.5));
    const int height = std::max(1, static_cast<int>(cssHeight * ratio + 0.5));
    // Setting a canvas's size clears it, even when the size stays the same, so it is done only on
    // a real change.
    if (width != drawableWidth || height != drawableHeight) {
        emscripten_set_canvas_element_size(config.canvas.c_str(), width, height);
        drawableWidth = width;
        drawableHeight = height;
    }
    Screen::SetSize(drawableWidth, drawableHeight);
}

// Scales CSS pixels to drawing buffer pixels and turns y to grow upwards. With a 400 by 300 canvas
// at a ratio of 2, the point (100, 50) becomes (200, 600 - 100) = (200, 500).
Vec2 WebBackendImpl::ToScreen(float cssX, float cssY) const {
    const float sx = static_cast<float>(drawableWidth / cssWidth);
    const float sy = static_cast<float>(drawableHeight / cssHeight);
    return {cssX * sx, static_cast<float>(drawableHeight) - cssY * sy};
}

// The first touch or click: the browser lets sound start and the page go full screen only from
// within a gesture.
void WebBackendImpl::FirstGesture() {
    if (gestured) {
        return;
    }
    // Set before the attempt, so there is just one, whatever comes of it. The page can opt out of
    // full screen by setting fullScreenOnFirstTap to false; leaving it undefined counts as yes. A
    // refused request is swallowed, as the game plays on in the page. Sound is only resumed when
    // an OpenAL context exists.
    gestured = true;
    // clang-format off
    EM_ASM({
        if (typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx) {
            AL.currentCtx.audioCtx.resume();
        }
        if (Module['fullScreenOnFirstTap'] !== false && document.documentElement.requestFullscreen) {
            document.documentElement.requestFullscreen().catch(function() {});
        }
    });
    // clang-format on
}

EM_BOOL WebBackendImpl::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
    auto* backend = static_cast<WebBackendImpl*>(self);
    PageEvent::Kind kind = PageEvent::Kind::TouchMove;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        kind = PageEvent::Kind::TouchDown;
    } else if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        kind = PageEvent::Kind::TouchUp;
        // Called straight from the handler and not from PumpEvents, because the browser must still
        // be inside the gesture. It is tied to the lift, as a touch that has only begun does not
        // count as a user's activation.
        backend->FirstGesture();
    }
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The event lists the other fingers on the screen too. Without this test a second finger
        // going down would queue another press for the first.
        if (!touch.isChanged) {
            continue;
        }
        PageEvent page;
        page.kind = kind;
        page.identifier = touch.identifier;
        page.x = static_cast<float>(touch.targetX);
        page.y = static_cast<float>(touch.targetY);
        backend->events.push_back(page);
    }
    return EM_TRUE; // no scrolling, zooming or made-up mouse clicks
}

EM_BOOL WebBackendImpl::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    auto* backend = static_cast<WebBackendImpl*>(self);
    // Only the left button, number 0, is used. Moves are let through whatever they carry, since
    // the field tells nothing about a move. Other buttons are left to the browser.
    if (event->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) {
        return EM_FALSE;
    }
    PageEvent page;
    page.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PageEvent::Kind::MouseDown
                : type == EMSCRIPTEN_EVENT_MOUSEUP ? PageEvent::Kind::MouseUp
                                                   : PageEvent::Kind::MouseMove;
    page.x = static_cast<float>(event->targetX);
    page.y = static_cast<float>(event->targetY);
    if (page.kind == PageEvent::Kind::MouseUp) {
        backend->FirstGesture();
    }
    backend->events.push_back(page);
    return EM_TRUE;
}

EM_BOOL WebBackendImpl::OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
    auto* backend = static_cast<WebBackendImpl*>(self);
    PageEvent page;
    page.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? PageEvent::Kind::KeyDown : PageEvent::Kind::KeyUp;
    // The name is copied into the queued event because the browser's event data is only good
    // during this call.
    page.key = GameKeyName(event->key);
    page.repeat = event->repeat != 0;
    backend->events.push_back(page);
    return EM_FALSE; // the page's own keys (reload, developer tools) still work
}

EM_BOOL WebBackendImpl::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    auto* backend = static_cast<WebBackendImpl*>(self);
    // Takes effect at once and not through the queue, as a hidden page may get no further frames
    // in which to read one.
    backend->hidden = event->hidden != 0;
    if (!backend->hidden) {
        // The time away is no frame time.
        backend->lastFrame = emscripten_get_now();
    }
    Log::Info(backend->hidden ? "page hidden: the game pauses" : "page shown again");
    return EM_FALSE;
}

EM_BOOL WebBackendImpl::OnResize(int, const EmscriptenUiEvent*, void* self) {
    // PumpEvents checks the size each frame as well; this keeps the canvas right between frames.
    static_cast<WebBackendImpl*>(self)->UpdateSize();
    return EM_FALSE;
}

// Applies one queued touch to input.touches. A press adds an entry, while moves and lifts find
// theirs by the small id, so the caller must carry live touches over from frame to frame.
void WebBackendImpl::HandleTouch(InputState& input, const PageEvent& event) {
    const Vec2 position = ToScreen(event.x, event.y);
    if (event.kind == PageEvent::Kind::TouchDown) {
        int id = 0;
        // Takes the lowest id not in use: with fingers 0 and 1 down and 0 lifted, the next press
        // gets 0.
        while (std::any_of(fingerIds.begin(), fingerIds.end(),
                           [id](const auto& entry) { return entry.second == id; })) {
            ++id;
        }
        fingerIds[event.identifier] = id;
        Touch touch;
        touch.fingerId = id;
        touch.position = position;
        touch.phase = TouchPhase::Began;
        input.touches.push_back(touch);
        return;
    }
    const auto known = fingerIds.find(event.identifier);
    // Moves and lifts of a touch that did not start on record are dropped.
    if (known == fingerIds.end()) {
        return;
    }
    for (Touch& touch : input.touches) {
        if (touch.fingerId != known->second) {
            continue;
        }
        if (event.kind == PageEvent::Kind::TouchUp && touch.phase == TouchPhase::Began) {
            // Down and up in one frame: the game sees the touch begin now and end next frame.
            heldBack.push_back(event);
            return;
        }
        // Several moves in one frame add up, so steps of 10 and 5 pixels report 15. The old
        // position is needed here and is replaced just after.
        touch.deltaPosition += position - touch.position;
        touch.position = position;
        if (event.kind == PageEvent::Kind::TouchUp) {
            touch.phase = TouchPhase::Ended;
            // Makes the small id free for the next finger. The iterator must not be used after
            // this.
            fingerIds.erase(known);
        } else if (touch.phase != TouchPhase::Began) {
            touch.phase = TouchPhase::Moved;
        }
        return;
    }
}

// Replays the queue in order into the input state, then works out the axes and refreshes the size.
bool WebBackendImpl::PumpEvents(InputState& input) {
    // Lifts held back last frame go before the new events, so a finger's old touch ends before it
    // can begin another. Working on a separate list matters, because the loop below may add to
    // heldBack again.
    std::vector<PageEvent> pending = std::exchange(heldBack, {});
    pending.insert(pending.end(), events.begin(), events.end());
    events.clear();
    for (const PageEvent& event : pending) {
        switch (event.kind) {
        case PageEvent::Kind::TouchDown:
        case PageEvent::Kind::TouchMove:
        case PageEvent::Kind::TouchUp:
            HandleTouch(input, event);
            break;
        case PageEvent::Kind::MouseMove:
            input.mousePosition = ToScreen(event.x, event.y);
            break;
        case PageEvent::Kind::MouseDown:
            input.mousePosition = ToScreen(event.x, event.y);
            input.mouseHeld = true;
            input.mousePressedThisFrame = true;
            break;
        case PageEvent::Kind::MouseUp:
            input.mousePosition = ToScreen(event.x, event.y);
            // With press and release both queued for one frame, the game sees the button held now
            // and released in the next. This relies on the caller clearing mousePressedThisFrame
            // in between; otherwise the release would be held back again.
            if (input.mousePressedThisFrame) {
                heldBack.push_back(event); // a click within one frame still counts as held once
            } else {
                input.mouseHeld = false;
                input.mouseReleasedThisFrame = true;
            }
            break;
        case PageEvent::Kind::KeyDown:
            input.keysHeld[event.key] = true;
            // A repeat keeps the key held but is not a new press.
            if (!event.repeat) {
                input.keysPressed[event.key] = true;
            }
            break;
        case PageEvent::Kind::KeyUp:
            input.keysHeld[event.key] = false;
            break;
        }
    }
    // Looks names up with find, because operator[] would add an entry for each key that was never
    // touched.
    const auto held = [&input](const char* a, const char* b) {
        const auto down = [&input](const char* name) {
            const auto found = input.keysHeld.find(name);
            return found != input.keysHeld.end() && found->second;
        };
        return down(a) || down(b) ? 1.0f : 0.0f;
    };
    // Runs after the queue is applied, so this frame's keys already count. Opposite keys held
    // together give 1 - 1 = 0, and two keys for the same direction still give 1.
    input.axes["Horizontal"] = held("Right", "D") - held("Left", "A");
    input.axes["Vertical"] = held("Up", "W") - held("Down", "S");
    UpdateSize();
    // No page event ends the game from here, so the answer is always to go on.
    return true;
}

// Does no waiting of its own, as the browser decides when the next frame comes. The clock is in
// milliseconds: 16 of them give 0.016 s, while a gap of 2000 is reported as 0.25 s and the rest is
// dropped, since lastFrame has already moved on.
double WebBackendImpl::FrameSeconds() {
    const double now = emscripten_get_now();
    const double elapsed = (now - lastFrame) / 1000.0;
    lastFrame = now;
    // A stalled tab catches up in one long frame at most, as a slow phone would.
    return std::clamp(elapsed, 0.0, 0.25);
}

void WebBackendImpl::Render(Scene& scene) {
    if (hidden) {
        return;
    }
    emscripten_webgl_make_context_current(context);
    // The scene is drawn straight to the canvas at full size, without a scaled target in between.
    // It must come before the interface, which is laid over it and uses the view projection of
    // this render.
    sceneRenderer->Render(scene, drawableWidth, drawableHeight);
    const UiDrawList list = BuildUiDrawList(scene, drawableWidth, drawableHeight);
    const Mat4& viewProjection = sceneRenderer->ViewProjection();
    uiRenderer->Draw(list, UiRenderer::Pass::World, drawableWidth, drawableHeight, viewProjection);
    sceneRenderer->DrawCanvasModels();
    uiRenderer->Draw(list, UiRenderer::Pass::Screen, drawableWidth, drawableHeight, viewProjection);
    // The browser shows the canvas when this frame returns to it.
}

// The device can be opened before any gesture, but the browser may keep its audio suspended until
// FirstGesture resumes it. Null means a silent game, not a failure.
std::unique_ptr<AudioDevice> WebBackendImpl::CreateAudioDevice() {
    std::unique_ptr<OpenAlDevice> device = OpenAlDevice::Open();
    if (device == nullptr) {
        Log::Warning("no sound in this browser: the game runs silently");
        return nullptr;
    }
    Log::Info("sound: " + device->Name() + " (starts with the first touch)");
    return device;
}

void BrowserFrame(void* engine) {
    // Undoes the void pointer from RunInBrowser, which passes an Engine and nothing else.
    static_cast<Engine*>(engine)->Frame();
}

} // namespace

std::unique_ptr<Backend> MakeWebBackend(const WebBackendConfig& config) {
    auto backend = std::make_unique<WebBackendImpl>(config);
    // On failure the object is destroyed here, and its destructor copes with members that were not
    // made yet.
    if (!backend->Open()) {
        return nullptr;
    }
    return backend;
}

// Takes the engine over and returns at once instead of looping, since the last argument asks for
// no simulated endless loop. The release is essential: otherwise the engine would be destroyed on
// return while the browser still called it. A rate of 0 leaves the timing to the browser.
void RunInBrowser(std::unique_ptr<Engine> engine) {
    // The browser calls back once per display refresh; the engine is never freed, as the page
    // ends the program.
    emscripten_set_main_loop_arg(BrowserFrame, engine.release(), 0, EM_FALSE);
}
