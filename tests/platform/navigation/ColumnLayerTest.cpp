// The tile layer both navigation builds write from the map's columns, on ground one layer cannot hold:
// the native build hands such a tile to the general voxel steps, the browser build trims it to one
// layer. The game's maps never have such ground, so the meshes of the other tests never show it.
#include "platform/navigation/detail/ColumnLayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nav::columns;

nav::GridBox Box(float x0, float x1, float y0, float y1, float z0, float z1, bool walkable = true) {
    nav::GridBox box;
    box.minX = x0;
    box.maxX = x1;
    box.minY = y0;
    box.maxY = y1;
    box.minZ = z0;
    box.maxZ = z1;
    box.centerX = (x0 + x1) * 0.5f;
    box.centerZ = (z0 + z1) * 0.5f;
    box.walkableTop = walkable;
    return box;
}

// A tile of 16 x 16 voxels of 0.1 units (x and z from 0 to 1.6) with a border of 6, heights in voxels
// of 0.05; an agent 40 voxels tall, climbing 6, 3 wide.
TileColumns Tile() {
    TileColumns tile;
    tile.tileSize = 16;
    tile.border = 6;
    tile.bmin[0] = tile.bmin[2] = -0.6f;
    tile.bmax[0] = tile.bmax[2] = 2.2f;
    tile.bmax[1] = 20.0f;
    tile.cellSize = 0.1f;
    tile.cellHeight = 0.05f;
    tile.heightVoxels = 40;
    tile.climbVoxels = 6;
    tile.radiusVoxels = 3;
    return tile;
}

TEST(ColumnLayer, GroundOneLayerCannotHoldIsRefusedOrTrimmedToOneLayer) {
    const nav::GridBox ground = Box(-1.0f, 3.0f, 0.0f, 1.0f, -1.0f, 3.0f); // its top 20 voxels up
    const nav::GridBox low = Box(-1.0f, 0.8f, 0.0f, 1.0f, -1.0f, 3.0f);    // the same, the tile's -x half
    std::vector<nav::GridBox> slabs{ground};
    for (int k = 0; k < Column::Capacity; ++k) {
        const float y = 3.0f + static_cast<float>(k);
        slabs.push_back(Box(0.7f, 0.9f, y, y + 0.2f, 0.7f, 0.9f, false));
    }
    constexpr int Empty = 0xff;
    struct Probe {
        int x, z;
        int height; // above the layer's hmin; 0xff: no floor in the layer
    };
    struct Case {
        const char* what;
        std::vector<nav::GridBox> boxes;
        LayerWrite refused; // what Overflow::Refuse gives
        LayerWrite trimmed;
        bool trims;
        std::vector<Probe> probes; // of the trimmed layer
    };
    const Case cases[] = {
        {"flat ground", {ground}, LayerWrite::Written, LayerWrite::Written, false, {{0, 8, 0}, {15, 15, 0}}},
        {"nothing walkable",
         {Box(-1.0f, 3.0f, 0.0f, 1.0f, -1.0f, 3.0f, false)},
         LayerWrite::Empty,
         LayerWrite::Empty,
         false,
         {}},
        // Room under it for the agent: two floors in one column; the ground below is kept.
        {"a walkable platform over the ground",
         {ground, Box(0.3f, 1.3f, 4.0f, 4.5f, 0.3f, 1.3f)},
         LayerWrite::Refused,
         LayerWrite::Written,
         true,
         {{8, 8, 0}, {0, 0, 0}}},
        {"more separate solids in a column than it holds",
         slabs,
         LayerWrite::Refused,
         LayerWrite::Written,
         true,
         {{0, 0, 0}}},
        // 260 voxels apart, 254 the most a layer holds: the low half is cut off.
        {"floors too far apart in height",
         {low, Box(0.8f, 3.0f, 0.0f, 14.0f, -1.0f, 3.0f)},
         LayerWrite::Refused,
         LayerWrite::Written,
         false,
         {{2, 8, Empty}, {12, 8, 254}}},
        // The layer holds 20..269; the next tile's floor beyond the +x edge is a climb higher, 255 above
        // the lowest: the edge rises only as far as a cell holds, or it would read as no floor at all.
        {"a step up beyond the edge past the highest a cell holds",
         {low, Box(0.8f, 1.6f, 0.0f, 13.45f, -1.0f, 3.0f), Box(1.6f, 3.0f, 0.0f, 13.75f, -1.0f, 3.0f)},
         LayerWrite::Written,
         LayerWrite::Written,
         false,
         {{15, 8, 254}, {14, 8, 249}, {2, 8, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const nav::GridBox*> ordered;
        for (const nav::GridBox& box : c.boxes) {
            ordered.push_back(&box);
        }
        ColumnScratch scratch;
        ColumnLayer layer;
        EXPECT_EQ(WriteColumnLayer(Tile(), ordered, Overflow::Refuse, scratch, layer).write, c.refused);
        const LayerOutcome outcome = WriteColumnLayer(Tile(), ordered, Overflow::Trim, scratch, layer);
        ASSERT_EQ(outcome.write, c.trimmed);
        EXPECT_EQ(outcome.trimmed, c.trims);
        if (outcome.write != LayerWrite::Written) {
            continue;
        }
        ASSERT_EQ(layer.heights.size(), 16u * 16u);
        EXPECT_LE(layer.hmax - layer.hmin, 254);
        for (const Probe& probe : c.probes) {
            SCOPED_TRACE("cell " + std::to_string(probe.x) + "," + std::to_string(probe.z));
            const auto cell = static_cast<std::size_t>(probe.z * 16 + probe.x);
            EXPECT_EQ(layer.heights[cell], probe.height);
            EXPECT_EQ(layer.areas[cell], probe.height == Empty ? NullArea : WalkableArea);
        }
    }
}

} // namespace
