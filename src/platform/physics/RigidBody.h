#pragma once

#include "platform/scene/Component.h"

// Marks its object and everything below it as a body that raises trigger notifications: the farmer's
// body, the animals' characters. Bodies never move by physics (every motion and rotation is frozen);
// path agents and the game's own code place them, and the physics world follows them every step.
// Colliders with no RigidBody above them are scenery: they are re-examined only when they move.
class RigidBody final : public Component {
public:
    RigidBody() { physicsRole = PhysicsRole::Body; }
    RigidBody(const RigidBody& other) = default;

private:
    void OnEnable() override;
    void OnDisable() override;
    // The colliders below a body that comes or goes change from scenery to body or back.
    void TellWorld();
};
