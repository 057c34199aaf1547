// The tiled navigation mesh. In this order:
//   helpers     freeing the library's objects, boxes turned into the grid's frame
//   Build       a whole mesh: the grid's tiles, the tile cache and the query
//   tiles       which tiles a box covers, one tile's boxes voxelised into layers, the layers
//               added to the cache, and the tiles under changed boxes rebuilt
//   obstacles   tile-cache box obstacles added, removed and flushed into the polygons
//   counts      tiles and polygons, for tests and tools

#include "platform/navigation/detail/TiledNavMesh.h"

#include "platform/navigation/detail/ColumnLayer.h"
#include "platform/navigation/detail/GridColumns.h"
#include "platform/navigation/detail/TileGrid.h"

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace nav {

namespace {

// Polygons of walkable ground pass the query filter through this flag (a filter refuses flag 0).
constexpr unsigned short WalkFlag = 1;
// Tile and polygon ids share 22 bits of a polygon reference; the salt needs the other ten.
constexpr int IdBits = 22;
constexpr int MaxLayersPerTile = 4;
constexpr int QueryNodes = 4096;
// The tile cache queues 64 obstacle requests and 64 tile rebuilds; each obstacle touches at most 8
// tiles, so a flush every 8 requests never overflows the rebuild list.
constexpr int RequestsPerFlush = 8;

// Layers are small (a tile's voxels, one byte per field) and live in memory, so they are kept as they
// are: the copy is faster than any compression and the memory is a few megabytes at most.
struct PlainCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) {
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        }
        std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) {
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        }
        std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

struct WalkFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            polyFlags[i] = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? WalkFlag : 0;
        }
    }
};

void FreeNavMesh(dtNavMesh* mesh) {
    dtFreeNavMesh(mesh);
}
void FreeTileCache(dtTileCache* cache) {
    dtFreeTileCache(cache);
}
void FreeQuery(dtNavMeshQuery* query) {
    dtFreeNavMeshQuery(query);
}

// Recast's own objects, freed however a tile's build ends.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* hf) const { rcFreeHeightField(hf); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* chf) const { rcFreeCompactHeightfield(chf); }
};
struct LayerSetDeleter {
    void operator()(rcHeightfieldLayerSet* set) const { rcFreeHeightfieldLayerSet(set); }
};

using columns::ColumnRange;
using columns::ForEachColumnOf;
static_assert(columns::SpanMaxHeight == RC_SPAN_MAX_HEIGHT && columns::NullArea == RC_NULL_AREA &&
              columns::WalkableArea == RC_WALKABLE_AREA);

// Each worker thread keeps its buffers from tile to tile.
struct ColumnScratch {
    columns::ColumnScratch columns;
    columns::ColumnLayer layer;
};

ColumnScratch& ThreadScratch() {
    thread_local ColumnScratch scratch;
    return scratch;
}

// The cache's header of layer `index` of tile (tx, ty), from a layer the voxel steps or the column
// writer made (both keep their bounds and extents under the same names).
template <class Source>
dtTileCacheLayerHeader LayerHeader(int tx, int ty, int index, int width, int height, const Source& layer) {
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = tx;
    header.ty = ty;
    header.tlayer = index;
    std::copy(layer.bmin, layer.bmin + 3, header.bmin);
    std::copy(layer.bmax, layer.bmax + 3, header.bmax);
    header.width = static_cast<unsigned char>(width);
    header.height = static_cast<unsigned char>(height);
    header.minx = static_cast<unsigned char>(layer.minx);
    header.maxx = static_cast<unsigned char>(layer.maxx);
    header.miny = static_cast<unsigned char>(layer.miny);
    header.maxy = static_cast<unsigned char>(layer.maxy);
    header.hmin = static_cast<unsigned short>(layer.hmin);
    header.hmax = static_cast<unsigned short>(layer.hmax);
    return header;
}

// The cores this process may run on: a phone's few, or what `taskset` left it, rather than every
// core of the machine. More threads than cores only take turns and slow the thread that waits.
int UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return CPU_COUNT(&cores);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Threads that help full builds. They are started by the first build that wants them and wait for
// the next one, so no round start pays for starting threads and each keeps its scratch memory warm.
// One build uses them at a time: a build that finds them busy (another mesh building on another
// thread) works alone.
class BuildHelpers {
public:
    // The helpers of this process. A child forked after a build (the simulator's workers) has none of
    // its parent's threads, so it starts helpers of its own and leaves the copied ones untouched.
    static BuildHelpers& Shared() {
        static std::mutex guard;
        static BuildHelpers* helpers = nullptr;
        static pid_t owner = 0;
        const std::lock_guard<std::mutex> hold(guard);
        if (helpers == nullptr || owner != ::getpid()) {
            helpers = new BuildHelpers; // kept to the end of the process, whose exit ends its threads
            owner = ::getpid();
        }
        return *helpers;
    }
    BuildHelpers() = default;
    BuildHelpers(const BuildHelpers&) = delete;
    BuildHelpers& operator=(const BuildHelpers&) = delete;
    // Runs `job` on `count` helpers and returns at once; false (nothing started) while another build
    // holds them. Every start is followed by a Join on the same thread.
    bool TryStart(int count, const std::function<void()>& work) {
        if (!busy.try_lock()) {
            return false;
        }
        {
            const std::lock_guard<std::mutex> hold(lock);
            while (static_cast<int>(threads.size()) < count) {
                threads.emplace_back([this, id = static_cast<int>(threads.size())] { Serve(id); });
            }
            job = &work;
            wanted = count;
            running = count;
            ++generation;
        }
        wake.notify_all();
        return true;
    }

    // Waits until every helper of the last start has returned from its job.
    void Join() {
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [this] { return running == 0; });
            job = nullptr;
        }
        busy.unlock();
    }

private:
    void Serve(int id) {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return generation != seen && id < wanted; });
            seen = generation;
            const std::function<void()>* work = job;
            hold.unlock();
            (*work)();
            hold.lock();
            if (--running == 0) {
                finished.notify_all();
            }
        }
    }

    std::mutex busy; // held from a start to its join
    std::mutex lock; // guards everything below
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    const std::function<void()>* job = nullptr;
    std::uint64_t generation = 0;
    int wanted = 0;
    int running = 0;
};

} // namespace

TiledNavMesh::TiledNavMesh()
    : allocator(std::make_unique<dtTileCacheAlloc>()), compressor(std::make_unique<PlainCompressor>()),
      meshProcess(std::make_unique<WalkFlags>()), navMesh(nullptr, FreeNavMesh),
      tileCache(nullptr, FreeTileCache), query(nullptr, FreeQuery) {
    filter.setIncludeFlags(WalkFlag);
    filter.setExcludeFlags(0);
}

TiledNavMesh::~TiledNavMesh() {
    Clear();
}

void TiledNavMesh::Clear() {
    query.reset();
    tileCache.reset();
    navMesh.reset();
    obstacles.clear();
    pendingRequests = 0;
    grid.tilesX = grid.tilesY = 0;
    ++revision;
}

core::Status TiledNavMesh::Build(const std::vector<GridBox>& boxes, const NavMeshSettings& wanted) {
    Clear();
    if (core::Status planned = PlanTileGrid(boxes, wanted, MaxLayersPerTile, grid); !planned) {
        return planned;
    }
    settings = wanted;
    const float cs = settings.cellSize;
    if (!grid.anyGround) {
        return core::Success(); // nothing to stand on: no mesh, and agents stand still
    }
    const int tilesX = grid.tilesX;
    const int tilesY = grid.tilesY;
    const float* origin = grid.origin;
    const float tileWorld = grid.tileWorld;
    const int layersPerTile = grid.layersPerTile;
    const int tileBits = grid.tileBits;
    const int polyBits = IdBits - tileBits;

    navMesh.reset(dtAllocNavMesh());
    tileCache.reset(dtAllocTileCache());
    query.reset(dtAllocNavMeshQuery());
    if (!navMesh || !tileCache || !query) {
        Clear();
        return core::Fail("out of memory for the navigation mesh");
    }
    dtNavMeshParams meshParams{};
    std::copy(origin, origin + 3, meshParams.orig);
    meshParams.tileWidth = tileWorld;
    meshParams.tileHeight = tileWorld;
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << polyBits;
    if (dtStatusFailed(navMesh->init(&meshParams))) {
        Clear();
        return core::Fail("the navigation mesh could not be set up");
    }
    dtTileCacheParams cacheParams{};
    std::copy(origin, origin + 3, cacheParams.orig);
    cacheParams.cs = cs;
    cacheParams.ch = settings.cellHeight;
    cacheParams.width = settings.tileSizeVoxels;
    cacheParams.height = settings.tileSizeVoxels;
    cacheParams.walkableHeight = settings.agentHeight;
    cacheParams.walkableRadius = settings.agentRadius;
    cacheParams.walkableClimb = settings.agentClimb;
    cacheParams.maxSimplificationError = settings.edgeError;
    cacheParams.maxTiles = tilesX * tilesY * layersPerTile;
    cacheParams.maxObstacles = settings.maxObstacles;
    if (dtStatusFailed(tileCache->init(&cacheParams, allocator.get(), compressor.get(), meshProcess.get())) ||
        dtStatusFailed(query->init(navMesh.get(), QueryNodes))) {
        Clear();
        return core::Fail("the navigation tile cache could not be set up");
    }

    // Each box goes to every tile whose voxels (with the border) it reaches; within a tile, lower tops go
    // in first, so that a box standing on another keeps its own top (see RasterizeTile).
    std::vector<std::vector<const GridBox*>> perTile(static_cast<std::size_t>(tilesX * tilesY));
    std::vector<TileCoord> under;
    for (const GridBox& box : boxes) {
        grid.TilesUnder(box, static_cast<float>(grid.borderVoxels) * cs, under);
        for (const TileCoord& tile : under) {
            perTile[static_cast<std::size_t>(tile.y * tilesX + tile.x)].push_back(&box);
        }
    }
    // Tiles are voxelised and cut into polygons independently, so they are shared out between threads.
    // The cache and the polygon mesh take them on this thread, in tile order, as soon as each is
    // ready: adding overlaps the helpers' work instead of waiting for the last tile.
    const int tileTotal = tilesX * tilesY;
    std::vector<std::vector<Layer>> layers(static_cast<std::size_t>(tileTotal));
    std::vector<std::vector<TilePolygons>> polygons(static_cast<std::size_t>(tileTotal));
    std::vector<std::atomic<bool>> ready(static_cast<std::size_t>(tileTotal));
    std::atomic<int> nextTile{0};
    const auto buildTile = [&](int index) {
        const auto slot = static_cast<std::size_t>(index);
        if (!perTile[slot].empty()) {
            RasterizeTile(index % tilesX, index / tilesX, perTile[slot], layers[slot]);
        }
        for (const Layer& layer : layers[slot]) {
            polygons[slot].push_back(BuildPolygons(layer));
        }
        ready[slot].store(true, std::memory_order_release);
        ready[slot].notify_one();
    };
    const std::function<void()> work = [&] {
        for (int index = nextTile++; index < tileTotal; index = nextTile++) {
            buildTile(index);
        }
    };
    int threads = settings.buildThreads;
    if (threads <= 0) {
        threads = std::min(8, UsableCores());
    }
    threads = std::clamp(threads, 1, std::max(1, tileTotal / 8));
    BuildHelpers& helpers = BuildHelpers::Shared();
    const bool helped = threads > 1 && helpers.TryStart(threads - 1, work);

    int added = 0; // tiles before this one are in the cache and the mesh
    core::Status outcome = core::Success();
    const auto addReady = [&](bool waitForIt) {
        while (added < tileTotal && outcome) {
            const auto slot = static_cast<std::size_t>(added);
            if (!ready[slot].load(std::memory_order_acquire)) {
                if (!waitForIt) {
                    return;
                }
                ready[slot].wait(false, std::memory_order_acquire);
            }
            if (core::Status stored = AddTileLayers(layers[slot]); !stored) {
                outcome = stored;
                nextTile = tileTotal; // the helpers take no further tile
                return;
            }
            for (TilePolygons& tile : polygons[slot]) {
                if (tile.data != nullptr &&
                    dtStatusFailed(navMesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                    dtFree(tile.data);
                }
                tile.data = nullptr;
            }
            ++added;
        }
    };
    // This thread builds tiles too, taking in finished ones between its own.
    for (int index = nextTile++; index < tileTotal; index = nextTile++) {
        buildTile(index);
        addReady(false);
    }
    addReady(true);
    if (helped) {
        helpers.Join();
    }
    if (!outcome) {
        // What the cache and the mesh never took (the failed tile's layers are freed already).
        for (int rest = added; rest < tileTotal; ++rest) {
            for (Layer& layer : layers[static_cast<std::size_t>(rest)]) {
                dtFree(layer.data);
            }
            for (TilePolygons& tile : polygons[static_cast<std::size_t>(rest)]) {
                dtFree(tile.data);
            }
        }
        Clear();
        return outcome;
    }
    ++revision;
    return core::Success();
}

bool TiledNavMesh::Covers(const GridBox& box) const {
    return !Empty() && grid.Covers(box);
}

void TiledNavMesh::RasterizeTile(int tx, int ty, const std::vector<const GridBox*>& tileBoxes,
                                 std::vector<Layer>& out) {
    out.clear();
    const float cs = settings.cellSize;
    const float ch = settings.cellHeight;
    const int size = settings.tileSizeVoxels + 2 * grid.borderVoxels;
    const columns::TileColumns tile = grid.Columns(tx, ty, settings);
    const float* bmin = tile.bmin;
    const float* bmax = tile.bmax;
    const int heightVoxels = grid.heightVoxels;
    const int climbVoxels = grid.climbVoxels;

    // The scene is made of solid boxes, so each one fills its columns from bottom to top directly:
    // nothing hollow is left inside, where a surface-only voxeliser would find pockets of floor. Spans
    // that touch merge; the merged span keeps the top of whichever box reaches higher (ties within a
    // step keep any walkable top), which is why lower tops are added first.
    std::vector<const GridBox*> ordered(tileBoxes);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const GridBox* a, const GridBox* b) { return a->maxY < b->maxY; });
    if (!settings.voxelEveryTile && WriteColumnLayer(tile, ordered, out)) {
        return;
    }

    rcContext context(false);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, size, size, bmin, bmax, cs, ch)) {
        return;
    }
    for (const GridBox* box : ordered) {
        ForEachColumnOf(*box, bmin, size, cs, ch, [&](int x, int z, const ColumnRange& range) {
            rcAddSpan(&context, *solid, x, z, range.bottom, range.top, range.area, climbVoxels);
            return true;
        });
    }
    // Cliffs need no ledge filter: ground across a drop higher than a step is not connected, so the
    // erosion below already keeps paths an agent radius back from every edge.
    rcFilterWalkableLowHeightSpans(&context, heightVoxels, *solid);
    std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&context, heightVoxels, climbVoxels, *solid, *compact)) {
        return;
    }
    solid.reset();
    if (!rcErodeWalkableArea(&context, grid.radiusVoxels, *compact)) {
        return;
    }
    std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> layerSet(rcAllocHeightfieldLayerSet());
    if (!layerSet ||
        !rcBuildHeightfieldLayers(&context, *compact, grid.borderVoxels, heightVoxels, *layerSet)) {
        return;
    }
    for (int i = 0; i < layerSet->nlayers && i < 255; ++i) {
        const rcHeightfieldLayer& layer = layerSet->layers[i];
        dtTileCacheLayerHeader header = LayerHeader(tx, ty, i, layer.width, layer.height, layer);
        Layer built;
        if (dtStatusSucceed(dtBuildTileCacheLayer(compressor.get(), &header, layer.heights, layer.areas,
                                                  layer.cons, &built.data, &built.size))) {
            out.push_back(built);
        }
    }
}

bool TiledNavMesh::WriteColumnLayer(const columns::TileColumns& tile,
                                    const std::vector<const GridBox*>& ordered,
                                    std::vector<Layer>& out) const {
    // Ground that needs layers stacked over each other is left to the general path.
    ColumnScratch& scratch = ThreadScratch();
    columns::ColumnLayer& layer = scratch.layer;
    const columns::LayerOutcome written =
        columns::WriteColumnLayer(tile, ordered, columns::Overflow::Refuse, scratch.columns, layer);
    out.clear();
    if (written.write == columns::LayerWrite::Refused) {
        return false;
    }
    if (written.write == columns::LayerWrite::Empty) {
        return true; // nothing to walk on in this tile
    }
    dtTileCacheLayerHeader header = LayerHeader(tile.tx, tile.ty, 0, tile.tileSize, tile.tileSize, layer);
    Layer built;
    if (dtStatusSucceed(dtBuildTileCacheLayer(compressor.get(), &header, layer.heights.data(),
                                              layer.areas.data(), layer.cons.data(), &built.data,
                                              &built.size))) {
        out.push_back(built);
    }
    return true;
}

TiledNavMesh::TilePolygons TiledNavMesh::BuildPolygons(const Layer& layer) const {
    // What the tile cache does for a tile with no obstacles on it, with this thread's own memory.
    dtTileCacheAlloc alloc;
    dtTileCacheLayer* decoded = nullptr;
    dtTileCacheContourSet* contours = nullptr;
    dtTileCachePolyMesh* polygons = nullptr;
    TilePolygons result;
    const int climb = static_cast<int>(settings.agentClimb / settings.cellHeight);
    const auto finish = [&] {
        dtFreeTileCacheLayer(&alloc, decoded);
        dtFreeTileCacheContourSet(&alloc, contours);
        dtFreeTileCachePolyMesh(&alloc, polygons);
        return result;
    };
    if (dtStatusFailed(
            dtDecompressTileCacheLayer(&alloc, compressor.get(), layer.data, layer.size, &decoded)) ||
        dtStatusFailed(dtBuildTileCacheRegions(&alloc, *decoded, climb))) {
        return finish();
    }
    contours = dtAllocTileCacheContourSet(&alloc);
    polygons = dtAllocTileCachePolyMesh(&alloc);
    if (contours == nullptr || polygons == nullptr ||
        dtStatusFailed(dtBuildTileCacheContours(&alloc, *decoded, climb, settings.edgeError, *contours)) ||
        dtStatusFailed(dtBuildTileCachePolyMesh(&alloc, *contours, *polygons)) || polygons->npolys == 0) {
        return finish();
    }
    const auto* header = reinterpret_cast<const dtTileCacheLayerHeader*>(layer.data);
    dtNavMeshCreateParams params{};
    params.verts = polygons->verts;
    params.vertCount = polygons->nverts;
    params.polys = polygons->polys;
    params.polyAreas = polygons->areas;
    params.polyFlags = polygons->flags;
    params.polyCount = polygons->npolys;
    params.nvp = DT_VERTS_PER_POLYGON;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    params.tileX = header->tx;
    params.tileY = header->ty;
    params.tileLayer = header->tlayer;
    params.cs = settings.cellSize;
    params.ch = settings.cellHeight;
    params.buildBvTree = false;
    std::copy(header->bmin, header->bmin + 3, params.bmin);
    std::copy(header->bmax, header->bmax + 3, params.bmax);
    meshProcess->process(&params, polygons->areas, polygons->flags);
    if (!dtCreateNavMeshData(&params, &result.data, &result.size)) {
        result = {};
    }
    return finish();
}

core::Status TiledNavMesh::AddTileLayers(std::vector<Layer>& layers) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        dtCompressedTileRef ref = 0;
        if (dtStatusFailed(
                tileCache->addTile(layers[i].data, layers[i].size, DT_COMPRESSEDTILE_FREE_DATA, &ref))) {
            for (std::size_t j = i; j < layers.size(); ++j) {
                dtFree(layers[j].data);
            }
            layers.clear();
            return core::Fail(
                "the navigation tile cache is full (more height layers than expected in one tile)");
        }
    }
    layers.clear();
    return core::Success();
}

core::Status TiledNavMesh::RebuildTilesUnder(const std::vector<GridBox>& changed,
                                             const std::vector<GridBox>& boxes) {
    if (Empty() || changed.empty()) {
        return core::Success();
    }
    // A changed box reaches the polygons of every tile whose border overlaps it.
    const float margin = static_cast<float>(grid.borderVoxels) * settings.cellSize;
    std::vector<TileCoord> dirty;
    std::vector<TileCoord> under;
    for (const GridBox& box : changed) {
        grid.TilesUnder(box, margin, under);
        for (const TileCoord& tile : under) {
            if (std::find(dirty.begin(), dirty.end(), tile) == dirty.end()) {
                dirty.push_back(tile);
            }
        }
    }
    // Obstacles over these tiles must be placed again: the cache applies an obstacle only to the layers
    // it found when it was added, and the layers are about to be replaced.
    if (core::Status flushed = Flush(); !flushed) {
        return flushed;
    }
    std::vector<int> replaced;
    for (auto& [handle, obstacle] : obstacles) {
        std::vector<TileCoord> touched;
        grid.TilesUnder(obstacle.box, settings.agentRadius, touched);
        const bool overlaps = std::any_of(touched.begin(), touched.end(), [&](const TileCoord& tile) {
            return std::find(dirty.begin(), dirty.end(), tile) != dirty.end();
        });
        if (overlaps && obstacle.ref != 0) {
            tileCache->removeObstacle(obstacle.ref);
            obstacle.ref = 0;
            replaced.push_back(handle);
        }
    }
    if (core::Status flushed = Flush(); !flushed) {
        return flushed;
    }

    std::vector<const GridBox*> tileBoxes;
    std::vector<Layer> layers;
    for (const TileCoord& tile : dirty) {
        const float x0 = grid.origin[0] + static_cast<float>(tile.x) * grid.tileWorld - margin;
        const float z0 = grid.origin[2] + static_cast<float>(tile.y) * grid.tileWorld - margin;
        const float x1 = x0 + grid.tileWorld + 2.0f * margin;
        const float z1 = z0 + grid.tileWorld + 2.0f * margin;
        tileBoxes.clear();
        for (const GridBox& box : boxes) {
            if (box.maxX >= x0 && box.minX <= x1 && box.maxZ >= z0 && box.minZ <= z1) {
                tileBoxes.push_back(&box);
            }
        }
        dtCompressedTileRef old[MaxLayersPerTile * 4];
        const int oldCount = tileCache->getTilesAt(tile.x, tile.y, old, MaxLayersPerTile * 4);
        for (int i = 0; i < oldCount; ++i) {
            tileCache->removeTile(old[i], nullptr, nullptr);
        }
        const dtMeshTile* meshTiles[MaxLayersPerTile * 4];
        const int meshCount = navMesh->getTilesAt(tile.x, tile.y, meshTiles, MaxLayersPerTile * 4);
        for (int i = 0; i < meshCount; ++i) {
            navMesh->removeTile(navMesh->getTileRef(meshTiles[i]), nullptr, nullptr);
        }
        RasterizeTile(tile.x, tile.y, tileBoxes, layers);
        if (core::Status added = AddTileLayers(layers); !added) {
            ++revision; // tiles are gone already: whoever holds their polygons must look again
            return added;
        }
        tileCache->buildNavMeshTilesAt(tile.x, tile.y, navMesh.get());
    }
    for (int handle : replaced) {
        PlaceObstacle(obstacles[handle]);
    }
    ++revision;
    return Flush();
}

void TiledNavMesh::ObstacleBounds(const GridBox& box, float* bmin, float* bmax) const {
    const float grow = settings.agentRadius;
    bmin[0] = box.minX - grow;
    bmin[1] = box.minY - settings.agentClimb;
    bmin[2] = box.minZ - grow;
    bmax[0] = box.maxX + grow;
    bmax[1] = box.maxY;
    bmax[2] = box.maxZ + grow;
}

bool TiledNavMesh::PlaceObstacle(Obstacle& obstacle) {
    // Draining the request queue: the request made below keeps the next flush due, and that one
    // reports a cache that has not settled.
    if (pendingRequests >= RequestsPerFlush) {
        static_cast<void>(Flush());
    }
    const GridBox& box = obstacle.box;
    float bmin[3];
    float bmax[3];
    ObstacleBounds(box, bmin, bmax);
    // The cache cuts obstacles out of finished layers and does not erode around them again, so the box
    // grows by the agent radius here; downwards it reaches a step below its base, to the ground it
    // stands on.
    const float grow = settings.agentRadius;
    const float center[3] = {box.centerX, (bmin[1] + bmax[1]) * 0.5f, box.centerZ};
    const float half[3] = {box.halfRight + grow, (bmax[1] - bmin[1]) * 0.5f, box.halfForward + grow};
    dtObstacleRef ref = 0;
    dtStatus status = tileCache->addBoxObstacle(center, half, box.YawRadians(), &ref);
    if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
        static_cast<void>(Flush());
        status = tileCache->addBoxObstacle(center, half, box.YawRadians(), &ref);
    }
    if (dtStatusFailed(status)) {
        return false;
    }
    obstacle.ref = ref;
    ++pendingRequests;
    return true;
}

int TiledNavMesh::AddObstacle(const GridBox& box) {
    if (Empty()) {
        return -1;
    }
    float bmin[3];
    float bmax[3];
    ObstacleBounds(box, bmin, bmax);
    dtCompressedTileRef touched[64];
    int count = 0;
    tileCache->queryTiles(bmin, bmax, touched, &count, 64);
    if (count > DT_MAX_TOUCHED_TILES) {
        return -1;
    }
    Obstacle obstacle{box, 0};
    if (!PlaceObstacle(obstacle)) {
        return -1;
    }
    const int handle = nextObstacle++;
    obstacles.emplace(handle, obstacle);
    return handle;
}

void TiledNavMesh::RemoveObstacle(int handle) {
    auto found = obstacles.find(handle);
    if (found == obstacles.end()) {
        return;
    }
    if (found->second.ref != 0 && !Empty()) {
        // Draining the queue, as when placing one.
        if (pendingRequests >= RequestsPerFlush) {
            static_cast<void>(Flush());
        }
        dtStatus status = tileCache->removeObstacle(found->second.ref);
        if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
            static_cast<void>(Flush());
            tileCache->removeObstacle(found->second.ref);
        }
        ++pendingRequests;
    }
    obstacles.erase(found);
}

core::Status TiledNavMesh::Flush() {
    if (Empty() || pendingRequests == 0) {
        return core::Success();
    }
    pendingRequests = 0;
    bool upToDate = false;
    for (int guard = 0; guard < 100000 && !upToDate; ++guard) {
        // A tile that cannot be rebuilt keeps its previous polygons; the rest carry on.
        tileCache->update(0.0f, navMesh.get(), &upToDate);
    }
    ++revision;
    return upToDate ? core::Success() : core::Fail("the navigation tile cache did not settle");
}

int TiledNavMesh::TileCount() const {
    if (Empty()) {
        return 0;
    }
    const dtNavMesh* mesh = navMesh.get();
    int count = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile->header != nullptr && tile->header->polyCount > 0) {
            ++count;
        }
    }
    return count;
}

int TiledNavMesh::PolygonCount() const {
    if (Empty()) {
        return 0;
    }
    const dtNavMesh* mesh = navMesh.get();
    int count = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile->header != nullptr) {
            count += tile->header->polyCount;
        }
    }
    return count;
}

double TiledNavMesh::WalkableArea() const {
    if (Empty()) {
        return 0.0;
    }
    const dtNavMesh* mesh = navMesh.get();
    double area = 0.0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile->header == nullptr) {
            continue;
        }
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND) {
                continue;
            }
            // The shoelace formula over the polygon's corners in x and z.
            double twice = 0.0;
            for (int v = 0; v < poly.vertCount; ++v) {
                const float* a = &tile->verts[poly.verts[v] * 3];
                const float* b = &tile->verts[poly.verts[(v + 1) % poly.vertCount] * 3];
                twice += static_cast<double>(a[0]) * b[2] - static_cast<double>(b[0]) * a[2];
            }
            area += std::abs(twice) * 0.5;
        }
    }
    return area;
}

} // namespace nav
