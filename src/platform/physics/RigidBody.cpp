/*
 * Tells the physics world, when a body comes or goes, which object's subtree is affected; without
 * an engine, physics world or object it does nothing.
 */
#include "platform/physics/RigidBody.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"

void RigidBody::OnEnable() {
    TellWorld();
}

void RigidBody::OnDisable() {
    TellWorld();
}

void RigidBody::TellWorld() {
    Engine* engine = Engine::Current();
    PhysicsWorld* world = engine != nullptr ? engine->GetModule<PhysicsWorld>() : nullptr;
    if (world != nullptr && Object() != nullptr) {
        world->BodiesChangedBelow(*Object());
    }
}
