#include "platform/backend/gles/RenderScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

static_assert(RenderScale::Minimum / RenderScale::Step > 9.99f &&
                  RenderScale::Minimum / RenderScale::Step < 10.01f,
              "Lowest is Minimum in steps");

bool RenderScale::Known(int at) const {
    const Kept& kept = measured[at];
    const Measured& newest = kept.batches[(kept.next + KeptPerScale - 1) % KeptPerScale];
    return newest.decision >= 0 && decisions - newest.decision <= ForgetAfterDecisions;
}

double RenderScale::Seconds(int at) const {
    double quickest = std::numeric_limits<double>::infinity();
    for (const Measured& batch : measured[at].batches) {
        if (batch.decision >= 0 && decisions - batch.decision <= ForgetAfterDecisions) {
            quickest = std::min(quickest, batch.seconds);
        }
    }
    return quickest;
}

int RenderScale::Quickest() const {
    double best = Seconds(steps);
    for (int at = Lowest; at <= Highest; ++at) {
        if (Known(at)) {
            best = std::min(best, Seconds(at));
        }
    }
    for (int at = Highest; at > steps; --at) {
        if (Known(at) && Seconds(at) * Worthwhile <= best) {
            return at;
        }
    }
    return steps;
}

void RenderScale::AddFrame(double busySeconds, double budgetSeconds) {
    if (!(budgetSeconds > 0.0) || !(busySeconds >= 0.0)) {
        return;
    }
    times[count++] = busySeconds;
    if (count < FramesPerDecision) {
        return;
    }
    count = 0;
    ++decisions;
    // The middle frame: one slow frame (a round start, a hitch) moves nothing.
    std::nth_element(times, times + FramesPerDecision / 2, times + FramesPerDecision);
    const double typical = times[FramesPerDecision / 2];
    Kept& kept = measured[steps];
    kept.batches[kept.next] = {typical, decisions};
    kept.next = (kept.next + 1) % KeptPerScale;

    // A higher scale that was as quick: what this one saves, stretching it costs again.
    const int quickest = Quickest();
    if (quickest > steps) {
        steps = quickest;
        return;
    }
    if (typical > budgetSeconds * 1.05) {
        // The scene's cost goes with its pixels, the square of the scale: at least one step down,
        // unless the way down was tried lately and did not pay.
        const double wanted = Scale() * std::sqrt(budgetSeconds / typical);
        const int down =
            std::max(Lowest, std::min(steps - 1, static_cast<int>(std::floor(wanted / Step + 1e-6))));
        const bool triedInVain = Known(down) && Seconds(down) > typical * Worthwhile;
        if (down < steps && !triedInVain) {
            steps = down;
        }
    } else if (typical < budgetSeconds * 0.7 && steps < Highest) {
        steps += 1;
    }
}
