#pragma once

#include "platform/scene/Assets.h"

#include <cstdint>
#include <vector>

// The vertices a mesh is drawn from, packed for flat shading.
//
// Models give each face its own corners so that the face shades flat. The shaders take a face's
// normal and colour from its provoking vertex (the last of each triangle) only, so any other corner
// may be a vertex of a neighbouring face at the same place: packing keeps one vertex per place and
// bone where it can, and for each triangle one vertex with the triangle's own normal and colour,
// which it turns to the last place (the winding stays). A cube then needs about 10 vertices instead
// of 24 and a faceted ball about a third of its corners, which is what the vertex stage of a
// software rasteriser pays for. Every triangle keeps its index slot, so sub-mesh ranges hold.
struct PackedVertex {
    float position[3];
    float normal[3];
    std::uint8_t color[4];
    float bone;
};

struct PackedMesh {
    std::vector<PackedVertex> vertices;
    std::vector<std::uint32_t> indices; // whole triangles; bad ones become degenerate (0, 0, 0)
};

// `maxBone` caps bone indices (the shaders' bone limit).
PackedMesh PackForFlatShading(const Mesh& mesh, int maxBone);

// The same triangles, in the same slots and turns, with one vertex per place and bone: a pass that
// writes only depth (the sun's shadow map) reads no normal or colour, so the vertices a face kept
// for its own attributes are not needed there. The triangles' corners are the same numbers, so
// what is drawn is the same to the bit, from about half the vertices.
PackedMesh PackForDepth(const PackedMesh& packed);
