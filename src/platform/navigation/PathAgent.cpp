/*
 * Hands requests to the crowd by slot while the component is enabled; without a crowd, queries
 * give zero, false or empty, and commands touch only the pending destination.
 */
#include "platform/navigation/PathAgent.h"

#include "platform/navigation/NavigationWorld.h"
#include "platform/navigation/detail/Backend.h"

// Crowd, slot and pending flag keep their defaults, so a copy reports the template's destination
// without walking to it.
PathAgent::PathAgent(const PathAgent& other)
    : Component(other), speed(other.speed), angularSpeed(other.angularSpeed),
      acceleration(other.acceleration), radius(other.radius), height(other.height),
      stoppingDistance(other.stoppingDistance), isStopped(other.isStopped), destination(other.destination) {}

void PathAgent::OnEnable() {
    if (NavigationWorld* world = NavigationWorld::Current()) {
        slot = world->AddAgent(*this);
        crowd = &world->Agents();
    }
}

void PathAgent::OnDisable() {
    if (crowd != nullptr) {
        crowd->Remove(slot);
    }
    crowd = nullptr;
    slot = -1;
    // A destination still waiting is dropped, so enabling again does not resume it.
    wantsDestination = false;
}

bool PathAgent::SetDestination(const Vec3& target) {
    if (crowd != nullptr) {
        return crowd->SetDestination(slot, target);
    }
    // Not alive yet: the destination waits for the agent to be placed.
    destination = target;
    // AgentCrowd::Place reads this flag once it finds ground, then plans.
    wantsDestination = true;
    return false;
}

void PathAgent::ResetPath() {
    wantsDestination = false;
    if (crowd != nullptr) {
        crowd->ResetPath(slot);
    }
}

Vec3 PathAgent::Velocity() const {
    return crowd != nullptr ? crowd->Velocity(slot) : Vec3(0.0f);
}

void PathAgent::SetVelocity(const Vec3& velocity) {
    if (crowd != nullptr) {
        crowd->SetVelocity(slot, velocity);
    }
}

bool PathAgent::Warp(const Vec3& position) {
    return crowd != nullptr && crowd->Warp(slot, position);
}

bool PathAgent::IsOnNavMesh() const {
    return crowd != nullptr && crowd->OnMesh(slot);
}

bool PathAgent::HasPath() const {
    return crowd != nullptr && crowd->HasPath(slot);
}

// The crowd also raises this when a replaced mesh or a moved object interrupts a walk.
bool PathAgent::PathPending() const {
    return wantsDestination;
}

// While a destination waits, the crowd answers infinity; without a crowd the answer is 0, so 0
// alone does not prove arrival.
float PathAgent::RemainingDistance() const {
    return crowd != nullptr ? crowd->RemainingDistance(slot) : 0.0f;
}

std::vector<Vec3> PathAgent::PathCorners() const {
    return crowd != nullptr ? crowd->Corners(slot) : std::vector<Vec3>{};
}
