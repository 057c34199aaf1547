#pragma once

#include <memory>
#include <string>

class Scene;
struct InputState;

// What a back end gives the engine: events and input, frame timing, drawing and presenting.
// The headless back end runs tests and scripted sessions; the SDL back end opens a window.
class Backend {
public:
    virtual ~Backend() = default;

    // Reads pending events into `input` (touches, mouse, keys, axes, window size).
    // Returns false once the player asked to quit (closed the window).
    virtual bool PumpEvents(InputState& input) = 0;
    // Real seconds since the previous frame: fixed when headless, measured when windowed.
    virtual double FrameSeconds() = 0;
    // Draws the scene (nothing when headless).
    virtual void Render(Scene& scene) = 0;
    // True while no game time should pass (a minimised window).
    virtual bool IsSuspended() const { return false; }
    virtual std::string Name() const = 0;
};

// Parts of the engine that take part in the frame beside the components: physics, navigation,
// audio, the interface. The engine calls them at fixed points of the frame, in the order added.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    // After input is read, before the fixed steps.
    virtual void BeginFrame() {}
    // After the fixed-step callbacks of one 0.02 s step.
    virtual void FixedStep(float /*seconds*/) {}
    // After the every-frame callbacks.
    virtual void AfterUpdate() {}
    // After the late callbacks, before rendering.
    virtual void AfterLateUpdate() {}
    // Before a new scene is built (the old one is gone).
    virtual void SceneUnloaded() {}
};
