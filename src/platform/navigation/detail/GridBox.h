#pragma once

#include "core/Maths.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/detail/GridFrame.h"

#include <cstdint>

namespace nav {

// A solid box in the grid frame, in the form the voxeliser wants it.
struct GridBox {
    float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0; // bounds
    float centerX = 0, centerZ = 0;
    float rightX = 1, rightZ = 0, forwardX = 0, forwardZ = 1; // unit axes of the footprint
    float halfRight = 0.5f, halfForward = 0.5f;
    bool aligned = true; // the footprint is its bounds (axes along the grid's, or a tilted box's bounds)
    bool walkableTop = true;
    std::uintptr_t source = 0;

    // Whether the column through (x, z) passes through the box.
    bool ContainsColumn(float x, float z) const {
        const float dx = x - centerX;
        const float dz = z - centerZ;
        const float alongRight = dx * rightX + dz * rightZ;
        const float alongForward = dx * forwardX + dz * forwardZ;
        return alongRight <= halfRight && alongRight >= -halfRight && alongForward <= halfForward &&
               alongForward >= -halfForward;
    }
    // The footprint's turn about y from the grid's z axis (towards x), in radians.
    float YawRadians() const;
};

GridBox MakeGridBox(const NavBox& box, const GridFrame& frame);

struct TileCoord {
    int x = 0;
    int y = 0;
    friend bool operator==(const TileCoord&, const TileCoord&) = default;
};

// What a path query found: the whole way, the way to the reachable point nearest the goal, or none.
enum class PathResult { Complete, Partial, Invalid };

} // namespace nav
