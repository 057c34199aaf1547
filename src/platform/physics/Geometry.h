#pragma once

#include "core/Maths.h"

// The exact shape tests behind trigger volumes and ray casts. Every shape is in world space.
namespace Physics {

// Shapes that only touch, or overlap by less than this (world units), do not count as overlapping.
// Without it a box resting exactly on a tile would flicker in and out of contact with rounding.
inline constexpr float ContactSlop = 1e-4f;

struct Aabb {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};

// A box turned in the world: its centre, three unit axes at right angles, and half its size along each.
struct OrientedBox {
    Vec3 centre{0.0f};
    Vec3 axes[3] = {Maths::Right, Maths::Up, Maths::Forward};
    Vec3 halfSize{0.5f};
};

struct Sphere {
    Vec3 centre{0.0f};
    float radius = 0.5f;
};

Aabb BoundsOf(const OrientedBox& box);
Aabb BoundsOf(const Sphere& sphere);

inline bool Overlaps(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// True when the two shapes overlap by more than ContactSlop.
bool Overlap(const Sphere& a, const Sphere& b);
bool Overlap(const Sphere& sphere, const OrientedBox& box);
// Separating axes: the three face normals of each box and the nine products of their edges.
bool Overlap(const OrientedBox& a, const OrientedBox& b);

// True when the box's second axis is exactly the world's up and the other two exactly level, as for a
// box turned about the vertical only.
inline bool IsUpright(const OrientedBox& box) {
    return box.axes[0].y == 0.0f && box.axes[1].x == 0.0f && box.axes[1].y == 1.0f && box.axes[1].z == 0.0f &&
           box.axes[2].y == 0.0f;
}
// Overlap for two upright boxes, with the same answer bit for bit: the same sums without their terms
// that are exactly zero, and without the one axis tested twice.
bool OverlapUpright(const OrientedBox& a, const OrientedBox& b);

// The distance along a unit direction from `origin` to where the ray first meets the shape, if it does
// within `maxDistance`. A ray that starts inside a shape does not hit it: a camera inside a trigger
// volume still sees what lies beyond.
bool RayHit(const Vec3& origin, const Vec3& direction, const OrientedBox& box, float maxDistance,
            float& distance);
bool RayHit(const Vec3& origin, const Vec3& direction, const Sphere& sphere, float maxDistance,
            float& distance);

} // namespace Physics
