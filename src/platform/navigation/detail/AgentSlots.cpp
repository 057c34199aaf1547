/*
 * Gives out and takes back agent slots, keeping the entries, the free list and the live count in
 * step, and measures path lengths.
 */
#include "platform/navigation/detail/AgentSlots.h"

#include "platform/navigation/PathAgent.h"

namespace nav {

int AgentSlots::Insert(std::unique_ptr<AgentEntry> agent) {
    int slot;
    if (!freeSlots.empty()) {
        // The slot freed last is reused first: after erasing 2, then 5, the next agent gets 5.
        slot = freeSlots.back();
        freeSlots.pop_back();
        entries[static_cast<std::size_t>(slot)] = std::move(agent);
    } else {
        slot = static_cast<int>(entries.size());
        entries.push_back(std::move(agent));
    }
    ++live;
    return slot;
}

void AgentSlots::Erase(int slot) {
    // A slot already free stops here; listed twice, it would later be given to two agents.
    if (Entry(slot) == nullptr) {
        return;
    }
    entries[static_cast<std::size_t>(slot)].reset();
    freeSlots.push_back(slot);
    --live;
}

bool AgentSlots::PathPending(int slot) const {
    const AgentEntry* agent = Entry(slot);
    return agent != nullptr && agent->owner->wantsDestination;
}

float PathLength(const std::vector<Vec3>& points) {
    float total = 0.0f;
    // Starts at the second point, so an empty or one-point path measures 0.
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += Maths::Distance(points[i - 1], points[i]);
    }
    return total;
}

} // namespace nav
