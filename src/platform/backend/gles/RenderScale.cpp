#include "platform/backend/gles/RenderScale.h"

#include <algorithm>
#include <cmath>

void RenderScale::AddFrame(double busySeconds, double budgetSeconds) {
    if (!(budgetSeconds > 0.0) || !(busySeconds >= 0.0)) {
        return;
    }
    times[count++] = busySeconds;
    if (count < FramesPerDecision) {
        return;
    }
    count = 0;
    // The middle frame: one slow frame (a round start, a hitch) moves nothing.
    std::nth_element(times, times + FramesPerDecision / 2, times + FramesPerDecision);
    const double typical = times[FramesPerDecision / 2];
    // Whole steps, counted from the full scale so that rounding never drifts.
    int steps = static_cast<int>(std::lround(scale / Step));
    if (typical > budgetSeconds * 1.05) {
        // The scene's cost goes with its pixels, the square of the scale: at least one step down.
        const double wanted = scale * std::sqrt(budgetSeconds / typical);
        steps = std::min(steps - 1, static_cast<int>(std::floor(wanted / Step)));
    } else if (typical < budgetSeconds * 0.7) {
        steps += 1;
    }
    const int lowest = static_cast<int>(std::lround(Minimum / Step));
    const int highest = static_cast<int>(std::lround(1.0f / Step));
    scale = static_cast<float>(std::clamp(steps, lowest, highest)) * Step;
}
