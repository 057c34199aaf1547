#pragma once

#include "core/Result.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/detail/ColumnLayer.h"
#include "platform/navigation/detail/GridBox.h"
#include "platform/navigation/detail/TileGrid.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace nav {

// The tiled navigation mesh of the browser build. The navigation library runs there as a WebAssembly
// module of its own, with its own memory, so this side keeps what it decides itself (the tile grid,
// each tile's voxel layer written from the boxes' columns, the obstacles) and hands the library the
// results in batches through the script layer (navigation.js): all the layers of a build in one call,
// the obstacle changes of a frame in one call. Everything is in the grid frame.
class TiledNavMesh {
public:
    TiledNavMesh() = default;
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    core::Status Build(const std::vector<GridBox>& boxes, const NavMeshSettings& settings);
    void Clear();
    bool Empty() const { return !built; }
    bool Covers(const GridBox& box) const;
    core::Status RebuildTilesUnder(const std::vector<GridBox>& changed, const std::vector<GridBox>& boxes);

    int AddObstacle(const GridBox& box);
    void RemoveObstacle(int handle);
    core::Status Flush();

    bool Nearest(const Vec3& at, const Vec3& extents, Vec3& nearest) const;
    PathResult StraightPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;
    // The same query with the search boxes of both ends given, telling whether the path stopped short
    // for lack of room rather than for lack of a way (`truncated`).
    PathResult StraightPath(const Vec3& from, const Vec3& to, const Vec3& fromExtents, const Vec3& toExtents,
                            std::vector<Vec3>& corners, bool& truncated) const;

    // Whether anything changed since `revision` in the polygons along the way from `from` through
    // `corners`: a path planned then needs planning again only when this says so.
    bool ChangedAlong(std::uint64_t revision, const Vec3& from, const std::vector<Vec3>& corners) const;

    const NavMeshSettings& Settings() const { return settings; }
    int TileCount() const;
    int PolygonCount() const;
    double WalkableArea() const;
    std::uint64_t Revision() const { return revision; }

    // One tile's walkable floor as the tile cache takes it: cell heights above `hmin`, areas and links.
    using Layer = columns::ColumnLayer;

private:
    struct Obstacle {
        GridBox box;
        bool placed = false;
    };

    // The tile's layer from the boxes over it (lower tops first); false when nothing in it is walkable.
    bool WriteLayer(int tx, int ty, const std::vector<const GridBox*>& ordered, Layer& out) const;
    core::Status SendLayers(const std::vector<Layer>& layers, const std::vector<TileCoord>& dirty,
                            bool fresh);
    void QueueObstacle(int handle, bool add);
    void NoteChange(float minX, float maxX, float minZ, float maxZ);

    // The places the polygons changed in lately, each with the revision that changed them.
    struct Change {
        std::uint64_t revision = 0;
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    };

    NavMeshSettings settings;
    bool built = false;
    TileGrid grid; // the tiles of the last build and the agent's size in voxels
    int maxTiles = 0;
    int maxPolys = 0;
    int cacheTiles = 0;
    std::uint64_t revision = 0;
    std::vector<unsigned char> tileHasLayer;
    std::unordered_map<int, Obstacle> obstacles;
    std::vector<Change> changes;
    std::uint64_t forgotten = 0; // changes up to this revision are no longer listed
    std::vector<float> pending;  // obstacle changes waiting for the next flush, as navigation.js reads them
    int nextObstacle = 1;
    mutable bool warnedStacked = false;
};

} // namespace nav
