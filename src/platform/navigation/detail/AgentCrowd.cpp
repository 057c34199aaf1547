// The agents on the navigation mesh. In this order:
//   helpers              conversions between the grid's float triples and world vectors
//   agents               adding and removing agents, the crowd (re)made, a replaced mesh
//   placing              crowd parameters, placing an agent on the mesh, writing its object back
//   paths and steering   planning a path, arriving, halting, looking ahead, steering along the
//                        corridor and following it
//   the crowd's frame    keeping agents on their polygon, neighbours, collisions, walls put off
//                        until needed, and the crowd's whole frame for agents driven by a velocity
//   Step                 one update of every agent
//   queries              destinations, velocity, warping and what the game reads of a path

#include "platform/navigation/detail/AgentCrowd.h"

#include "platform/navigation/PathAgent.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"

#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace nav {

namespace {

constexpr int MaxPath = 256;  // polygons in one agent's corridor
constexpr int MaxCorners = 4; // turning points looked ahead each frame
constexpr int CheckLookAhead = 8;
constexpr int FirstCapacity = 64;
// The crowd's grid and its re-placement after a tile swap are sized by the largest agent; the game's
// agents stay well below this.
constexpr float MaxAgentRadius = 1.0f;
// An agent is placed within a unit across and five up or down of where it stands.
constexpr float PlacementExtents[3] = {1.0f, 5.0f, 1.0f};
// A destination off the mesh (a tile under a construction, a point over water) is taken to the nearest
// ground within two units across.
constexpr float DestinationExtents[3] = {2.0f, 5.0f, 2.0f};
constexpr float ArriveTolerance = 0.01f; // the corridor drops turning points closer than this
constexpr float MovedByOthers = 1e-3f;   // an object further than this from where it was put was moved
// A destination that moves less than this far (a chase, a point just ahead) slides the end of the
// corridor instead of planning the whole path again.
constexpr float SlideDistance = 1.0f;
constexpr float OptimiseSeconds = 0.5f; // how often a corridor is straightened over what the agent sees
constexpr float StillSpeed = 1e-4f;
constexpr float CornerSeconds = 0.2f; // how long the turning points ahead are trusted
constexpr float NearCorner = 0.3f;    // nearer than this to the next turning point, look again

float Distance2D(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

void Store(float* out, const Vec3& value) {
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}

Vec3 Load(const float* value) {
    return Vec3(value[0], value[1], value[2]);
}

// The nearest point of the mesh to `point` within `extents`, as findNearestPoly gives it, looked for
// in a narrow box first. A polygon the narrow box leaves out lies wholly more than `NarrowExtent`
// away across (so the point is not over it either), which puts it further off than anything found
// nearer than `NarrowFound`: such a find is the one the whole box gives, the same polygon met first in
// the same order. Only a point further off the mesh than that searches the whole box, the costly part
// with the many small polygons of a grid map.
constexpr float NarrowExtent = 0.5f;
constexpr float NarrowFound = 0.9f * NarrowExtent;

void FindNearest(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* point,
                 const float* extents, dtPolyRef& ref, float* nearest) {
    if (extents[0] > NarrowExtent && extents[2] > NarrowExtent) {
        const float narrow[3] = {NarrowExtent, extents[1], NarrowExtent};
        ref = 0;
        query.findNearestPoly(point, narrow, &filter, &ref, nearest);
        if (ref != 0 && dtVdistSqr(point, nearest) < NarrowFound * NarrowFound) {
            return;
        }
    }
    ref = 0;
    query.findNearestPoly(point, extents, &filter, &ref, nearest);
}

// Whether `point` lies over the polygon `ref` by the test a walk over the surface makes first: a walk
// from anywhere on that polygon to such a point ends exactly there, without leaving the polygon.
bool Over(const dtNavMesh& navMesh, dtPolyRef ref, const float* point, const dtMeshTile** tile = nullptr,
          const dtPoly** poly = nullptr) {
    const dtMeshTile* foundTile = nullptr;
    const dtPoly* foundPoly = nullptr;
    if (dtStatusFailed(navMesh.getTileAndPolyByRef(ref, &foundTile, &foundPoly))) {
        return false;
    }
    float verts[DT_VERTS_PER_POLYGON * 3];
    for (int i = 0; i < foundPoly->vertCount; ++i) {
        dtVcopy(&verts[i * 3], &foundTile->verts[foundPoly->verts[i] * 3]);
    }
    if (tile != nullptr) {
        *tile = foundTile;
        *poly = foundPoly;
    }
    return dtPointInPolygon(point, verts, foundPoly->vertCount);
}

// The height of a polygon whose corners and finer detail all stand at one height, as most of a grid
// map's ground does: the mesh's height anywhere over it is then exactly that (what it interpolates
// between is all the same number). NaN for any other polygon.
float FlatHeight(const dtMeshTile& tile, const dtPoly& poly) {
    constexpr float NotFlat = std::numeric_limits<float>::quiet_NaN();
    const dtPolyDetail& detail = tile.detailMeshes[&poly - tile.polys];
    const std::uint32_t height = std::bit_cast<std::uint32_t>(tile.verts[poly.verts[0] * 3 + 1]);
    // A negative zero would come back as a positive one.
    if (detail.triCount == 0 || height == std::bit_cast<std::uint32_t>(-0.0f)) {
        return NotFlat;
    }
    for (int i = 1; i < poly.vertCount; ++i) {
        if (std::bit_cast<std::uint32_t>(tile.verts[poly.verts[i] * 3 + 1]) != height) {
            return NotFlat;
        }
    }
    for (unsigned int i = 0; i < detail.vertCount; ++i) {
        if (std::bit_cast<std::uint32_t>(tile.detailVerts[(detail.vertBase + i) * 3 + 1]) != height) {
            return NotFlat;
        }
    }
    return std::bit_cast<float>(height);
}

// Neighbours are kept nearest first, as many as an agent holds; one as far as the furthest kept goes
// after it, and one further still than a full list is left out.
int InsertNeighbour(dtCrowdNeighbour* neighbours, int count, int index, float distance) {
    int at = count;
    if (count > 0 && distance < neighbours[count - 1].dist) {
        at = 0;
        while (distance > neighbours[at].dist) {
            ++at;
        }
    } else if (count >= DT_CROWDAGENT_MAX_NEIGHBOURS) {
        return count;
    }
    const int shifted = std::min(count - at, DT_CROWDAGENT_MAX_NEIGHBOURS - at - 1);
    for (int i = at + shifted; i > at; --i) {
        neighbours[i] = neighbours[i - 1];
    }
    neighbours[at].idx = index;
    neighbours[at].dist = distance;
    return std::min(count + 1, DT_CROWDAGENT_MAX_NEIGHBOURS);
}

// How far agents that overlap are pushed apart in each of the four passes, as a share of the overlap.
constexpr float CollisionResolve = 0.7f;
constexpr int CollisionPasses = 4;
constexpr int MaxNearby = 32; // agents looked at around each one

} // namespace

struct AgentCrowd::Agent final : AgentEntry {
    dtPathCorridor corridor;
    Vec3 requested{0.0f};   // the destination asked for, grid frame
    bool truncated = false; // the path stopped short for lack of room, not for lack of a way
    Vec3 drive{0.0f};       // grid frame, while driven by a velocity
    Vec3 written{0.0f};     // world position last written to the object
    // The object's parent's placement when the object was last written, and its inverse.
    bool parentKnown = false;
    Mat4 parentPlacement{1.0f};
    Mat4 parentInverse{1.0f};
    Vec3 lastGrid{0.0f};
    std::uint64_t triedRevision = std::numeric_limits<std::uint64_t>::max();
    Vec3 triedAt{std::numeric_limits<float>::max()};
    float optimiseTimer = 0.0f;
    bool endNext = false; // this frame's step heads straight for the end of the path
    bool avoiding = false;
    dtCrowdAgentParams sent{};
    float synced[4] = {}; // the settings `sent` was last checked against: radius, height, acceleration, speed
    // The turning points ahead, as last looked for, and the path's length beyond the first one.
    float corners[MaxCorners * 3] = {};
    unsigned char cornerFlags[MaxCorners] = {};
    dtPolyRef cornerPolys[MaxCorners] = {};
    int cornerCount = 0;
    float tail = 0.0f;
    float cornersAge = 0.0f;
    bool cornersStale = true;
    std::uint64_t checkedRevision = 0;
    // It stopped at the end of the path to `requested` and stands there still.
    bool arrived = false;
    Vec3 arrivedAt{0.0f};
    bool warned = false; // about a radius beyond what the crowd handles
};

AgentCrowd::AgentCrowd(TiledNavMesh& navMesh) : mesh(navMesh) {}

AgentCrowd::~AgentCrowd() = default;

AgentCrowd::Agent* AgentCrowd::At(int slot) const {
    return static_cast<Agent*>(Entry(slot));
}

AgentCrowd::Agent* AgentCrowd::In(const std::unique_ptr<AgentEntry>& entry) {
    return static_cast<Agent*>(entry.get());
}

int AgentCrowd::Add(PathAgent& owner) {
    auto made = std::make_unique<Agent>();
    Agent& added = *made;
    added.owner = &owner;
    added.corridor.init(MaxPath);
    const int slot = Insert(std::move(made));
    if (!mesh.Empty()) {
        Place(added, owner.Object()->Position());
    }
    return slot;
}

void AgentCrowd::Remove(int slot) {
    Agent* agent = At(slot);
    if (agent == nullptr) {
        return;
    }
    Unplace(*agent);
    Erase(slot);
}

bool AgentCrowd::MakeCrowd(int wanted) {
    if (!crowd) {
        crowd.reset(dtAllocCrowd());
    }
    if (!crowd || !crowd->init(wanted, MaxAgentRadius, mesh.Mesh())) {
        crowd.reset();
        capacity = 0;
        return false;
    }
    capacity = wanted;
    // The crowd's own frame worked out here needs the same grid and avoidance the crowd makes itself.
    if (!proximity) {
        proximity.reset(dtAllocProximityGrid());
    }
    if (!avoider) {
        avoider.reset(dtAllocObstacleAvoidanceQuery());
    }
    if (!proximity || !proximity->init(wanted * 4, MaxAgentRadius * 3.0f) || !avoider ||
        !avoider->init(6, 8)) {
        crowd.reset();
        capacity = 0;
        return false;
    }
    settled.assign(static_cast<std::size_t>(wanted), Settled{});
    movedRevision = std::numeric_limits<std::uint64_t>::max();
    // Cheap avoidance: few velocity samples are plenty for animals crossing a field, and the
    // finest settings cost several times as much with hundreds of agents.
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &avoidance);
    *crowd->getEditableFilter(0) = mesh.Filter();
    return true;
}

void AgentCrowd::MeshReplaced(const GridFrame& newFrame) {
    // Everything the agents held (crowd slots, corridors) points into the old polygons.
    for (const auto& entry : Entries()) {
        if (Agent* agent = In(entry); agent != nullptr && agent->crowdIndex >= 0) {
            if (agent->mode == Mode::Path) {
                agent->owner->wantsDestination = true;
            }
            agent->crowdIndex = -1;
            agent->mode = Mode::Idle;
            agent->velocity = Vec3(0.0f);
        }
    }
    crowd.reset();
    capacity = 0;
    frame = newFrame;
    if (mesh.Empty()) {
        return;
    }
    int wanted = FirstCapacity;
    while (wanted < Count()) {
        wanted *= 2;
    }
    if (!MakeCrowd(wanted)) {
        return;
    }
    for (const auto& entry : Entries()) {
        if (Agent* agent = In(entry)) {
            Place(*agent, agent->owner->Object()->Position());
        }
    }
}

dtCrowdAgentParams AgentCrowd::Parameters(const Agent& agent) const {
    const PathAgent& owner = *agent.owner;
    dtCrowdAgentParams params{};
    params.radius = std::clamp(owner.radius, 0.01f, MaxAgentRadius);
    params.height = std::max(owner.height, 0.01f);
    params.maxAcceleration = std::max(owner.acceleration, 0.0f);
    params.maxSpeed = std::max(owner.speed, 0.0f);
    params.collisionQueryRange = std::max(params.radius * 6.0f, 0.75f);
    params.pathOptimizationRange = std::max(params.radius * 30.0f, 3.0f);
    params.separationWeight = 0.0f;
    params.updateFlags = agent.avoiding ? DT_CROWD_OBSTACLE_AVOIDANCE : 0;
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = 0;
    params.userData = nullptr;
    return params;
}

void AgentCrowd::SyncParameters(Agent& agent) {
    // The same settings make the same parameters (and whether it avoids the crowd hears at once).
    const PathAgent& owner = *agent.owner;
    const float settings[4] = {owner.radius, owner.height, owner.acceleration, owner.speed};
    if (std::memcmp(settings, agent.synced, sizeof settings) == 0) {
        return;
    }
    std::memcpy(agent.synced, settings, sizeof settings);
    const dtCrowdAgentParams params = Parameters(agent);
    const dtCrowdAgentParams& sent = agent.sent;
    if (params.radius != sent.radius || params.height != sent.height ||
        params.maxAcceleration != sent.maxAcceleration || params.maxSpeed != sent.maxSpeed ||
        params.updateFlags != sent.updateFlags) {
        crowd->updateAgentParameters(agent.crowdIndex, &params);
        agent.sent = params;
    }
}

bool AgentCrowd::Place(Agent& agent, const Vec3& world) {
    agent.triedRevision = mesh.Revision();
    agent.triedAt = world;
    if (mesh.Empty() || (!crowd && !MakeCrowd(FirstCapacity))) {
        return false;
    }
    const Vec3 grid = frame.ToGrid(world);
    float at[3];
    Store(at, grid);
    dtPolyRef ref = 0;
    float nearest[3];
    FindNearest(*mesh.Query(), mesh.Filter(), at, PlacementExtents, ref, nearest);
    if (ref == 0) {
        agent.velocity = Vec3(0.0f);
        return false; // no ground near: it stands still until a mesh appears here
    }
    if (agent.owner->radius > MaxAgentRadius && !agent.warned) {
        agent.warned = true;
        Log::Warning("navigation: the path agent on \"" + agent.owner->Object()->Path() +
                     "\" has a radius of " + std::to_string(agent.owner->radius) +
                     "; agents keep apart as if it were " + std::to_string(MaxAgentRadius));
    }
    agent.avoiding = false;
    agent.sent = Parameters(agent);
    std::fill(std::begin(agent.synced), std::end(agent.synced), std::numeric_limits<float>::quiet_NaN());
    int index = crowd->addAgent(nearest, &agent.sent);
    if (index < 0) {
        // Full: a crowd twice the size takes every agent over where it stands.
        std::vector<std::pair<Agent*, Vec3>> placed;
        for (const auto& entry : Entries()) {
            if (Agent* other = In(entry); other != nullptr && other->crowdIndex >= 0) {
                placed.emplace_back(other, Load(crowd->getAgent(other->crowdIndex)->npos));
            }
        }
        if (!MakeCrowd(capacity * 2)) {
            for (auto& [other, position] : placed) {
                other->crowdIndex = -1;
            }
            return false;
        }
        for (auto& [other, position] : placed) {
            float p[3];
            Store(p, position);
            other->crowdIndex = crowd->addAgent(p, &other->sent);
        }
        index = crowd->addAgent(nearest, &agent.sent);
        if (index < 0) {
            return false;
        }
    }
    agent.crowdIndex = index;
    settled[static_cast<std::size_t>(index)] = Settled{};
    agent.corridor.reset(ref, nearest);
    agent.mode = Mode::Idle;
    agent.velocity = Vec3(0.0f);
    WriteObject(agent, nearest);
    if (agent.owner->wantsDestination) {
        Plan(agent, frame.ToGrid(agent.owner->destination));
    }
    return true;
}

void AgentCrowd::Unplace(Agent& agent) {
    if (agent.crowdIndex >= 0 && crowd) {
        crowd->removeAgent(agent.crowdIndex);
        settled[static_cast<std::size_t>(agent.crowdIndex)] = Settled{};
    }
    agent.crowdIndex = -1;
    agent.mode = Mode::Idle;
    agent.velocity = Vec3(0.0f);
}

void AgentCrowd::Relocate(Agent& agent, const Vec3& world) {
    // Moved by the game: placed again there, still heading where it was going.
    const bool hadPath = agent.mode == Mode::Path;
    Unplace(agent);
    agent.owner->wantsDestination = agent.owner->wantsDestination || hadPath;
    Place(agent, world);
}

void AgentCrowd::WriteObject(Agent& agent, const float* grid) {
    SceneObject* object = agent.owner->Object();
    const Vec3 world = frame.ToWorld(Load(grid));
    const SceneObject* parent = object->Parent();
    if (parent == nullptr) {
        object->SetPosition(world);
        agent.written = object->Position();
    } else {
        // What SetPosition and Position work out, with the parent's inverse kept while the parent stays
        // where it was (it mostly does: a body under its animal): inverting it is most of the cost.
        const Mat4 above = parent->LocalToWorld();
        if (!agent.parentKnown || std::memcmp(&above, &agent.parentPlacement, sizeof above) != 0) {
            agent.parentKnown = true;
            agent.parentPlacement = above;
            agent.parentInverse = glm::inverse(above);
        }
        const Vec3 local(agent.parentInverse * Vec4(world, 1.0f));
        object->SetLocalPosition(local);
        agent.written = Vec3(above * Vec4(local, 1.0f));
    }
    agent.lastGrid = Load(grid);
}

bool AgentCrowd::Plan(Agent& agent, const Vec3& requested) {
    agent.requested = requested;
    agent.arrived = false;
    agent.owner->wantsDestination = false;
    dtNavMeshQuery* query = mesh.Query();
    const dtQueryFilter* filter = &mesh.Filter();
    const float* position = crowd->getAgent(agent.crowdIndex)->npos;
    dtPolyRef start = agent.corridor.getFirstPoly();
    float from[3] = {position[0], position[1], position[2]};
    if (start == 0 || !query->isValidPolyRef(start, filter)) {
        FindNearest(*query, *filter, position, PlacementExtents, start, from);
    }
    float goal[3];
    Store(goal, requested);
    dtPolyRef end = 0;
    float endPosition[3];
    FindNearest(*query, *filter, goal, DestinationExtents, end, endPosition);
    if (start == 0 || end == 0) {
        Halt(agent);
        return false;
    }
    dtPolyRef path[MaxPath];
    int count = 0;
    const dtStatus status = query->findPath(start, end, from, endPosition, filter, path, &count, MaxPath);
    if (dtStatusFailed(status) || count == 0) {
        Halt(agent);
        return false;
    }
    if (path[count - 1] != end) {
        // Out of reach: the path ends at the reachable point nearest the goal.
        query->closestPointOnPoly(path[count - 1], endPosition, endPosition, nullptr);
    }
    agent.truncated = dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || dtStatusDetail(status, DT_OUT_OF_NODES);
    agent.corridor.reset(start, from);
    agent.corridor.setCorridor(endPosition, path, count);
    agent.mode = Mode::Path;
    agent.optimiseTimer = OptimiseSeconds;
    agent.cornersStale = true;
    agent.checkedRevision = mesh.Revision();
    return true;
}

void AgentCrowd::Arrive(Agent& agent) {
    Halt(agent);
    agent.arrived = true;
    agent.arrivedAt = Load(crowd->getAgent(agent.crowdIndex)->npos);
}

void AgentCrowd::Halt(Agent& agent) {
    agent.arrived = false;
    agent.mode = Mode::Idle;
    agent.velocity = Vec3(0.0f);
    if (agent.crowdIndex >= 0 && crowd) {
        dtCrowdAgent* crowdAgent = crowd->getEditableAgent(agent.crowdIndex);
        dtVset(crowdAgent->vel, 0, 0, 0);
        dtVset(crowdAgent->nvel, 0, 0, 0);
        dtVset(crowdAgent->dvel, 0, 0, 0);
        const float still[3] = {0, 0, 0};
        crowd->requestMoveVelocity(agent.crowdIndex, still);
    }
}

void AgentCrowd::LookAhead(Agent& agent) {
    agent.cornerCount = agent.corridor.findCorners(agent.corners, agent.cornerFlags, agent.cornerPolys,
                                                   MaxCorners, mesh.Query(), &mesh.Filter());
    agent.cornersAge = 0.0f;
    agent.cornersStale = false;
    agent.tail = 0.0f;
    for (int i = 1; i < agent.cornerCount; ++i) {
        agent.tail += Distance2D(&agent.corners[(i - 1) * 3], &agent.corners[i * 3]);
    }
}

bool AgentCrowd::SteerAlongPath(Agent& agent, dtCrowdAgent& crowdAgent, float seconds, float* velocity) {
    dtNavMeshQuery* query = mesh.Query();
    const dtQueryFilter* filter = &mesh.Filter();
    // Tiles under a new obstacle are swapped for new ones, and with them the polygons of the path.
    if (agent.checkedRevision != mesh.Revision()) {
        agent.checkedRevision = mesh.Revision();
        agent.cornersStale = true;
        if (!agent.corridor.isValid(CheckLookAhead, query, filter)) {
            agent.corridor.reset(crowdAgent.corridor.getFirstPoly(), crowdAgent.npos);
            if (!Plan(agent, agent.requested)) {
                return false;
            }
        }
    }
    const float stop = std::max(agent.owner->stoppingDistance, 0.0f);
    const float* position = agent.corridor.getPos();
    const float step = std::max(agent.owner->speed, 0.0f) * seconds;
    // The turning points stay where they are while the agent walks towards the first one, so they are
    // looked for again only when it nears that one, every fifth of a second, or when the path changed.
    agent.cornersAge += seconds;
    if (agent.cornersStale || agent.cornersAge >= CornerSeconds || agent.cornerCount == 0 ||
        Distance2D(position, agent.corners) < std::max(NearCorner, 2.0f * step)) {
        LookAhead(agent);
    }
    const auto left = [&] {
        const bool endInSight =
            agent.cornerCount > 0 && (agent.cornerFlags[agent.cornerCount - 1] & DT_STRAIGHTPATH_END) != 0;
        return endInSight ? Distance2D(position, agent.corners) + agent.tail
                          : std::numeric_limits<float>::infinity();
    };
    float remaining = left();
    if (agent.cornerCount == 0 || remaining <= stop + ArriveTolerance) {
        // A path cut short by its length goes on from where it ended.
        bool goesOn = agent.truncated && Plan(agent, agent.requested);
        if (goesOn) {
            LookAhead(agent);
            remaining = left();
            goesOn = agent.cornerCount > 0 && remaining > stop + ArriveTolerance;
        }
        if (!goesOn) {
            Arrive(agent);
            return false;
        }
    }
    const bool endInSight = remaining < std::numeric_limits<float>::infinity();
    float dx = agent.corners[0] - position[0];
    float dz = agent.corners[2] - position[2];
    const float length = std::hypot(dx, dz);
    if (length < 1e-6f) {
        agent.cornersStale = true;
        return false;
    }
    dx /= length;
    dz /= length;
    float desired = std::max(agent.owner->speed, 0.0f);
    if (endInSight) {
        // Full speed until the last step, which lands on the end; with a finite acceleration it brakes
        // in time, as a walker does.
        const float rest = std::max(remaining - stop, 0.0f);
        desired = std::min(desired, rest / seconds);
        const float braking = std::sqrt(2.0f * std::max(agent.owner->acceleration, 0.0f) * rest);
        desired = std::min(desired, braking);
    }
    velocity[0] = dx * desired;
    velocity[1] = 0.0f;
    velocity[2] = dz * desired;
    agent.endNext = endInSight && agent.cornerCount == 1;

    agent.optimiseTimer -= seconds;
    if (agent.optimiseTimer <= 0.0f && agent.cornerCount > 1) {
        agent.optimiseTimer = OptimiseSeconds;
        agent.corridor.optimizePathVisibility(&agent.corners[(agent.cornerCount - 1) * 3],
                                              agent.sent.pathOptimizationRange, query, filter);
        agent.cornersStale = true;
    }
    return desired > 0.0f;
}

void AgentCrowd::Steer(Agent& agent, float seconds) {
    dtCrowdAgent* crowdAgent = crowd->getEditableAgent(agent.crowdIndex);
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    bool moving = false;
    agent.endNext = false;
    if (!agent.owner->isStopped) {
        if (agent.mode == Mode::Drive) {
            Store(velocity, agent.drive);
            moving = true;
        } else if (agent.mode == Mode::Path) {
            moving = SteerAlongPath(agent, *crowdAgent, seconds, velocity);
        }
    }
    // Agents standing still do not step aside, so "standing" stays exactly still; moving ones avoid
    // their neighbours once they have any (the sampling is the costly part of the crowd).
    const bool avoiding = moving && crowdAgent->nneis > 0;
    if (avoiding != agent.avoiding) {
        agent.avoiding = avoiding;
        crowdAgent->params.updateFlags = avoiding ? DT_CROWD_OBSTACLE_AVOIDANCE : 0;
        agent.sent.updateFlags = crowdAgent->params.updateFlags;
    }
    crowd->requestMoveVelocity(agent.crowdIndex, velocity);
}

void AgentCrowd::MoveCorridor(Agent& agent, const dtCrowdAgent& crowdAgent) {
    // Most frames the agent is still over its corridor's first polygon. Moving the corridor then lands
    // exactly on the point, leaves the path as it was and takes that polygon's height, which the crowd
    // has just worked out when its own corridor starts on the same polygon. Only a move onto other
    // polygons (or a path that comes back over its first one, which the move would cut short) walks
    // the surface.
    dtPathCorridor& corridor = agent.corridor;
    const float* to = crowdAgent.npos;
    const dtPolyRef first = corridor.getFirstPoly();
    const int count = corridor.getPathCount();
    const dtPolyRef* path = corridor.getPath();
    // The crowd has just found its agent over its own first polygon when it kept the agent's height there.
    const bool overCrowds = crowdAgent.corridor.getFirstPoly() == first &&
                            settled[static_cast<std::size_t>(agent.crowdIndex)].onHeight;
    if (count < MaxPath && dtVisfinite(corridor.getPos()) && dtVisfinite(to) &&
        (overCrowds || Over(*mesh.Mesh(), first, to)) &&
        std::find(path + 1, path + count, first) == path + count) {
        float at[3] = {to[0], to[1], to[2]};
        if (crowdAgent.corridor.getFirstPoly() != first) {
            float height = corridor.getPos()[1];
            mesh.Query()->getPolyHeight(first, at, &height);
            at[1] = height;
        }
        dtPolyRef kept[MaxPath];
        std::copy(path, path + count, kept);
        float target[3];
        dtVcopy(target, corridor.getTarget());
        corridor.reset(first, at);
        corridor.setCorridor(target, kept, count);
        return;
    }
    corridor.movePosition(to, mesh.Query(), &mesh.Filter());
}

void AgentCrowd::Follow(Agent& agent, float seconds) {
    const dtCrowdAgent* crowdAgent = crowd->getAgent(agent.crowdIndex);
    if (crowdAgent->state == DT_CROWDAGENT_STATE_INVALID) {
        // Its ground went (a tile rebuilt under it with nothing left): it stands until a mesh is near.
        const bool hadPath = agent.mode == Mode::Path;
        Unplace(agent);
        agent.owner->wantsDestination = agent.owner->wantsDestination || hadPath;
        agent.triedAt = agent.owner->Object()->Position();
        return;
    }
    const float* position = crowdAgent->npos;
    if (agent.mode == Mode::Path) {
        MoveCorridor(agent, *crowdAgent);
        if (agent.endNext && Distance2D(position, agent.corridor.getTarget()) <=
                                 std::max(agent.owner->stoppingDistance, 0.0f) + ArriveTolerance) {
            Arrive(agent);
        }
    } else {
        agent.corridor.reset(crowdAgent->corridor.getFirstPoly(), position);
    }
    if (agent.mode == Mode::Idle) {
        agent.velocity = Vec3(0.0f);
    } else {
        const Vec3 velocity = Load(crowdAgent->vel);
        agent.velocity = glm::length(velocity) < StillSpeed ? Vec3(0.0f) : frame.DirectionToWorld(velocity);
    }
    SceneObject* object = agent.owner->Object();
    if (glm::length(Load(position) - agent.lastGrid) > 1e-6f) {
        WriteObject(agent, position);
    }
    // The crowd has no facing: the object turns towards where it goes, at its own pace.
    const Vec3 flat(agent.velocity.x, 0.0f, agent.velocity.z);
    if (glm::length(flat) > 1e-3f && agent.owner->angularSpeed > 0.0f) {
        const Quat facing = Maths::LookRotation(flat);
        const float turn = agent.owner->angularSpeed * seconds;
        if (const SceneObject* parent = object->Parent()) {
            // What Rotation and SetRotation work out, with the parent's rotation looked up once.
            const Quat above = parent->Rotation();
            const Quat turned =
                Maths::RotateTowards(glm::normalize(above * object->LocalRotation()), facing, turn);
            object->SetLocalRotation(glm::inverse(above) * turned);
        } else {
            object->SetRotation(Maths::RotateTowards(object->Rotation(), facing, turn));
        }
    }
}

bool AgentCrowd::SlideWithin(dtCrowdAgent& agent, Settled& known) {
    // The crowd's corridor of an agent driven by a velocity is the one polygon it stands on; a move that
    // stays over that polygon ends on the point itself, at the polygon's height there. One that did not
    // move across at all stays where it stood, at the height found there before.
    dtPathCorridor& corridor = agent.corridor;
    const dtPolyRef first = corridor.getFirstPoly();
    const float* from = corridor.getPos();
    if (corridor.getPathCount() != 1) {
        return false;
    }
    if (known.onHeight &&
        std::bit_cast<std::uint32_t>(agent.npos[0]) == std::bit_cast<std::uint32_t>(from[0]) &&
        std::bit_cast<std::uint32_t>(agent.npos[2]) == std::bit_cast<std::uint32_t>(from[2])) {
        agent.npos[1] = from[1];
        corridor.reset(first, agent.npos);
        return true;
    }
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!dtVisfinite(from) || !dtVisfinite(agent.npos) ||
        !Over(*mesh.Mesh(), first, agent.npos, &tile, &poly)) {
        return false;
    }
    if (known.flatPoly != first) {
        known.flatPoly = first;
        known.flatHeight = FlatHeight(*tile, *poly);
    }
    if (std::isnan(known.flatHeight)) {
        float height = from[1];
        mesh.Query()->getPolyHeight(first, agent.npos, &height);
        agent.npos[1] = height;
    } else {
        agent.npos[1] = known.flatHeight;
    }
    corridor.reset(first, agent.npos);
    known.onHeight = true;
    return true;
}

int AgentCrowd::FindNeighbours(const dtCrowdAgent& agent, dtCrowdNeighbour* found) const {
    const float* at = agent.npos;
    const float range = agent.params.collisionQueryRange;
    unsigned short nearby[MaxNearby];
    const int nearbyCount =
        proximity->queryItems(at[0] - range, at[2] - range, at[0] + range, at[2] + range, nearby, MaxNearby);
    int count = 0;
    for (int i = 0; i < nearbyCount; ++i) {
        const dtCrowdAgent& other = *crowded[nearby[i]];
        if (&other == &agent) {
            continue;
        }
        float apart[3];
        dtVsub(apart, at, other.npos);
        if (std::fabs(apart[1]) >= (agent.params.height + other.params.height) / 2.0f) {
            continue;
        }
        apart[1] = 0.0f;
        const float distance = dtVlenSqr(apart);
        if (distance > dtSqr(range)) {
            continue;
        }
        count = InsertNeighbour(found, count, nearby[i], distance);
    }
    return count;
}

void AgentCrowd::Collide() {
    const dtCrowdAgent* all = crowd->getAgent(0); // the crowd keeps its agents in one array
    for (int pass = 0; pass < CollisionPasses; ++pass) {
        for (std::size_t i = 0; i < crowded.size(); ++i) {
            dtCrowdAgent& agent = *crowded[i];
            if (agent.state != DT_CROWDAGENT_STATE_WALKING) {
                continue;
            }
            dtVset(agent.disp, 0.0f, 0.0f, 0.0f);
            float weight = 0.0f;
            for (int j = 0; j < agent.nneis; ++j) {
                const int otherIndex = agent.neis[j].idx;
                const dtCrowdAgent& other = all[otherIndex];
                float apart[3];
                dtVsub(apart, agent.npos, other.npos);
                apart[1] = 0.0f;
                const float reach = agent.params.radius + other.params.radius;
                float distance = dtVlenSqr(apart);
                if (distance > dtSqr(reach)) {
                    continue;
                }
                distance = std::sqrt(distance);
                float push = reach - distance;
                if (distance < 0.0001f) {
                    // On top of each other: the two go opposite ways across their motion.
                    if (crowdedIndex[i] > otherIndex) {
                        dtVset(apart, -agent.dvel[2], 0.0f, agent.dvel[0]);
                    } else {
                        dtVset(apart, agent.dvel[2], 0.0f, -agent.dvel[0]);
                    }
                    push = 0.01f;
                } else {
                    push = (1.0f / distance) * (push * 0.5f) * CollisionResolve;
                }
                dtVmad(agent.disp, agent.disp, apart, push);
                weight += 1.0f;
            }
            if (weight > 0.0001f) {
                dtVscale(agent.disp, agent.disp, 1.0f / weight);
            }
        }
        for (dtCrowdAgent* agent : crowded) {
            if (agent->state == DT_CROWDAGENT_STATE_WALKING) {
                dtVadd(agent->npos, agent->npos, agent->disp);
            }
        }
    }
}

void AgentCrowd::FindBoundary(dtCrowdAgent& agent, Settled& known) {
    agent.boundary.update(known.pendingPoly, known.pendingAt, known.pendingRange, mesh.Query(),
                          crowd->getFilter(known.pendingFilter));
    known.boundaryPending = false;
}

void AgentCrowd::Settle() {
    if (!crowd) {
        return;
    }
    for (int i = 0; i < capacity; ++i) {
        if (Settled& known = settled[static_cast<std::size_t>(i)]; known.boundaryPending) {
            FindBoundary(*crowd->getEditableAgent(i), known);
        }
    }
}

bool AgentCrowd::MoveCrowd(float seconds) {
    // The crowd's own update, for what our agents use of it: every one is driven by a velocity and only
    // avoids, so there are no paths, corners or requests to serve. It skips what cannot change while
    // the mesh stays as it was when the crowd last moved: the polygons the agents stand on and the
    // boundaries found still valid are valid yet, and a move that stays over the polygon it starts on
    // needs no walk over the surface. Whatever else (a changed mesh, an agent in any other state) is
    // left to the crowd.
    if (mesh.Revision() != movedRevision) {
        return false;
    }
    crowded.clear();
    crowdedIndex.clear();
    for (int i = 0; i < capacity; ++i) {
        const dtCrowdAgent* agent = crowd->getAgent(i);
        if (!agent->active) {
            continue;
        }
        if (agent->targetState != DT_CROWDAGENT_TARGET_VELOCITY ||
            (agent->params.updateFlags & ~DT_CROWD_OBSTACLE_AVOIDANCE) != 0 ||
            agent->state == DT_CROWDAGENT_STATE_OFFMESH) {
            return false;
        }
        crowded.push_back(crowd->getEditableAgent(i));
        crowdedIndex.push_back(i);
    }
    dtNavMeshQuery* query = mesh.Query();
    const auto walking = [](const dtCrowdAgent* agent) {
        return agent->state == DT_CROWDAGENT_STATE_WALKING;
    };
    for (dtCrowdAgent* agent : crowded) {
        if (walking(agent)) {
            agent->targetReplanTime += seconds;
        }
    }
    proximity->clear();
    for (std::size_t i = 0; i < crowded.size(); ++i) {
        const float* at = crowded[i]->npos;
        const float radius = crowded[i]->params.radius;
        proximity->addItem(static_cast<unsigned short>(i), at[0] - radius, at[2] - radius, at[0] + radius,
                           at[2] + radius);
    }
    // The walls near each agent, found again once it has gone a quarter of its range, and its neighbours.
    for (std::size_t i = 0; i < crowded.size(); ++i) {
        dtCrowdAgent& agent = *crowded[i];
        if (!walking(&agent)) {
            continue;
        }
        Settled& known = settled[static_cast<std::size_t>(crowdedIndex[i])];
        const float range = agent.params.collisionQueryRange;
        const float* center = known.boundaryPending ? known.pendingAt : agent.boundary.getCenter();
        bool refind = dtVdist2DSqr(agent.npos, center) > dtSqr(range * 0.25f);
        // A boundary put off is found on this mesh from a polygon the agent stood on: all its polygons
        // are valid on it.
        if (!refind && !known.boundaryValid && !known.boundaryPending) {
            refind = !agent.boundary.isValid(query, crowd->getFilter(agent.params.queryFilterType));
            known.boundaryValid = !refind;
        }
        if (refind) {
            // Only agents that avoid read their walls: for the others the boundary waits until they do.
            known.boundaryPending = true;
            known.pendingPoly = agent.corridor.getFirstPoly();
            dtVcopy(known.pendingAt, agent.npos);
            known.pendingRange = range;
            known.pendingFilter = agent.params.queryFilterType;
            known.boundaryValid = false;
            if ((agent.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) != 0 || known.pendingPoly == 0 ||
                !dtVisfinite(agent.npos)) {
                FindBoundary(agent, known);
            }
        }
        agent.nneis = FindNeighbours(agent, agent.neis);
        for (int j = 0; j < agent.nneis; ++j) {
            agent.neis[j].idx = crowdedIndex[static_cast<std::size_t>(agent.neis[j].idx)];
        }
    }
    // The velocity asked for, kept clear of neighbours and walls by those that avoid.
    const dtCrowdAgent* all = crowd->getAgent(0); // the crowd keeps its agents in one array
    for (dtCrowdAgent* agent : crowded) {
        if (!walking(agent)) {
            continue;
        }
        dtVcopy(agent->dvel, agent->targetPos);
        agent->desiredSpeed = dtVlen(agent->targetPos);
    }
    for (std::size_t i = 0; i < crowded.size(); ++i) {
        dtCrowdAgent* agent = crowded[i];
        if (!walking(agent)) {
            continue;
        }
        if ((agent->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) == 0) {
            dtVcopy(agent->nvel, agent->dvel);
            continue;
        }
        if (Settled& known = settled[static_cast<std::size_t>(crowdedIndex[i])]; known.boundaryPending) {
            FindBoundary(*agent, known);
        }
        avoider->reset();
        for (int j = 0; j < agent->nneis; ++j) {
            const dtCrowdAgent* other = all + agent->neis[j].idx;
            avoider->addCircle(other->npos, other->params.radius, other->vel, other->dvel);
        }
        for (int j = 0; j < agent->boundary.getSegmentCount(); ++j) {
            const float* wall = agent->boundary.getSegment(j);
            if (dtTriArea2D(agent->npos, wall, wall + 3) >= 0.0f) {
                avoider->addSegment(wall, wall + 3);
            }
        }
        avoider->sampleVelocityAdaptive(
            agent->npos, agent->params.radius, agent->desiredSpeed, agent->vel, agent->dvel, agent->nvel,
            crowd->getObstacleAvoidanceParams(agent->params.obstacleAvoidanceType), nullptr);
    }
    // The velocity changes by at most the acceleration allows, and carries the agent.
    for (dtCrowdAgent* agent : crowded) {
        if (!walking(agent)) {
            continue;
        }
        const float most = agent->params.maxAcceleration * seconds;
        float change[3];
        dtVsub(change, agent->nvel, agent->vel);
        const float size = dtVlen(change);
        if (size > most) {
            dtVscale(change, change, most / size);
        }
        dtVadd(agent->vel, agent->vel, change);
        if (dtVlen(agent->vel) > 0.0001f) {
            dtVmad(agent->npos, agent->npos, agent->vel, seconds);
        } else {
            dtVset(agent->vel, 0.0f, 0.0f, 0.0f);
        }
    }
    Collide();
    // Kept on the mesh: each ends where a walk over the surface from where it stood takes it.
    for (std::size_t i = 0; i < crowded.size(); ++i) {
        dtCrowdAgent& agent = *crowded[i];
        if (!walking(&agent)) {
            continue;
        }
        Settled& known = settled[static_cast<std::size_t>(crowdedIndex[i])];
        if (!SlideWithin(agent, known)) {
            known.onHeight = false;
            dtPathCorridor& corridor = agent.corridor;
            corridor.movePosition(agent.npos, query, crowd->getFilter(agent.params.queryFilterType));
            dtVcopy(agent.npos, corridor.getPos());
            corridor.reset(corridor.getFirstPoly(), agent.npos);
        }
        agent.partial = false;
    }
    return true;
}

void AgentCrowd::Step(float seconds) {
    for (const auto& entry : Entries()) {
        if (!entry) {
            continue;
        }
        Agent& agent = *In(entry);
        const Vec3 now = agent.owner->Object()->Position();
        if (agent.crowdIndex < 0) {
            if (!mesh.Empty() && (agent.triedRevision != mesh.Revision() ||
                                  Maths::Distance(now, agent.triedAt) > MovedByOthers)) {
                Place(agent, now);
            }
            continue;
        }
        if (Maths::Distance(now, agent.written) > MovedByOthers) {
            Relocate(agent, now);
            if (agent.crowdIndex < 0) {
                continue;
            }
        }
        SyncParameters(agent);
    }
    if (!(seconds > 0.0f) || !crowd) {
        return;
    }
    for (const auto& entry : Entries()) {
        if (Agent* agent = In(entry); agent != nullptr && agent->crowdIndex >= 0) {
            Steer(*agent, seconds);
        }
    }
    if (byCrowdAlways || !MoveCrowd(seconds)) {
        Settle();
        crowd->update(seconds, nullptr);
        movedRevision = mesh.Revision();
        std::fill(settled.begin(), settled.end(), Settled{});
    }
    for (const auto& entry : Entries()) {
        if (Agent* agent = In(entry); agent != nullptr && agent->crowdIndex >= 0) {
            Follow(*agent, seconds);
        }
    }
}

bool AgentCrowd::SetDestination(int slot, const Vec3& world) {
    Agent* agent = At(slot);
    if (agent == nullptr) {
        return false;
    }
    agent->owner->destination = world;
    if (agent->crowdIndex < 0) {
        agent->owner->wantsDestination = true;
        return false;
    }
    const Vec3 grid = frame.ToGrid(world);
    if (agent->mode == Mode::Idle && agent->arrived && glm::length(grid - agent->requested) < 1e-4f &&
        glm::length(Load(crowd->getAgent(agent->crowdIndex)->npos) - agent->arrivedAt) < ArriveTolerance) {
        // Asked every frame for a place it already reached (or the nearest it could): nothing to plan.
        return true;
    }
    if (agent->mode == Mode::Path) {
        const Vec3 shift = grid - agent->requested;
        if (glm::length(shift) < 1e-4f) {
            return true; // asked again for the same point (every frame, by many callers)
        }
        if (std::hypot(shift.x, shift.z) < SlideDistance && std::abs(shift.y) < 0.5f) {
            float to[3];
            Store(to, grid);
            if (agent->corridor.moveTargetPosition(to, mesh.Query(), &mesh.Filter()) &&
                Distance2D(agent->corridor.getTarget(), to) < ArriveTolerance) {
                agent->requested = grid;
                agent->cornersStale = true;
                return true;
            }
        }
    }
    return Plan(*agent, grid);
}

void AgentCrowd::ResetPath(int slot) {
    if (Agent* agent = At(slot)) {
        agent->owner->wantsDestination = false;
        if (agent->mode == Mode::Path) {
            agent->mode = Mode::Idle;
            agent->velocity = Vec3(0.0f);
        }
    }
}

void AgentCrowd::SetVelocity(int slot, const Vec3& world) {
    Agent* agent = At(slot);
    if (agent == nullptr || agent->crowdIndex < 0) {
        return;
    }
    agent->owner->wantsDestination = false;
    if (glm::length(world) < 1e-6f) {
        Halt(*agent);
        return;
    }
    agent->mode = Mode::Drive;
    agent->drive = frame.DirectionToGrid(world);
    agent->drive.y = 0.0f;
    dtCrowdAgent* crowdAgent = crowd->getEditableAgent(agent->crowdIndex);
    Store(crowdAgent->vel, agent->drive);
    agent->velocity = world;
}

bool AgentCrowd::Warp(int slot, const Vec3& world) {
    Agent* agent = At(slot);
    if (agent == nullptr) {
        return false;
    }
    Unplace(*agent);
    agent->owner->wantsDestination = false;
    return Place(*agent, world);
}

std::vector<Vec3> AgentCrowd::Corners(int slot) const {
    std::vector<Vec3> out;
    const Agent* agent = At(slot);
    if (agent == nullptr || agent->mode != Mode::Path) {
        return out;
    }
    float points[MaxPath * 3];
    int count = 0;
    mesh.Query()->findStraightPath(agent->corridor.getPos(), agent->corridor.getTarget(),
                                   agent->corridor.getPath(), agent->corridor.getPathCount(), points, nullptr,
                                   nullptr, &count, MaxPath);
    for (int i = 0; i < count; ++i) {
        out.push_back(frame.ToWorld(Load(&points[i * 3])));
    }
    return out;
}

float AgentCrowd::RemainingDistance(int slot) const {
    const Agent* agent = At(slot);
    if (agent == nullptr) {
        return 0.0f;
    }
    if (agent->owner->wantsDestination) {
        return std::numeric_limits<float>::infinity(); // not planned yet
    }
    return PathLength(Corners(slot));
}

} // namespace nav
