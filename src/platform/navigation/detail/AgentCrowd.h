#pragma once

#include "core/Maths.h"
#include "platform/navigation/detail/AgentSlots.h"
#include "platform/navigation/detail/GridFrame.h"
#include "platform/navigation/detail/TiledNavMesh.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourObstacleAvoidance.h>
#include <recastnavigation/DetourProximityGrid.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class PathAgent;

namespace nav {

// The path agents on the mesh. Each agent plans its own path and keeps it in its own corridor; every
// frame it works out the velocity that follows the corridor (full speed up to the end, then exactly
// onto it) and hands that to the crowd, which only keeps agents apart and on the mesh. The crowd's own
// path planning is not used: its queue serves a few requests a frame and starves with many agents, and
// its steering slows to a crawl near every target. The crowd's frame itself is worked out here for
// these agents, moving each exactly as the crowd's own update would while skipping what cannot change
// (see MoveCrowd); anything else is left to the crowd. The slots, and what the game reads of an
// agent's state, are those every crowd shares (AgentSlots).
class AgentCrowd : public AgentSlots {
public:
    explicit AgentCrowd(TiledNavMesh& mesh);
    ~AgentCrowd();
    AgentCrowd(const AgentCrowd&) = delete;
    AgentCrowd& operator=(const AgentCrowd&) = delete;

    int Add(PathAgent& owner);
    void Remove(int slot);

    // The mesh was made anew (or dropped): every agent is placed again where it stands.
    void MeshReplaced(const GridFrame& frame);
    // One frame: agents new to the mesh are placed, then every agent moves `seconds` along its way.
    void Step(float seconds);
    // The mesh is about to change (obstacles carved or tiles rebuilt): whatever was put off until needed
    // is worked out now, on the mesh it was for.
    void Settle();

    // Every frame moved by the crowd's own update instead of the one worked out here, which moves every
    // agent exactly alike and only skips work: for holding the two to that.
    static void MoveByCrowdAlways(bool always) { byCrowdAlways = always; }

    bool SetDestination(int slot, const Vec3& world);
    void ResetPath(int slot);
    void SetVelocity(int slot, const Vec3& world);
    bool Warp(int slot, const Vec3& world);
    float RemainingDistance(int slot) const;
    std::vector<Vec3> Corners(int slot) const;

private:
    using Mode = AgentEntry::Mode;
    struct Agent;
    // What is known of a crowd agent on the mesh it last moved on: its boundary was found still valid,
    // its height is that of its polygon where it stands, and the polygon last looked at is flat at
    // `flatHeight` (NaN: not flat).
    struct Settled {
        bool boundaryValid = false;
        // Its boundary is due to be found again from here, but is not needed yet (it does not avoid).
        bool boundaryPending = false;
        dtPolyRef pendingPoly = 0;
        float pendingAt[3] = {};
        float pendingRange = 0.0f;
        unsigned char pendingFilter = 0;
        bool onHeight = false;
        dtPolyRef flatPoly = 0;
        float flatHeight = 0.0f;
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* made) const { dtFreeCrowd(made); }
    };
    struct GridDeleter {
        void operator()(dtProximityGrid* made) const { dtFreeProximityGrid(made); }
    };
    struct AvoidanceDeleter {
        void operator()(dtObstacleAvoidanceQuery* made) const { dtFreeObstacleAvoidanceQuery(made); }
    };

    Agent* At(int slot) const;
    static Agent* In(const std::unique_ptr<AgentEntry>& entry);
    bool Place(Agent& agent, const Vec3& world);
    void Unplace(Agent& agent);
    void Relocate(Agent& agent, const Vec3& world);
    bool Plan(Agent& agent, const Vec3& requested);
    void Halt(Agent& agent);
    void Arrive(Agent& agent);
    void Steer(Agent& agent, float seconds);
    void LookAhead(Agent& agent);
    bool SteerAlongPath(Agent& agent, dtCrowdAgent& crowdAgent, float seconds, float* velocity);
    void MoveCorridor(Agent& agent, const dtCrowdAgent& crowdAgent);
    void Follow(Agent& agent, float seconds);
    bool MoveCrowd(float seconds);
    int FindNeighbours(const dtCrowdAgent& agent, dtCrowdNeighbour* found) const;
    void Collide();
    bool SlideWithin(dtCrowdAgent& agent, Settled& known);
    void FindBoundary(dtCrowdAgent& agent, Settled& known);
    dtCrowdAgentParams Parameters(const Agent& agent) const;
    void SyncParameters(Agent& agent);
    bool MakeCrowd(int capacity);
    void WriteObject(Agent& agent, const float* grid);

    static inline bool byCrowdAlways = false;

    TiledNavMesh& mesh;
    GridFrame frame;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    int capacity = 0;
    // The crowd's frame as worked out here (MoveCrowd): its grid and avoidance, and the agents in the
    // crowd's order with their indices there.
    std::unique_ptr<dtProximityGrid, GridDeleter> proximity;
    std::unique_ptr<dtObstacleAvoidanceQuery, AvoidanceDeleter> avoider;
    std::vector<dtCrowdAgent*> crowded;
    std::vector<int> crowdedIndex;
    std::vector<Settled> settled; // by crowd index
    // The mesh revision the crowd last moved on: its agents' places were checked against it.
    std::uint64_t movedRevision = std::numeric_limits<std::uint64_t>::max();
};

} // namespace nav
