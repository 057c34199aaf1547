/*
 * Turns a map box into the grid frame's terms. An upright box keeps its exact footprint as unit
 * axes and half sizes next to its bounds, while a tilted one is replaced by its bounds. Both
 * branches fill the same fields, so column tests and the yaw, read back from the forward axis,
 * work alike for either.
 */
#include "platform/navigation/detail/GridBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nav {

float GridBox::YawRadians() const {
    return std::atan2(forwardX, forwardZ);
}

GridBox MakeGridBox(const NavBox& box, const GridFrame& frame) {
    GridBox out;
    out.walkableTop = box.walkableTop;
    out.source = box.source;
    const Vec3 center = frame.ToGrid(box.center);
    const Quat rotation = frame.RotationToGrid(box.rotation);
    // A negative half extent would swap the bounds' ends, so the sign is dropped.
    const Vec3 half = glm::abs(box.halfExtents);
    const Vec3 right = rotation * Maths::Right;
    const Vec3 up = rotation * Maths::Up;
    const Vec3 forward = rotation * Maths::Forward;
    out.centerX = center.x;
    out.centerZ = center.z;
    // Lets through a tilt of about 0.8 degrees; an upside-down box has up.y near -1 and takes the
    // other branch.
    if (up.y > 0.9999f) {
        // Upright: an exact footprint, the top at one height.
        const float rightLength = std::hypot(right.x, right.z);
        const float forwardLength = std::hypot(forward.x, forward.z);
        out.rightX = right.x / rightLength;
        out.rightZ = right.z / rightLength;
        out.forwardX = forward.x / forwardLength;
        out.forwardZ = forward.z / forwardLength;
        out.halfRight = half.x;
        out.halfForward = half.z;
        // Each half side adds its share along the axis: halves 2 and 1 after a quarter turn give
        // extents 1 in x and 2 in z.
        const float extentX = std::abs(out.rightX) * half.x + std::abs(out.forwardX) * half.z;
        const float extentZ = std::abs(out.rightZ) * half.x + std::abs(out.forwardZ) * half.z;
        out.minX = center.x - extentX;
        out.maxX = center.x + extentX;
        out.minZ = center.z - extentZ;
        out.maxZ = center.z + extentZ;
        out.minY = center.y - half.y;
        out.maxY = center.y + half.y;
        // A quarter turn counts as aligned too, since the footprint still fills its bounds;
        // ForEachColumnOf then skips the test per column.
        out.aligned = std::min(std::abs(out.rightX), std::abs(out.rightZ)) < 1e-4f;
    } else {
        // Tilted (nothing in the game is): its bounds stand in for it.
        Vec3 lo(std::numeric_limits<float>::max());
        Vec3 hi(-std::numeric_limits<float>::max());
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits pick the signs: corner 5 is +x, -y, +z.
            const Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                            (corner & 4) ? 1.0f : -1.0f);
            const Vec3 point =
                center + right * (sign.x * half.x) + up * (sign.y * half.y) + forward * (sign.z * half.z);
            lo = glm::min(lo, point);
            hi = glm::max(hi, point);
        }
        out.minX = lo.x;
        out.maxX = hi.x;
        out.minY = lo.y;
        out.maxY = hi.y;
        out.minZ = lo.z;
        out.maxZ = hi.z;
        out.centerX = (lo.x + hi.x) * 0.5f;
        out.centerZ = (lo.z + hi.z) * 0.5f;
        out.rightX = 1;
        out.rightZ = 0;
        out.forwardX = 0;
        out.forwardZ = 1;
        out.halfRight = (hi.x - lo.x) * 0.5f;
        out.halfForward = (hi.z - lo.z) * 0.5f;
        out.aligned = true;
    }
    return out;
}

} // namespace nav
