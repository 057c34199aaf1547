#pragma once

#include "core/Maths.h"
#include "platform/scene/Assets.h"

#include <cstdint>
#include <vector>

// Models that stand still next to each other (the land tiles of a map) hide faces from each other:
// where two blocks touch, the face of each lies on the other's. Merging such neighbours into one
// mesh in world space drops those faces, and keeps the faces that look straight down apart, since a
// camera above them never sees them. What is left draws in one call.

// A model's triangles [first, first + count) of `mesh`, placed by `model`.
struct ChunkPart {
    const Mesh* mesh = nullptr;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    Mat4 model{1.0f};
};

struct ChunkMesh {
    // World space. Sub-mesh 0: every face kept but those looking straight down, which are sub-mesh 1.
    Mesh mesh;
    // Per part: whether it is in `mesh` (it lost a face to a neighbour). The others are better drawn
    // as they are, instanced, and culled one by one.
    std::vector<bool> merged;
    // The highest point of a face looking straight down: a camera above it sees none of sub-mesh 1.
    float downFacesTop = -1e30f;
    // Sub-mesh 0 in runs of faces that look one way (the tops, each kind of side), with the rest
    // in runs of their own. A camera behind every face of a run sees none of it, nor does a sun
    // in front of them all (the shadow map keeps back faces).
    struct FaceRun {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        bool oneWay = false;
        Vec3 normal{0.0f};    // of every face, when oneWay
        float nearest = 0.0f; // the least dot(corner, normal) over the run's corners
    };
    std::vector<FaceRun> runs;
};

// Quads (pairs of triangles) of different parts that lie on each other, facing opposite ways, are
// dropped. Faces of one part are never matched with each other, so a thin two-sided panel stays.
ChunkMesh MergeTouching(const std::vector<ChunkPart>& parts);
