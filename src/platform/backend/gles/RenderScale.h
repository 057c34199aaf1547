#pragma once

// Chooses the fraction of the screen the 3D scene is drawn at from how long frames take: a machine
// that cannot keep its frame rate draws the scene smaller, one with time to spare larger again, in
// steps of a twentieth, never below `Minimum`. The interface is always drawn at full size.
//
// A smaller scene is not always a quicker frame: stretching it over the screen costs a pass of its
// own, and a frame held up by its vertices or the game gains nothing from fewer pixels. So the
// typical frame time at each scale tried lately is kept, and the scale goes no lower than the
// quickest of them: where a lower scale did not pay, it comes back to the highest scale that is as
// quick (within `Worthwhile`). What was measured is forgotten after `ForgetAfterDecisions`, so a
// scene that changes gets its scales tried again.
//
// A busy machine (another program, a core taken away for a while) makes some batches slow whatever
// the scale. Such noise only ever adds time, so each scale counts as the quickest of its last
// `KeptPerScale` batches: a slow spell at the scale in use cannot send it back to a scale that is
// slower on average, while a load that lasts longer than those batches is taken as real.
class RenderScale {
public:
    static constexpr float Minimum = 0.5f;
    static constexpr float Step = 0.05f;
    static constexpr int FramesPerDecision = 30;
    static constexpr double Worthwhile = 0.95; // a lower scale must take at most this share of the time
    static constexpr int ForgetAfterDecisions = 20;
    static constexpr int KeptPerScale = 4;

    float Scale() const { return static_cast<float>(steps) * Step; }

    // One frame's busy time (its work, not the wait for the next one) against the time a frame may
    // take; every FramesPerDecision frames the scale follows the middle frame time of the batch.
    void AddFrame(double busySeconds, double budgetSeconds);

private:
    static constexpr int Lowest = 10;  // Minimum / Step
    static constexpr int Highest = 20; // 1 / Step
    struct Measured {
        double seconds = 0.0;
        int decision = -1; // when it was measured; -1 never
    };
    // The last batches measured at one scale, the newest at `next - 1`.
    struct Kept {
        Measured batches[KeptPerScale];
        int next = 0;
    };
    bool Known(int at) const;
    // The quickest of the scale's batches that are not forgotten (only when Known).
    double Seconds(int at) const;
    // The highest scale as quick as the quickest one measured lately (the current one included).
    int Quickest() const;

    int steps = Highest;
    Kept measured[Highest + 1];
    int decisions = 0;
    double times[FramesPerDecision] = {};
    int count = 0;
};
