#pragma once

#include "platform/navigation/detail/GridColumns.h"

#include <vector>

// One tile's walkable layer written straight from the boxes over it, for both navigation builds: the
// same steps as the general voxel path (solid spans, the clearance filter, links between neighbours,
// erosion by the agent radius, then the layer), on a plain grid of columns with one floor each. The
// layer comes out as the tile cache takes it; each build wraps it in its own library's form. Rows and
// columns of the tile that the boxes fill alike are worked out once for the whole run of them, as far
// as the erosion's reach from the run's ends allows.
namespace nav::columns {

// Where a tile's columns lie and the agent's size in voxels.
struct TileColumns {
    int tx = 0, ty = 0;
    int tileSize = 0;          // voxels along a side of the layer
    int border = 0;            // voxels of the neighbouring tiles' ground on every side
    float bmin[3] = {0, 0, 0}; // the bordered tile's bounds
    float bmax[3] = {0, 0, 0};
    float cellSize = 0.0f, cellHeight = 0.0f;
    int heightVoxels = 0, climbVoxels = 0, radiusVoxels = 0;
};

// What the writer does with ground one layer cannot hold: a column with room for the agent on two
// floors, a column of more separate solids than it has room for, or heights too far apart.
enum class Overflow {
    Refuse, // write nothing: the caller has the general voxel steps, which stack layers
    Trim,   // keep each column's lowest floor and drop the extra solids; of heights too far apart the
            // lowest are cut off
};

// The tile cache's layer: cell heights above `hmin`, areas and links (low four bits within the
// layer, high four portals to the next tile's ground), over `tileSize` x `tileSize` cells; `minx`..
// `maxy` bound the walkable cells.
struct ColumnLayer {
    int tx = 0, ty = 0;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, hmin = 0, hmax = 0;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    std::vector<unsigned char> heights, areas, cons;
};

// The working buffers of a tile, kept from one tile to the next by whoever writes many.
struct ColumnScratch {
    std::vector<Column> columns;
    std::vector<unsigned short> floorY, ceilingY;
    std::vector<unsigned char> area, hasFloor, links, distance;
    std::vector<unsigned char> linkX, linkZ; // each cell's link to its -x and -z neighbour
    // Which rows and columns are worked out, and which of them stands for each of the tile's.
    std::vector<unsigned char> breakX, breakZ;
    std::vector<int> keptX, keptZ, fromX, fromZ;
    std::vector<ColumnRange> ranges;
};

enum class LayerWrite {
    Written, // `out` holds the layer
    Empty,   // nothing in the tile is walkable
    Refused, // one layer cannot hold the tile's ground (Overflow::Refuse only)
};

struct LayerOutcome {
    LayerWrite write = LayerWrite::Empty;
    bool trimmed = false; // Overflow::Trim left out stacked floors or extra solids
};

// Writes the tile's layer from its boxes (lower tops first: a merged span keeps the top of whichever
// box reaches higher, ties within a step keeping any walkable top).
LayerOutcome WriteColumnLayer(const TileColumns& tile, const std::vector<const GridBox*>& ordered,
                              Overflow overflow, ColumnScratch& scratch, ColumnLayer& out);

} // namespace nav::columns
