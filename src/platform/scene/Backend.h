#pragma once

#include <memory>
#include <string>

class AudioDevice;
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
    // The sound output of this back end; nullptr gives the silent device (headless, no sound card).
    virtual std::unique_ptr<AudioDevice> CreateAudioDevice(); // (in audio/Audio.cpp: back ends link audio)
    virtual std::string Name() const = 0;
};

// Parts of the engine that take part in the frame beside the components: physics, navigation,
// audio, the interface. The engine calls them at fixed points of the frame, in the order added.
//
// Modules are made on first use (Engine::RequireModule<PhysicsWorld>()), so a facility nobody uses
// costs nothing; Order() fixes their place in each phase whatever the order of first use.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    // Lower runs earlier within a phase (navigation 100, physics 200, animation 300, audio 400,
    // interface 500).
    virtual int Order() const = 0;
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
