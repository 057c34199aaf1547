#pragma once

#include "core/Layers.h"
#include "core/Maths.h"

#include <limits>

class Camera;
class Collider;
class SceneObject;

// What a ray met first: the collider, its object, the point in world space and the distance from the
// ray's origin along its direction.
struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    Vec3 point{0.0f};
    float distance = 0.0f;
};

namespace Physics {

inline constexpr float Infinity = std::numeric_limits<float>::infinity();
// Layer masks: bit n selects physics layer n.
inline constexpr int AllLayers = ~0;
inline constexpr int DefaultRaycastLayers = ~(1 << Layers::IgnoreRaycast);

// The nearest collider on a layer of `layerMask` (trigger volumes included) that the ray meets within
// `maxDistance` of its origin. The direction need not be of unit length. A collider the ray starts
// inside is not hit. False when nothing is met (hit is then left as it was).
bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = Infinity,
             int layerMask = AllLayers);

// The ray from the camera through a screen point (pixels, origin bottom-left): unlimited length,
// every layer but Layers::IgnoreRaycast, trigger volumes included, the nearest hit. This is what taps
// and drags on world objects use.
bool RaycastFromScreen(const Camera& camera, const Vec2& screenPoint, RaycastHit& hit);

// Brings the placement of every collider up to date with the scene now. Ray casts otherwise see what
// the last physics step or the start of the current frame phase saw (see PhysicsWorld).
void SyncTransforms();

} // namespace Physics
