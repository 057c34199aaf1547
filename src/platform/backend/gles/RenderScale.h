#pragma once

// Chooses the fraction of the screen the 3D scene is drawn at from how long frames take: a machine
// that cannot keep its frame rate draws the scene smaller, one with time to spare larger again, in
// steps of a twentieth, never below `Minimum`. The interface is always drawn at full size.
class RenderScale {
public:
    static constexpr float Minimum = 0.5f;
    static constexpr float Step = 0.05f;
    static constexpr int FramesPerDecision = 30;

    float Scale() const { return scale; }

    // One frame's busy time (its work, not the wait for the next one) against the time a frame may
    // take; every FramesPerDecision frames the scale follows the middle frame time of the batch.
    void AddFrame(double busySeconds, double budgetSeconds);

private:
    float scale = 1.0f;
    double times[FramesPerDecision] = {};
    int count = 0;
};
