/*
 * Ties a collider's enabled state to its place in the physics world: enabling adds it, disabling
 * or destruction takes it out. The world sets entry.slot, and while that is negative, removal and
 * shape changes do nothing here. A shape change only marks the collider; the world places it again
 * at its next sync.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"

#include <cmath>

namespace {

PhysicsWorld* World() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? engine->GetModule<PhysicsWorld>() : nullptr;
}

} // namespace

Collider::~Collider() {
    // Normally OnDisable has taken it out already; a collider freed without callbacks leaves quietly.
    if (entry.slot >= 0) {
        if (PhysicsWorld* world = World()) {
            // No leave notifications: the derived part of this collider is already destroyed.
            world->Remove(*this, false);
        }
    }
}

void Collider::SetCenter(const Vec3& value) {
    // A NaN would spread into the world bounds, and the grid leaves out such colliders.
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
        Log::Warning("Collider::SetCenter: the centre must be finite; the collider keeps its old centre");
        return;
    }
    center = value;
    shapeGiven = true;
    ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const {
    return PhysicsWorld::FindBody(Object());
}

void Collider::OnEnable() {
    if (Engine* engine = Engine::Current()) {
        engine->RequireModule<PhysicsWorld>().Add(*this);
    }
}

void Collider::OnDisable() {
    if (entry.slot >= 0) {
        if (PhysicsWorld* world = World()) {
            world->Remove(*this);
        }
    }
}

void Collider::ShapeChanged() {
    if (entry.slot >= 0) {
        if (PhysicsWorld* world = World()) {
            world->ShapeChanged(*this);
        }
    }
}
