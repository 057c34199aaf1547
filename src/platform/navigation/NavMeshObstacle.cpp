/*
 * Gives an obstacle's box in world space and registers the obstacle with the navigation world
 * while it is enabled, holding the slot that names it there.
 */
#include "platform/navigation/NavMeshObstacle.h"

#include "platform/navigation/NavigationWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

// The slot is not copied: it belongs to the original, and the copy gets its own when enabled.
NavMeshObstacle::NavMeshObstacle(const NavMeshObstacle& other)
    : Component(other), size(other.size), center(other.center) {}

NavMeshObstacle::Box NavMeshObstacle::WorldBox() const {
    Box box;
    const SceneObject* owner = Object();
    if (owner == nullptr) {
        box.center = center;
        box.halfExtents = glm::abs(size) * 0.5f;
        return box;
    }
    box.center = owner->TransformPoint(center);
    box.halfExtents = glm::abs(size * owner->LossyScale()) * 0.5f;
    box.rotation = owner->Rotation();
    return box;
}

void NavMeshObstacle::OnEnable() {
    if (NavigationWorld* world = NavigationWorld::Current()) {
        slot = world->AddObstacle(*this);
    }
}

void NavMeshObstacle::OnDisable() {
    Engine* engine = Engine::Current();
    // A missing engine or module is tolerated here; the slot is forgotten either way.
    if (NavigationWorld* world = engine != nullptr ? engine->GetModule<NavigationWorld>() : nullptr;
        world != nullptr && slot >= 0) {
        world->RemoveObstacle(slot);
    }
    slot = -1;
}
