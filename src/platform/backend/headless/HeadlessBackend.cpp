/*
 * Runs the game without a window: each pump reapplies the held axes, then one queued step, which
 * may override them.
 */
#include "platform/backend/headless/HeadlessBackend.h"

bool HeadlessBackend::PumpEvents(InputState& input) {
    for (const auto& [name, value] : heldAxes) {
        input.axes[name] = value;
    }
    if (!queued.empty()) {
        InputStep step = std::move(queued.front());
        queued.pop_front();
        step(input);
    }
    return !closeRequested;
}

void HeadlessBackend::Render(Scene& /*scene*/) {
    ++renderedFrames;
}
