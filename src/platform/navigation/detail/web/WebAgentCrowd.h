#pragma once

#include "core/Maths.h"
#include "platform/navigation/detail/AgentSlots.h"
#include "platform/navigation/detail/GridFrame.h"
#include "platform/navigation/detail/web/WebNavMesh.h"

#include <cstdint>
#include <memory>
#include <vector>

class PathAgent;

namespace nav {

// The path agents of the browser build. Each agent plans its path once (its turning points, kept
// here) and is steered along it on this side: full speed up to the end, then exactly onto it. The
// library's crowd only keeps agents apart and on the mesh, all of them in one call a frame. The slots,
// and what the game reads of an agent's state, are those every crowd shares (AgentSlots).
class AgentCrowd : public AgentSlots {
public:
    explicit AgentCrowd(TiledNavMesh& mesh);
    ~AgentCrowd();
    AgentCrowd(const AgentCrowd&) = delete;
    AgentCrowd& operator=(const AgentCrowd&) = delete;

    int Add(PathAgent& owner);
    void Remove(int slot);

    void MeshReplaced(const GridFrame& frame);
    void Step(float seconds);
    // The mesh is about to change. Nothing is put off here: the crowd's own update does all its work.
    void Settle() {}

    bool SetDestination(int slot, const Vec3& world);
    void ResetPath(int slot);
    void SetVelocity(int slot, const Vec3& world);
    bool Warp(int slot, const Vec3& world);
    float RemainingDistance(int slot) const;
    std::vector<Vec3> Corners(int slot) const;

private:
    using Mode = AgentEntry::Mode;
    struct Agent;

    Agent* At(int slot) const;
    static Agent* In(const std::unique_ptr<AgentEntry>& entry);
    bool Place(Agent& agent, const Vec3& world);
    void Unplace(Agent& agent);
    void Relocate(Agent& agent, const Vec3& world);
    bool Plan(Agent& agent, const Vec3& requested);
    void Halt(Agent& agent);
    void Arrive(Agent& agent);
    bool SteerAlongPath(Agent& agent, float seconds, Vec3& velocity);
    void Follow(Agent& agent, const float* moved, float seconds);
    void Parameters(const Agent& agent, float* out) const;
    bool MakeCrowd(int capacity);
    void WriteObject(Agent& agent, const Vec3& grid);

    TiledNavMesh& mesh;
    GridFrame frame;
    bool hasCrowd = false;
    int capacity = 0;
    std::vector<float> input;
    std::vector<float> output;
};

} // namespace nav
