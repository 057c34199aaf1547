#pragma once

#include "core/Maths.h"

#include <memory>
#include <vector>

class PathAgent;

namespace nav {

// What every crowd (the native one and the browser's) keeps of an agent, whatever else its own steering
// needs: each crowd's agent record derives from this one.
struct AgentEntry {
    enum class Mode { Idle, Path, Drive };

    virtual ~AgentEntry() = default;

    PathAgent* owner = nullptr;
    int crowdIndex = -1; // its place in the library's crowd, or -1 while it stands off the mesh
    Mode mode = Mode::Idle;
    Vec3 velocity{0.0f}; // world, as reported: exactly zero while it stands
};

// The agents of a crowd by slot, and what the game reads of an agent the same way in both builds. An
// agent keeps its slot from Insert to Erase; a freed slot goes to the next agent, so a slot stays a small
// index however many agents come and go.
class AgentSlots {
public:
    AgentSlots() = default;
    AgentSlots(const AgentSlots&) = delete;
    AgentSlots& operator=(const AgentSlots&) = delete;

    int Count() const { return live; }

    // Asked many times a frame (every animal asks whether it moves): kept inline.
    bool OnMesh(int slot) const {
        const AgentEntry* agent = Entry(slot);
        return agent != nullptr && agent->crowdIndex >= 0;
    }
    bool HasPath(int slot) const {
        const AgentEntry* agent = Entry(slot);
        return agent != nullptr && agent->mode == AgentEntry::Mode::Path;
    }
    Vec3 Velocity(int slot) const {
        const AgentEntry* agent = Entry(slot);
        return agent != nullptr ? agent->velocity : Vec3(0.0f);
    }
    // A destination waits for the agent to be placed on a mesh.
    bool PathPending(int slot) const;

protected:
    ~AgentSlots() = default;

    // The agent in `slot`, or none for a slot out of range or free.
    AgentEntry* Entry(int slot) const {
        if (slot < 0 || slot >= static_cast<int>(entries.size())) {
            return nullptr;
        }
        return entries[static_cast<std::size_t>(slot)].get();
    }
    int Insert(std::unique_ptr<AgentEntry> agent);
    void Erase(int slot);
    // Every slot in order, free ones empty.
    const std::vector<std::unique_ptr<AgentEntry>>& Entries() const { return entries; }

private:
    std::vector<std::unique_ptr<AgentEntry>> entries;
    std::vector<int> freeSlots;
    int live = 0;
};

// The length of a path through these points, in order.
float PathLength(const std::vector<Vec3>& points);

} // namespace nav
