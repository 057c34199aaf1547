#pragma once

#include "core/Maths.h"

#include <cstdint>

// How finely the navigation mesh is cut and what one agent profile may walk. Every agent walks the
// same mesh: walls are kept `agentRadius` away from each path, whatever the agent's own radius.
struct NavMeshSettings {
    float cellSize = 0.1f;    // voxel width in world units
    float cellHeight = 0.05f; // voxel height in world units
    float agentRadius = 0.3f; // the mesh keeps this clear of every wall, cliff and obstacle
    float agentHeight = 1.0f; // clearance needed under anything overhead
    float agentClimb = 0.3f;  // highest step walked up or down: a one-unit cliff is not
    int tileSizeVoxels = 32;  // tile side in voxels; a change touches only the tiles under it
    float edgeError = 1.3f;   // how far a simplified outline may stray from the voxels, in voxels
    int maxObstacles = 1024;  // carved boxes at once (constructions added after a build, gate leaves)
    // Threads that build tiles during a full build: 0 takes up to eight of the cores the game may run
    // on, 1 keeps the build on the calling thread (for platforms without threads).
    int buildThreads = 0;
    // Tiles whose columns each hold at most one floor (a map of boxes on a grid) are written straight
    // from their columns; this sends every tile through the general voxel steps instead (slower, the
    // same mesh: kept to compare the two).
    bool voxelEveryTile = false;
};

// A solid box of the scene in world space, as the mesh builder sees it.
struct NavBox {
    Vec3 center{0.0f};
    Vec3 halfExtents{0.5f};
    Quat rotation = Maths::Identity;
    bool walkableTop = true;   // its top face is ground to walk on; otherwise it only blocks
    std::uintptr_t source = 0; // identity of what made it (its collider), to tell changes apart
};
