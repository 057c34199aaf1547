#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

#include <vector>

class NavigationWorld;
namespace nav {
class AgentCrowd;
class AgentSlots;
} // namespace nav

// Walks its scene object over the navigation mesh: it plans a path to its destination, moves the object
// along it every frame (avoiding other agents), turns the object towards its motion at `angularSpeed`,
// and stops on arrival with a velocity of exactly zero.
//
// An agent is placed on the nearest point of the mesh when it comes to life, when the mesh is built, or
// when its object is moved by anything else; with no mesh within a unit across and five up or down it
// stands still, and it is placed as soon as a mesh appears there.
class PathAgent final : public Component {
public:
    float speed = 3.5f;          // units per second along the path
    float angularSpeed = 120.0f; // degrees per second the object turns towards its motion
    float acceleration = 8.0f;   // units per second squared; a huge value starts and stops at once
    float radius = 0.5f;         // how far other agents keep off
    float height = 2.0f;
    float stoppingDistance = 0.0f; // arrives this far before the destination
    bool isStopped = false;        // holds still (slowing at `acceleration`) and keeps its path

    PathAgent() = default;
    // A copy (a clone of a template) takes the settings and starts with no path.
    PathAgent(const PathAgent& other);

    // Plans a path to the nearest point of the mesh to `target` (or, when that cannot be reached, to
    // the reachable point nearest it) and walks it. False when the agent is not on a mesh yet (it then
    // plans as soon as it is placed) or no mesh lies near `target`.
    bool SetDestination(const Vec3& target);
    // The point asked for last.
    Vec3 Destination() const { return destination; }
    // Drops the path; the agent stands where it is.
    void ResetPath();

    // The agent's velocity in world units per second: exactly zero while it stands.
    Vec3 Velocity() const;
    // Drives the agent with this velocity instead of a path, until the next destination. Zero halts it
    // at once, whatever its acceleration, and drops its path.
    void SetVelocity(const Vec3& velocity);

    // Moves the agent to the nearest point of the mesh to `position` at once, dropping its path; false
    // when no mesh is near (the agent then stands off the mesh until one appears).
    bool Warp(const Vec3& position);

    bool IsOnNavMesh() const;
    // True while it walks a path towards its destination; false once it has arrived or has none.
    bool HasPath() const;
    // True while a destination waits for the agent to be placed on a mesh.
    bool PathPending() const;
    // Length of what is left of the path (0 once arrived or without a path).
    float RemainingDistance() const;
    // The turning points of what is left of the path, from the agent's position to its end.
    std::vector<Vec3> PathCorners() const;

private:
    friend class NavigationWorld;
    friend class nav::AgentCrowd;
    friend class nav::AgentSlots;

    void OnEnable() override;
    void OnDisable() override;

    Vec3 destination{0.0f};
    bool wantsDestination = false; // a destination to plan once placed
    // While enabled: the agents of the navigation world it joined (which outlives every scene object)
    // and its entry among them.
    nav::AgentCrowd* crowd = nullptr;
    int slot = -1;
};
