#pragma once

#include "core/Result.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/detail/GridBox.h"
#include "platform/navigation/detail/TileGrid.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourTileCache.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class dtTileCache;
struct dtTileCacheAlloc;
struct dtTileCacheCompressor;
struct dtTileCacheMeshProcess;

namespace nav {

// The tiled navigation mesh: a tile cache of voxel layers, the polygon mesh built from it, and one query
// object. Everything is in the grid frame. Boxes with walkable tops make ground; the others only block.
// Obstacles are carved into the cached layers, so adding or removing one rebuilds only the polygons of
// the few tiles under it.
class TiledNavMesh {
public:
    TiledNavMesh();
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    // Builds every tile from `boxes`. The tile grid covers their bounds and stays fixed until the next
    // build; obstacles are dropped.
    core::Status Build(const std::vector<GridBox>& boxes, const NavMeshSettings& settings);
    void Clear();
    bool Empty() const { return navMesh == nullptr; }
    // Whether the box's footprint lies within the tile grid of the last build.
    bool Covers(const GridBox& box) const;

    // Voxelises the tiles under `changed` afresh from `boxes` (all the boxes that make the mesh now) and
    // rebuilds their polygons; obstacles over them are carved again.
    core::Status RebuildTilesUnder(const std::vector<GridBox>& changed, const std::vector<GridBox>& boxes);

    // Carves a box (grown by the agent radius) into the tiles under it. Gives a handle, or -1 when the
    // box is too large to carve (it covers more tiles than one obstacle may touch) or no slot is free.
    int AddObstacle(const GridBox& box);
    void RemoveObstacle(int handle);
    // Brings the polygons up to date with every obstacle added or removed.
    core::Status Flush();

    // The nearest point of the mesh to `at` within `extents`, all in the grid frame; false without one.
    bool Nearest(const Vec3& at, const Vec3& extents, Vec3& nearest) const;
    // The turning points of the shortest path between the points of the mesh nearest `from` and `to`.
    PathResult StraightPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;

    dtNavMesh* Mesh() const { return navMesh.get(); }
    dtNavMeshQuery* Query() const { return query.get(); }
    const dtQueryFilter& Filter() const { return filter; }
    const NavMeshSettings& Settings() const { return settings; }

    // Counts polygons and tiles that hold any.
    int TileCount() const;
    int PolygonCount() const;
    // The area of every polygon seen from above.
    double WalkableArea() const;
    // Goes up whenever polygons are replaced, so holders of polygon references know to look again.
    std::uint64_t Revision() const { return revision; }

private:
    struct Obstacle {
        GridBox box;
        dtObstacleRef ref = 0;
    };
    struct Layer {
        unsigned char* data = nullptr;
        int size = 0;
    };
    // A layer's finished polygons, as the navigation mesh takes them.
    struct TilePolygons {
        unsigned char* data = nullptr;
        int size = 0;
    };

    void RasterizeTile(int tx, int ty, const std::vector<const GridBox*>& boxes, std::vector<Layer>& out);
    // The quick way for a tile whose every column has at most one floor to stand on (any map of boxes
    // on a grid): its single layer is written straight from the columns (ColumnLayer.h, which the
    // browser build writes its layers with too). False when the tile needs the general voxel steps.
    bool WriteColumnLayer(const columns::TileColumns& tile, const std::vector<const GridBox*>& ordered,
                          std::vector<Layer>& out) const;
    // The polygon step of one layer, on any thread (nothing shared is touched); an empty result when
    // the layer holds no polygon.
    TilePolygons BuildPolygons(const Layer& layer) const;
    core::Status AddTileLayers(std::vector<Layer>& layers);
    bool PlaceObstacle(Obstacle& obstacle);
    void ObstacleBounds(const GridBox& box, float* bmin, float* bmax) const;

    NavMeshSettings settings;
    TileGrid grid; // the tiles of the last build and the agent's size in voxels
    std::uint64_t revision = 0;
    int pendingRequests = 0;

    std::unique_ptr<dtTileCacheAlloc> allocator;
    std::unique_ptr<dtTileCacheCompressor> compressor;
    std::unique_ptr<dtTileCacheMeshProcess> meshProcess;
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> navMesh;
    std::unique_ptr<dtTileCache, void (*)(dtTileCache*)> tileCache;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query;
    dtQueryFilter filter;
    std::unordered_map<int, Obstacle> obstacles;
    int nextObstacle = 1;
};

} // namespace nav
