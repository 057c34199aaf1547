#include "platform/navigation/PathAgent.h"

#include "platform/navigation/NavigationWorld.h"
#include "platform/navigation/detail/Backend.h"
#include "platform/scene/Engine.h"

PathAgent::PathAgent(const PathAgent& other)
    : Component(other), speed(other.speed), angularSpeed(other.angularSpeed),
      acceleration(other.acceleration), radius(other.radius), height(other.height),
      stoppingDistance(other.stoppingDistance), isStopped(other.isStopped), destination(other.destination) {}

NavigationWorld* PathAgent::World() const {
    if (slot < 0) {
        return nullptr;
    }
    Engine* engine = Engine::Current();
    return engine != nullptr ? engine->GetModule<NavigationWorld>() : nullptr;
}

void PathAgent::OnEnable() {
    if (NavigationWorld* world = NavigationWorld::Current()) {
        slot = world->AddAgent(*this);
    }
}

void PathAgent::OnDisable() {
    if (NavigationWorld* world = World()) {
        world->RemoveAgent(slot);
    }
    slot = -1;
    wantsDestination = false;
}

bool PathAgent::SetDestination(const Vec3& target) {
    if (NavigationWorld* world = World()) {
        return world->Agents().SetDestination(slot, target);
    }
    // Not alive yet: the destination waits for the agent to be placed.
    destination = target;
    wantsDestination = true;
    return false;
}

void PathAgent::ResetPath() {
    wantsDestination = false;
    if (NavigationWorld* world = World()) {
        world->Agents().ResetPath(slot);
    }
}

Vec3 PathAgent::Velocity() const {
    NavigationWorld* world = World();
    return world != nullptr ? world->Agents().Velocity(slot) : Vec3(0.0f);
}

void PathAgent::SetVelocity(const Vec3& velocity) {
    if (NavigationWorld* world = World()) {
        world->Agents().SetVelocity(slot, velocity);
    }
}

bool PathAgent::Warp(const Vec3& position) {
    NavigationWorld* world = World();
    return world != nullptr && world->Agents().Warp(slot, position);
}

bool PathAgent::IsOnNavMesh() const {
    NavigationWorld* world = World();
    return world != nullptr && world->Agents().OnMesh(slot);
}

bool PathAgent::HasPath() const {
    NavigationWorld* world = World();
    return world != nullptr && world->Agents().HasPath(slot);
}

bool PathAgent::PathPending() const {
    return wantsDestination;
}

float PathAgent::RemainingDistance() const {
    NavigationWorld* world = World();
    return world != nullptr ? world->Agents().RemainingDistance(slot) : 0.0f;
}

std::vector<Vec3> PathAgent::PathCorners() const {
    NavigationWorld* world = World();
    return world != nullptr ? world->Agents().Corners(slot) : std::vector<Vec3>{};
}
