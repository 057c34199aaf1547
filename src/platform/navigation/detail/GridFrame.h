#pragma once

#include "core/Maths.h"

namespace nav {

// The frame the mesh is built in: the world turned about the vertical axis through the origin so that
// the map's grid runs along x and z. Voxels then follow the tiles' edges exactly, where a diagonal
// grid would blur every edge and leave walkable slivers along it.
class GridFrame {
public:
    GridFrame() = default;
    explicit GridFrame(float yawDegrees)
        : yaw(yawDegrees), toWorld(Maths::AngleAxis(yawDegrees, Maths::Up)), toGrid(glm::inverse(toWorld)) {}

    float YawDegrees() const { return yaw; }
    Vec3 ToGrid(const Vec3& world) const { return toGrid * world; }
    Vec3 ToWorld(const Vec3& grid) const { return toWorld * grid; }
    Vec3 DirectionToGrid(const Vec3& world) const { return toGrid * world; }
    Vec3 DirectionToWorld(const Vec3& grid) const { return toWorld * grid; }
    Quat RotationToGrid(const Quat& world) const { return toGrid * world; }

private:
    float yaw = 0.0f;
    Quat toWorld = Maths::Identity;
    Quat toGrid = Maths::Identity;
};

} // namespace nav
