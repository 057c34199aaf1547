#pragma once

#include "platform/scene/Backend.h"
#include "platform/scene/Input.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

// No window, GPU or sound device: a fixed frame time and scripted input. Tests and scripted
// sessions run here with exactly the game code of the window.
class HeadlessBackend : public Backend {
public:
    using InputStep = std::function<void(InputState&)>;

    explicit HeadlessBackend(double frameSeconds = 1.0 / 60.0) : frameTime(frameSeconds) {}

    bool PumpEvents(InputState& input) override;
    double FrameSeconds() override { return frameTime; }
    void Render(Scene& scene) override;
    std::string Name() const override { return "headless"; }

    void SetFrameSeconds(double seconds) { frameTime = seconds; }

    // Input for coming frames: each queued step is applied at the start of one frame, in order.
    void QueueInput(InputStep step) { queued.push_back(std::move(step)); }
    bool HasQueuedInput() const { return !queued.empty(); }
    // Axes held from now on, every frame, until changed.
    void HoldAxis(const std::string& name, float value) { heldAxes[name] = value; }
    void ReleaseAxes() { heldAxes.clear(); }

    // Asks the session to end, as closing the window would.
    void RequestClose() { closeRequested = true; }

    long long RenderedFrames() const { return renderedFrames; }

private:
    double frameTime;
    std::deque<InputStep> queued;
    std::map<std::string, float> heldAxes;
    bool closeRequested = false;
    long long renderedFrames = 0;
};
