#include "platform/physics/RigidBody.h"

#include "platform/scene/Engine.h"
#include "platform/physics/PhysicsWorld.h"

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
