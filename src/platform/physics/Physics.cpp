/*
 * Checks a ray's arguments, then passes it to the current engine's PhysicsWorld. A bad argument
 * logs a warning and counts as a miss, while having no engine or world is a silent miss. Screen
 * rays are built by the camera and go through the same checks.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"

#include <cmath>

namespace {

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

PhysicsWorld* World() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? engine->GetModule<PhysicsWorld>() : nullptr;
}

} // namespace

namespace Physics {

bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask) {
    if (!IsFinite(origin) || !IsFinite(direction)) {
        Log::Warning("Physics::Raycast: the ray's origin and direction must be finite; nothing is hit");
        return false;
    }
    const float length = glm::length(direction);
    if (length < 1e-12f) {
        Log::Warning("Physics::Raycast: the ray has no direction; nothing is hit");
        return false;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused too; infinity
    // passes.
    if (!(maxDistance >= 0.0f)) {
        Log::Warning("Physics::Raycast: the longest distance must be 0 or more; nothing is hit");
        return false;
    }
    PhysicsWorld* world = World();
    if (world == nullptr) {
        return false; // no collider was ever made
    }
    // The shape tests solve for distance assuming a unit direction. With direction (0, 0, 2), a
    // surface 6 units ahead is reported at 6, not 3.
    return world->Raycast(origin, direction / length, maxDistance, layerMask, hit);
}

bool RaycastFromScreen(const Camera& camera, const Vec2& screenPoint, RaycastHit& hit) {
    if (camera.Object() == nullptr) {
        Log::Warning("Physics::RaycastFromScreen: the camera is not on a scene object; nothing is hit");
        return false;
    }
    const Camera::Ray ray = camera.ScreenPointToRay(screenPoint);
    return Raycast(ray.origin, ray.direction, hit, Infinity, DefaultRaycastLayers);
}

void SyncTransforms() {
    if (PhysicsWorld* world = World()) {
        world->SyncTransforms();
    }
}

} // namespace Physics
