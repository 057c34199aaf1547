/*
 * Plans how the boxes' overall bounds are cut into square tiles, then answers where boxes and
 * tiles lie in that plan. Planning comes first: it converts the agent's size to voxels, fixes the
 * origin and shares out the tile id bits, and the queries read those stored results. Tile counts
 * are written last, so after a failed plan or one without ground the grid covers nothing and lists
 * no tiles.
 */
#include "platform/navigation/detail/TileGrid.h"

#include "platform/navigation/detail/GridColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace nav {

core::Status PlanTileGrid(const std::vector<GridBox>& boxes, const NavMeshSettings& settings,
                          int maxLayersPerTile, TileGrid& grid) {
    grid = TileGrid{};
    // The negated comparisons also turn away a NaN cell size, cell height or agent height.
    if (!(settings.cellSize > 0.0f) || !(settings.cellHeight > 0.0f) || settings.tileSizeVoxels < 8 ||
        settings.tileSizeVoxels > 200 || settings.agentRadius < 0.0f || !(settings.agentHeight > 0.0f) ||
        settings.agentClimb < 0.0f || settings.maxObstacles < 1 || settings.maxObstacles > 65535) {
        return core::Fail(
            "navigation mesh settings out of range (cell size and height above 0, tiles of 8 to "
            "200 voxels, agent height above 0, 1 to 65535 obstacles)");
    }
    const float cs = settings.cellSize;
    const float ch = settings.cellHeight;
    // Radius and height round up and climb rounds down, so voxels never flatter the agent: at 0.2
    // per voxel, a radius of 0.5 becomes 3 and a climb of 0.5 becomes 2.
    grid.radiusVoxels = static_cast<int>(std::ceil(settings.agentRadius / cs));
    grid.heightVoxels = std::max(1, static_cast<int>(std::ceil(settings.agentHeight / ch)));
    grid.climbVoxels = static_cast<int>(std::floor(settings.agentClimb / ch));
    grid.borderVoxels = grid.radiusVoxels + 3;
    grid.tileWorld = static_cast<float>(settings.tileSizeVoxels) * cs;

    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()};
    for (const GridBox& box : boxes) {
        // Boxes without a walkable top still widen the bounds, as they block ground and need tiles
        // as well.
        grid.anyGround = grid.anyGround || box.walkableTop;
        lo[0] = std::min(lo[0], box.minX);
        lo[1] = std::min(lo[1], box.minY);
        lo[2] = std::min(lo[2], box.minZ);
        hi[0] = std::max(hi[0], box.maxX);
        hi[1] = std::max(hi[1], box.maxY);
        hi[2] = std::max(hi[2], box.maxZ);
    }
    // Also catches an empty list, whose bounds are still at their inverted starting values.
    if (!grid.anyGround) {
        return core::Success();
    }
    // Whole voxels from a multiple of the cell size, so tile edges at whole and half units fall between
    // voxel centres and every edge is cut the same way.
    grid.origin[0] = std::floor(lo[0] / cs) * cs - cs;
    grid.origin[1] = std::floor(lo[1] / ch) * ch - ch;
    grid.origin[2] = std::floor(lo[2] / cs) * cs - cs;
    // Leaves room for an agent standing on the highest top.
    grid.maxHeight = hi[1] + settings.agentHeight + ch;
    // ColumnsOf clamps heights to this limit, so a taller scene would have its upper tops
    // flattened together.
    if ((grid.maxHeight - grid.origin[1]) / ch >= static_cast<float>(columns::SpanMaxHeight)) {
        return core::Fail("the scene is too tall for the navigation mesh: " +
                          std::to_string(grid.maxHeight - grid.origin[1]) + " units at a cell height of " +
                          std::to_string(ch));
    }
    const int tilesX = std::max(1, static_cast<int>(std::ceil((hi[0] - grid.origin[0]) / grid.tileWorld)));
    const int tilesY = std::max(1, static_cast<int>(std::ceil((hi[2] - grid.origin[2]) / grid.tileWorld)));
    int layersPerTile = maxLayersPerTile;
    int tileBits = columns::CeilLog2(static_cast<unsigned>(tilesX * tilesY * layersPerTile));
    // Bits spent on tiles are lost to polygons, as both share 22. 5000 tiles of 4 layers need 15
    // bits; halving to 2 layers needs 14, leaving 8 bits, or 256 polygons a tile.
    while (tileBits > 14 && layersPerTile > 1) {
        layersPerTile /= 2;
        tileBits = columns::CeilLog2(static_cast<unsigned>(tilesX * tilesY * layersPerTile));
    }
    if (tileBits > 16) {
        return core::Fail(
            "the scene is too wide for one navigation mesh: " + std::to_string(tilesX * tilesY) + " tiles");
    }
    grid.tilesX = tilesX;
    grid.tilesY = tilesY;
    grid.layersPerTile = layersPerTile;
    grid.tileBits = tileBits;
    return core::Success();
}

bool TileGrid::Covers(const GridBox& box) const {
    // Only the footprint's bounds count, not the height; touching the outer edge is still inside.
    return tilesX > 0 && box.minX >= origin[0] && box.minZ >= origin[2] &&
           box.maxX <= origin[0] + static_cast<float>(tilesX) * tileWorld &&
           box.maxZ <= origin[2] + static_cast<float>(tilesY) * tileWorld;
}

void TileGrid::TilesUnder(const GridBox& box, float margin, std::vector<TileCoord>& out) const {
    out.clear();
    if (tilesX == 0) {
        return;
    }
    // Clamping leaves x0 above x1 for a box wholly outside, so the loops add nothing. With 10-unit
    // tiles from 0, a box from 9 to 9.5 and a margin of 1 spans 8 to 10.5: tiles 0 and 1.
    const int x0 = std::max(0, static_cast<int>(std::floor((box.minX - margin - origin[0]) / tileWorld)));
    const int x1 =
        std::min(tilesX - 1, static_cast<int>(std::floor((box.maxX + margin - origin[0]) / tileWorld)));
    const int y0 = std::max(0, static_cast<int>(std::floor((box.minZ - margin - origin[2]) / tileWorld)));
    const int y1 =
        std::min(tilesY - 1, static_cast<int>(std::floor((box.maxZ + margin - origin[2]) / tileWorld)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            out.push_back({x, y});
        }
    }
}

columns::TileColumns TileGrid::Columns(int tx, int ty, const NavMeshSettings& settings) const {
    columns::TileColumns tile;
    tile.tx = tx;
    tile.ty = ty;
    tile.tileSize = settings.tileSizeVoxels;
    tile.border = borderVoxels;
    const float cs = settings.cellSize;
    const int size = settings.tileSizeVoxels + 2 * borderVoxels;
    // The corner moves out by the border, so neighbouring tiles overlap there. Settings must be
    // those the grid was planned with, or cell size and tile side disagree.
    tile.bmin[0] = origin[0] + static_cast<float>(tx) * tileWorld - static_cast<float>(borderVoxels) * cs;
    // Every tile shares one base height, so voxel heights match across tile edges.
    tile.bmin[1] = origin[1];
    tile.bmin[2] = origin[2] + static_cast<float>(ty) * tileWorld - static_cast<float>(borderVoxels) * cs;
    tile.bmax[0] = tile.bmin[0] + static_cast<float>(size) * cs;
    tile.bmax[1] = maxHeight;
    tile.bmax[2] = tile.bmin[2] + static_cast<float>(size) * cs;
    tile.cellSize = cs;
    tile.cellHeight = settings.cellHeight;
    tile.heightVoxels = heightVoxels;
    tile.climbVoxels = climbVoxels;
    tile.radiusVoxels = radiusVoxels;
    return tile;
}

} // namespace nav
