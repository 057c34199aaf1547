#pragma once

#include "core/Result.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/detail/ColumnLayer.h"
#include "platform/navigation/detail/GridBox.h"

#include <vector>

namespace nav {

// How a set of boxes is cut into navigation tiles, in both builds: the agent's size in voxels, where
// the voxel grid starts, how many tiles it takes, and how many layers each tile may hold within the
// tile ids' bits.
struct TileGrid {
    int radiusVoxels = 0;
    int heightVoxels = 0;
    int climbVoxels = 0;
    int borderVoxels = 0;
    float tileWorld = 0.0f; // a tile's side in units
    bool anyGround = false; // false: nothing to stand on, and nothing below is set
    float origin[3] = {0, 0, 0};
    float maxHeight = 0.0f;
    int tilesX = 0;
    int tilesY = 0;
    int layersPerTile = 0;
    int tileBits = 0;

    // Whether the box's footprint lies within the tiles (false for a grid of no tiles).
    bool Covers(const GridBox& box) const;
    // The tiles whose area, grown by `margin` on every side, the box's footprint reaches.
    void TilesUnder(const GridBox& box, float margin, std::vector<TileCoord>& out) const;
    // Where tile (tx, ty) and its border lie, and the agent's size, as the layer writer takes them.
    columns::TileColumns Columns(int tx, int ty, const NavMeshSettings& settings) const;
};

// Checks the settings and plans the grid for `boxes`; fails on settings out of range and on a scene
// too tall or too wide for one mesh.
core::Status PlanTileGrid(const std::vector<GridBox>& boxes, const NavMeshSettings& settings,
                          int maxLayersPerTile, TileGrid& grid);

} // namespace nav
