#pragma once

#include "core/Layers.h"
#include "core/Result.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/scene/Component.h"

#include <vector>

// The scene's navigation-mesh builder. It makes the mesh from the scene's solid boxes:
//
// - Every enabled BoxCollider on an active object whose layer is in `solidLayers` (scenery and
//   constructions) is a solid box: its columns are filled from bottom to top, so raised tiles, trees
//   and built structures stand in the way of anything that cannot climb them.
// - Triggers count only on the layers of `triggerSolidLayers`: a construction's footprint is its
//   trigger volume, while scenery triggers are only volumes.
// - The tops of boxes on `walkableLayers` are ground (the land tiles, and whatever stands on them with
//   a top of its own); other tops are not, so nothing stands on a barn.
// - A box whose object carries a NavMeshObstacle on itself or below (enabled or not) makes no solid:
//   such a construction (a gate) is shaped by its obstacles, which open and close with it.
//
// The map is a grid of unit tiles turned about the vertical axis. The mesh is built in the grid's own
// frame: its turn is detected from the boxes (the most common turn, modulo 90 degrees, of the upright
// ones) unless `detectGridRotation` is off, in which case `gridYawDegrees` is used (the round controller
// hands over its map's turn; a scene without a grid, such as the shop's stage, keeps the detection).
class NavMeshBuilder final : public Component {
public:
    unsigned solidLayers = (1u << Layers::Default) | (1u << Layers::Construction);
    unsigned triggerSolidLayers = 1u << Layers::Construction;
    unsigned walkableLayers = 1u << Layers::Default;
    bool detectGridRotation = true;
    float gridYawDegrees = 0.0f; // the grid's turn; after a build with detection, the turn found
    bool buildOnStart = true;    // a scene whose ground is laid out from the start has a mesh at once
    NavMeshSettings settings;

    // Builds the whole mesh anew from the scene (the round start, after the map is made). Agents are
    // placed on it again where they stand.
    core::Status BuildNavMesh();
    // Brings the mesh up to date after a few boxes came, went or moved (a construction placed or
    // removed): only the tiles under them change. Without a mesh it builds one.
    core::Status UpdateNavMesh();

    // The solid boxes the rules above find in the scene now.
    std::vector<NavBox> CollectBoxes() const;
    // The grid's turn about the vertical axis in degrees, 0 up to 90, from the upright boxes.
    static float DetectGridYaw(const std::vector<NavBox>& boxes);

private:
    void Start() override;
};
