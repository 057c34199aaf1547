// The browser build's path agents. In this order:
//   agents               adding and removing agents, the crowd (re)made, a replaced mesh
//   placing              crowd parameters, placing an agent on the mesh, writing its object back
//   paths and steering   planning a path, arriving, halting, steering along the turning points
//   Step                 one update of every agent, the crowd's part in one call
//   queries              destinations, velocity, warping and what the game reads of a path

#include "platform/navigation/detail/web/WebAgentCrowd.h"

#include "platform/navigation/PathAgent.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

extern "C" {
// navigation.js: see there for the layout of each array.
int wildacre_nav_crowd_reset(int capacity, float maxRadius);
// Takes ten floats, the grid position and then the seven values of Parameters. Gives the agent's
// index in the crowd, or a negative number when it was not added.
int wildacre_nav_crowd_add(const float* agent);
void wildacre_nav_crowd_remove(int index);
// Each agent takes twelve floats of input: its index, the change flags, the wanted velocity (x, y,
// z) and the seven parameters. The output follows the same order of agents.
void wildacre_nav_crowd_step(float seconds, int count, const float* input, float* output);
}

namespace nav {

namespace {

constexpr int FirstCapacity = 64;
constexpr float MaxAgentRadius = 1.0f;
const Vec3 PlacementExtents(1.0f, 5.0f, 1.0f);
const Vec3 DestinationExtents(2.0f, 5.0f, 2.0f);
constexpr float ArriveTolerance = 0.01f;
constexpr float MovedByOthers = 1e-3f;
constexpr float StillSpeed = 1e-4f;
// While an agent steps round its neighbours it drifts off the straight lines between its turning
// points: it plans again from where it is this often.
constexpr float ReplanSeconds = 0.5f;
// One agent's result: position in 0 to 2, velocity in 3 to 5, state in 6, and in 7 a value above
// zero while it is avoiding others.
constexpr int OutputStride = 8;
constexpr int StateInvalid = 0;
constexpr float AvoidanceFlag = 2.0f; // the crowd's obstacle avoidance

float Distance2D(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

// What one agent carries between steps. Two frames are mixed here: `written` and `triedAt` are
// world positions, compared with the scene object, while `requested`, `drive`, `position`,
// `corners` and `arrivedAt` are in the grid frame. An agent with a negative crowdIndex keeps its
// slot but has no place in the crowd.
struct AgentCrowd::Agent final : AgentEntry {
    Vec3 requested{0.0f};
    bool truncated = false;
    Vec3 drive{0.0f};
    bool driveChanged = false;
    bool halted = false;
    // Where WriteObject last left the object. A difference found by Step means that something else
    // moved it.
    Vec3 written{0.0f};
    Vec3 position{0.0f}; // grid frame, where the crowd has it
    // With triedAt, the last attempt to place the agent. The largest values stand for no attempt
    // yet, so Step tries as soon as there is a mesh.
    std::uint64_t triedRevision = std::numeric_limits<std::uint64_t>::max();
    Vec3 triedAt{std::numeric_limits<float>::max()};
    std::uint64_t plannedRevision = 0;
    std::vector<Vec3> corners; // the turning points ahead, grid frame; the last is the path's end
    float replanTimer = 0.0f;
    bool endNext = false;
    bool passing = false; // this frame's step goes past the next turning point
    bool avoiding = false;
    // The parameters the crowd has now. Step flags a change against them, and Place uses them to
    // add the agent again to a larger crowd.
    float sent[7] = {};
    bool arrived = false;
    Vec3 arrivedAt{0.0f};
    bool warned = false;
};

AgentCrowd::AgentCrowd(TiledNavMesh& navMesh) : mesh(navMesh) {}

AgentCrowd::~AgentCrowd() = default;

AgentCrowd::Agent* AgentCrowd::At(int slot) const {
    return static_cast<Agent*>(Entry(slot));
}

AgentCrowd::Agent* AgentCrowd::In(const std::unique_ptr<AgentEntry>& entry) {
    return static_cast<Agent*>(entry.get());
}

// The slot is given even when there is no mesh or no ground near; Step tries to place the agent
// later.
int AgentCrowd::Add(PathAgent& owner) {
    auto made = std::make_unique<Agent>();
    Agent& added = *made;
    added.owner = &owner;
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

// A reset starts an empty crowd, so indices handed out before it mean nothing afterwards. The
// callers therefore clear them or add the agents again. On failure the capacity is 0 and hasCrowd
// is false.
bool AgentCrowd::MakeCrowd(int wanted) {
    hasCrowd = wildacre_nav_crowd_reset(wanted, MaxAgentRadius) != 0;
    capacity = hasCrowd ? wanted : 0;
    return hasCrowd;
}

// Moves the agents over to a new mesh and frame. A path under way is turned back into a wish
// (wantsDestination), which Place plans again; the destination is kept in world coordinates, so
// the new frame does not spoil it. A driven agent becomes idle.
void AgentCrowd::MeshReplaced(const GridFrame& newFrame) {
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
    if (hasCrowd) {
        wildacre_nav_crowd_reset(0, MaxAgentRadius);
    }
    hasCrowd = false;
    capacity = 0;
    frame = newFrame;
    if (mesh.Empty()) {
        return;
    }
    int wanted = FirstCapacity;
    // Doubles until every slot fits: 150 slots give 64, 128, then 256.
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

void AgentCrowd::Parameters(const Agent& agent, float* out) const {
    const PathAgent& owner = *agent.owner;
    const float radius = std::clamp(owner.radius, 0.01f, MaxAgentRadius);
    out[0] = radius;
    out[1] = std::max(owner.height, 0.01f);
    out[2] = std::max(owner.acceleration, 0.0f);
    out[3] = std::max(owner.speed, 0.0f);
    out[4] = std::max(radius * 6.0f, 0.75f);
    out[5] = std::max(radius * 30.0f, 3.0f);
    out[6] = agent.avoiding ? AvoidanceFlag : 0.0f;
}

bool AgentCrowd::Place(Agent& agent, const Vec3& world) {
    // Noted before anything can fail, so that Step does not search again every frame for an agent
    // without ground. It tries again once the revision differs or the object has moved.
    agent.triedRevision = mesh.Revision();
    agent.triedAt = world;
    if (mesh.Empty() || (!hasCrowd && !MakeCrowd(FirstCapacity))) {
        return false;
    }
    Vec3 nearest;
    if (!mesh.Nearest(frame.ToGrid(world), PlacementExtents, nearest)) {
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
    float added[10] = {nearest.x, nearest.y, nearest.z};
    Parameters(agent, added + 3);
    // The crowd gets these values with the add itself, so the next Step sees no change to report.
    std::copy(added + 3, added + 10, agent.sent);
    int index = wildacre_nav_crowd_add(added);
    if (index < 0) {
        // Full: a crowd twice the size takes every agent over where it stands.
        if (!MakeCrowd(capacity * 2)) {
            // The old crowd is gone and no new one was made, so the indices must not be sent
            // again.
            for (const auto& entry : Entries()) {
                if (Agent* other = In(entry)) {
                    other->crowdIndex = -1;
                }
            }
            return false;
        }
        for (const auto& entry : Entries()) {
            // The new crowd gives out its own indices, so each agent's is replaced, while its mode
            // and corners stay as they are. The agent being placed still has a negative index, is
            // skipped here and is added after the loop.
            if (Agent* other = In(entry); other != nullptr && other->crowdIndex >= 0) {
                float again[10] = {other->position.x, other->position.y, other->position.z};
                std::copy(other->sent, other->sent + 7, again + 3);
                other->crowdIndex = wildacre_nav_crowd_add(again);
            }
        }
        index = wildacre_nav_crowd_add(added);
        if (index < 0) {
            return false;
        }
    }
    agent.crowdIndex = index;
    agent.position = nearest;
    agent.mode = Mode::Idle;
    agent.velocity = Vec3(0.0f);
    agent.corners.clear();
    WriteObject(agent, nearest);
    // A destination asked for before there was ground, or kept from a lost path, is planned now
    // that the agent has a position to start from.
    if (agent.owner->wantsDestination) {
        Plan(agent, frame.ToGrid(agent.owner->destination));
    }
    return true;
}

// Also fine for an agent that has no place. It leaves wantsDestination alone, so a caller that
// wants the path back must read the mode first, as this resets it to Idle.
void AgentCrowd::Unplace(Agent& agent) {
    if (agent.crowdIndex >= 0 && hasCrowd) {
        wildacre_nav_crowd_remove(agent.crowdIndex);
    }
    agent.crowdIndex = -1;
    agent.mode = Mode::Idle;
    agent.velocity = Vec3(0.0f);
}

void AgentCrowd::Relocate(Agent& agent, const Vec3& world) {
    const bool hadPath = agent.mode == Mode::Path;
    Unplace(agent);
    // Set before Place, which plans only when it finds the wish there.
    agent.owner->wantsDestination = agent.owner->wantsDestination || hadPath;
    Place(agent, world);
}

void AgentCrowd::WriteObject(Agent& agent, const Vec3& grid) {
    SceneObject* object = agent.owner->Object();
    object->SetPosition(frame.ToWorld(grid));
    // Read back instead of keeping the converted value, because Step compares against what
    // Position() returns; a rounding difference in the setter must not look like a move by others.
    agent.written = object->Position();
}

// Plans from where the crowd has the agent and replaces its corners. A partial path counts as
// success, and the agent walks to its end. The wish is cleared either way, so a destination
// without a path is not planned again by Place; the agent halts.
bool AgentCrowd::Plan(Agent& agent, const Vec3& requested) {
    agent.requested = requested;
    agent.arrived = false;
    agent.owner->wantsDestination = false;
    std::vector<Vec3> points;
    bool truncated = false;
    const PathResult result =
        mesh.StraightPath(agent.position, requested, PlacementExtents, DestinationExtents, points, truncated);
    if (result == PathResult::Invalid || points.empty()) {
        Halt(agent);
        return false;
    }
    // The first point is where the agent stands.
    agent.corners.assign(points.size() > 1 ? points.begin() + 1 : points.begin(), points.end());
    agent.truncated = truncated;
    agent.mode = Mode::Path;
    agent.replanTimer = ReplanSeconds;
    agent.plannedRevision = mesh.Revision();
    return true;
}

// Halt comes first because it clears `arrived`. The spot is kept so that SetDestination can tell a
// repeated request from one made after the agent was pushed away.
void AgentCrowd::Arrive(Agent& agent) {
    Halt(agent);
    agent.arrived = true;
    agent.arrivedAt = agent.position;
}

void AgentCrowd::Halt(Agent& agent) {
    agent.arrived = false;
    agent.mode = Mode::Idle;
    agent.velocity = Vec3(0.0f);
    agent.corners.clear();
    agent.halted = true;
}

// Works out this step's velocity towards the next corner and sets `passing` and `endNext` for
// Follow. When it gives false the agent has nothing to walk, and the caller's zero velocity
// stands.
bool AgentCrowd::SteerAlongPath(Agent& agent, float seconds, Vec3& velocity) {
    // Polygons along the way were replaced (a new obstacle, a changed tile): the way is looked for again.
    if (agent.plannedRevision != mesh.Revision() &&
        !mesh.ChangedAlong(agent.plannedRevision, agent.position, agent.corners)) {
        // The mesh changed, but not along this path: the path is kept and counts as planned on the
        // new revision, so the same change is not looked at again next step.
        agent.plannedRevision = mesh.Revision();
    }
    if (agent.plannedRevision != mesh.Revision() || (agent.avoiding && agent.replanTimer <= 0.0f)) {
        if (!Plan(agent, agent.requested)) {
            return false;
        }
    }
    agent.replanTimer -= seconds;
    const float stop = std::max(agent.owner->stoppingDistance, 0.0f);
    const float step = std::max(agent.owner->speed, 0.0f) * seconds;
    // A turning point reached is dropped; one within this frame's step is walked to at full speed and
    // passed (dropped once the crowd has moved the agent), as a walker rounds a corner.
    while (agent.corners.size() > 1 && Distance2D(agent.position, agent.corners.front()) <= ArriveTolerance) {
        agent.corners.erase(agent.corners.begin());
    }
    // At speed 3 and a step of 0.02 s the agent covers 0.06, so a turning point 0.05 ahead is
    // passed in this step. The last corner is never passed, as the agent must stop there.
    agent.passing = agent.corners.size() > 1 && Distance2D(agent.position, agent.corners.front()) <= step;
    // The way still to go over the ground, corner by corner: legs of 2 and 3 make 5. Height is
    // left out.
    const auto left = [&] {
        float total = agent.corners.empty() ? 0.0f : Distance2D(agent.position, agent.corners.front());
        for (std::size_t i = 1; i < agent.corners.size(); ++i) {
            total += Distance2D(agent.corners[i - 1], agent.corners[i]);
        }
        return total;
    };
    float remaining = left();
    if (agent.corners.empty() || remaining <= stop + ArriveTolerance) {
        // A path cut short by its length goes on from where it ended.
        bool goesOn = agent.truncated && Plan(agent, agent.requested);
        // The new plan may end at this same place. Measuring again makes the agent arrive then,
        // where it would otherwise plan in vain on each step.
        if (goesOn) {
            remaining = left();
            goesOn = !agent.corners.empty() && remaining > stop + ArriveTolerance;
        }
        if (!goesOn) {
            Arrive(agent);
            return false;
        }
    }
    float dx = agent.corners.front().x - agent.position.x;
    float dz = agent.corners.front().z - agent.position.z;
    const float length = std::hypot(dx, dz);
    // The corner is straight above or below, so there is no direction, and the division would give
    // no usable number.
    if (length < 1e-6f) {
        return false;
    }
    dx /= length;
    dz /= length;
    // Full speed until the last step, which lands on the end; with a finite acceleration it brakes in
    // time, as a walker does.
    const float rest = std::max(remaining - stop, 0.0f);
    float desired = std::max(agent.owner->speed, 0.0f);
    // Two caps on the speed: the rest covered in exactly one step, and the speed from which it can
    // still brake, the root of 2 * acceleration * rest. With speed 3.5, acceleration 8, rest 0.25
    // and 0.02 s these are 12.5 and 2, so it walks at 2. Step lets only a positive `seconds`
    // through, so the division holds.
    desired = std::min(desired, rest / seconds);
    desired = std::min(desired, std::sqrt(2.0f * std::max(agent.owner->acceleration, 0.0f) * rest));
    velocity = Vec3(dx * desired, 0.0f, dz * desired);
    agent.endNext = agent.corners.size() == 1;
    return desired > 0.0f;
}

// Takes over what the crowd made of one agent. Arrival is judged at the new position and before
// the velocity is set, so an agent that has just arrived reports zero in the same step.
void AgentCrowd::Follow(Agent& agent, const float* moved, float seconds) {
    if (static_cast<int>(moved[6]) == StateInvalid) {
        // Its ground went (a tile rebuilt under it with nothing left): it stands until a mesh is near.
        const bool hadPath = agent.mode == Mode::Path;
        Unplace(agent);
        agent.owner->wantsDestination = agent.owner->wantsDestination || hadPath;
        agent.triedAt = agent.owner->Object()->Position();
        return;
    }
    const Vec3 position(moved[0], moved[1], moved[2]);
    const bool wasAvoiding = agent.avoiding;
    agent.avoiding = agent.mode != Mode::Idle && moved[7] > 0.0f;
    // Starts a full interval when avoidance begins, so the first new plan comes after half a
    // second and not at once.
    if (agent.avoiding && !wasAvoiding) {
        agent.replanTimer = ReplanSeconds;
    }
    const bool changed = glm::length(position - agent.position) > 1e-6f;
    agent.position = position;
    if (agent.passing && agent.mode == Mode::Path && agent.corners.size() > 1) {
        agent.corners.erase(agent.corners.begin());
    }
    agent.passing = false;
    if (agent.mode == Mode::Path && agent.endNext && !agent.corners.empty() &&
        Distance2D(position, agent.corners.back()) <=
            std::max(agent.owner->stoppingDistance, 0.0f) + ArriveTolerance) {
        Arrive(agent);
    }
    if (agent.mode == Mode::Idle) {
        agent.velocity = Vec3(0.0f);
    } else {
        const Vec3 velocity(moved[3], moved[4], moved[5]);
        agent.velocity = glm::length(velocity) < StillSpeed ? Vec3(0.0f) : frame.DirectionToWorld(velocity);
    }
    SceneObject* object = agent.owner->Object();
    if (changed) {
        WriteObject(agent, position);
    }
    // Only the heading over the ground turns the object, and near standstill it keeps its
    // rotation, as so small a velocity gives no steady direction. An angularSpeed of 120 over 0.02
    // s allows a turn of 2.4.
    const Vec3 flat(agent.velocity.x, 0.0f, agent.velocity.z);
    if (glm::length(flat) > 1e-3f && agent.owner->angularSpeed > 0.0f) {
        const Quat facing = Maths::LookRotation(flat);
        object->SetRotation(
            Maths::RotateTowards(object->Rotation(), facing, agent.owner->angularSpeed * seconds));
    }
}

// First places agents without a place and those moved by others, then gathers every placed agent's
// wish, moves them all in one crowd call and hands each its result. The placing runs even when no
// time passes.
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
        }
    }
    // Written as a negation so that a NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0f) || !hasCrowd) {
        return;
    }
    input.clear();
    // The agent at i here owns block i of both arrays, which is how the results find their way
    // back.
    std::vector<Agent*> stepped;
    for (const auto& entry : Entries()) {
        if (!entry || entry->crowdIndex < 0) {
            continue;
        }
        Agent& agent = *In(entry);
        Vec3 velocity(0.0f);
        agent.endNext = false;
        agent.passing = false;
        // A stopped agent is sent a zero velocity but keeps its mode and corners, so it goes on
        // when isStopped is cleared.
        if (!agent.owner->isStopped) {
            if (agent.mode == Mode::Drive) {
                velocity = agent.drive;
            } else if (agent.mode == Mode::Path) {
                SteerAlongPath(agent, seconds, velocity);
            }
        }
        float params[7];
        Parameters(agent, params);
        // A sum of flags: 1 for changed parameters, 2 for a halt, 4 for a new drive velocity. Halt
        // and drive exclude each other, so 3 means new parameters with a halt and 5 new parameters
        // with a drive.
        float what = 0.0f;
        if (!std::equal(params, params + 7, agent.sent)) {
            std::copy(params, params + 7, agent.sent);
            what += 1.0f;
        }
        if (agent.halted) {
            what += 2.0f;
        } else if (agent.driveChanged) {
            what += 4.0f;
        }
        agent.halted = false;
        agent.driveChanged = false;
        input.insert(input.end(),
                     {static_cast<float>(agent.crowdIndex), what, velocity.x, velocity.y, velocity.z});
        input.insert(input.end(), params, params + 7);
        stepped.push_back(&agent);
    }
    output.assign(stepped.size() * OutputStride, 0.0f);
    wildacre_nav_crowd_step(seconds, static_cast<int>(stepped.size()), input.data(), output.data());
    for (std::size_t i = 0; i < stepped.size(); ++i) {
        Follow(*stepped[i], &output[i * OutputStride], seconds);
    }
}

// True when a path is under way or the agent is already there. False also covers an agent without
// a place: its destination is stored and planned once Place succeeds.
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
        glm::length(agent->position - agent->arrivedAt) < ArriveTolerance) {
        return true; // asked every frame for a place it already reached
    }
    if (agent->mode == Mode::Path && glm::length(grid - agent->requested) < 1e-4f) {
        return true; // asked again for the same point
    }
    return Plan(*agent, grid);
}

// Also forgets a destination still waiting for ground. A driven agent keeps its velocity, as only
// Path mode is ended.
void AgentCrowd::ResetPath(int slot) {
    if (Agent* agent = At(slot)) {
        agent->owner->wantsDestination = false;
        if (agent->mode == Mode::Path) {
            agent->mode = Mode::Idle;
            agent->velocity = Vec3(0.0f);
            agent->corners.clear();
        }
    }
}

// Takes the place of a path or a waiting destination. The velocity is sent again on each step
// until another call changes the mode; one close to zero halts the agent.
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
    agent->corners.clear();
    agent->drive = frame.DirectionToGrid(world);
    agent->drive.y = 0.0f;
    agent->driveChanged = true;
    agent->velocity = world;
}

// The wish is dropped before placing, or Place would plan the old destination from the new spot.
// On false the agent keeps its slot, and Step goes on trying.
bool AgentCrowd::Warp(int slot, const Vec3& world) {
    Agent* agent = At(slot);
    if (agent == nullptr) {
        return false;
    }
    Unplace(*agent);
    agent->owner->wantsDestination = false;
    return Place(*agent, world);
}

// World positions, starting with where the agent stands; empty unless it follows a path.
std::vector<Vec3> AgentCrowd::Corners(int slot) const {
    std::vector<Vec3> out;
    const Agent* agent = At(slot);
    if (agent == nullptr || agent->mode != Mode::Path) {
        return out;
    }
    out.push_back(frame.ToWorld(agent->position));
    for (const Vec3& corner : agent->corners) {
        out.push_back(frame.ToWorld(corner));
    }
    return out;
}

float AgentCrowd::RemainingDistance(int slot) const {
    const Agent* agent = At(slot);
    if (agent == nullptr) {
        return 0.0f;
    }
    if (agent->owner->wantsDestination) {
        // Infinite rather than 0, so that a caller waiting for a small distance does not take an
        // unplanned path for a finished one. An idle agent without a wish gives 0.
        return std::numeric_limits<float>::infinity(); // not planned yet
    }
    return PathLength(Corners(slot));
}

} // namespace nav
