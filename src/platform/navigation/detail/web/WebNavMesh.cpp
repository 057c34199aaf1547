// The browser build's tiled navigation mesh. In this order:
//   the script layer   the calls into navigation.js, each taking whole arrays
//   columns            a tile's one walkable layer, written from its boxes' columns
//   Build              the tile grid, every tile's layer, one call to make the mesh
//   updates            tiles under changed boxes, obstacles queued and flushed in one call
//   queries            the nearest point, a path's turning points, counts

#include "platform/navigation/detail/web/WebNavMesh.h"

#include "platform/navigation/detail/TileGrid.h"
#include "platform/scene/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

extern "C" {
// navigation.js: see there for the layout of each array.
int wildacre_nav_build(const float* config, int layerCount, const int* meta, const float* bounds,
                       const unsigned char* cells);
// dirty holds dirtyCount pairs of tile x and y. A dirty tile may have no layer in the arrays, when
// nothing in it is walkable any more.
int wildacre_nav_replace(int layerCount, const int* meta, const float* bounds, const unsigned char* cells,
                         int dirtyCount, const int* dirty);
// changes holds count records of nine floats each, laid out as QueueObstacle writes them. Flush
// takes any answer but 0 as a failure.
int wildacre_nav_obstacles(int count, const float* changes);
void wildacre_nav_clear();
// query is a point followed by its search extents, six floats. An answer of 0 means nothing was
// found, and found is then not read.
int wildacre_nav_nearest(const float* query, float* found);
// out needs room for 3 + maxCorners * 3 floats: the result code, the truncated flag and the corner
// count, then x, y, z of each corner.
int wildacre_nav_path(const float* query, int maxCorners, float* out);
// which selects the figure: 0 for tiles, 1 for polygons, 2 for the walkable area, which is why the
// answer is a double.
double wildacre_nav_counts(int which);
}

namespace nav {

namespace {

constexpr int MaxLayersPerTile = 4;
constexpr int MaxCorners = 1024;
// How far from the asked points the short StraightPath may look for the mesh: the end gets twice
// the sideways reach of the start, and both get 5 in height.
constexpr float QueryStartExtents[3] = {1.0f, 5.0f, 1.0f};
constexpr float QueryEndExtents[3] = {2.0f, 5.0f, 2.0f};
constexpr int MaxTouchedTiles = 8; // tiles one carved obstacle may reach
// Once this many rectangles are held, NoteChange drops the oldest and raises forgotten, so the
// list stays bounded at the price of some needless replanning.
constexpr std::size_t KeptChanges = 256;

// The layers in the arrays navigation.js reads: LayerMeta ints, six floats of bounds and the three
// cell arrays of each, one after another.
struct PackedLayers {
    std::vector<int> meta;
    std::vector<float> bounds;
    std::vector<unsigned char> cells;

    explicit PackedLayers(const std::vector<TiledNavMesh::Layer>& layers, int width) {
        for (const TiledNavMesh::Layer& layer : layers) {
            // Ten ints a layer, in the order the script reads them. The width goes in twice
            // because a tile has as many cells along one side as along the other.
            meta.insert(meta.end(), {layer.tx, layer.ty, layer.minx, layer.maxx, layer.miny, layer.maxy,
                                     layer.hmin, layer.hmax, width, width});
            bounds.insert(bounds.end(), layer.bmin, layer.bmin + 3);
            bounds.insert(bounds.end(), layer.bmax, layer.bmax + 3);
            // The three arrays of one layer stay together, heights, then areas, then cons, before
            // the next layer's begin. Changing this order means changing navigation.js too.
            cells.insert(cells.end(), layer.heights.begin(), layer.heights.end());
            cells.insert(cells.end(), layer.areas.begin(), layer.areas.end());
            cells.insert(cells.end(), layer.cons.begin(), layer.cons.end());
        }
    }
};

core::Status LibraryStatus(int code, const char* what) {
    if (code == 0) {
        return core::Success();
    }
    return core::Fail(std::string(what) + " (the navigation library answered " + std::to_string(code) + ")");
}

} // namespace

TiledNavMesh::~TiledNavMesh() {
    Clear();
}

// Can be called at any time, also when nothing was built. Afterwards forgotten equals the new
// revision: from revision 7 both become 8, so ChangedAlong answers true for a path planned at 7.
// nextObstacle keeps counting, so a handle from before the clear does not match a later obstacle.
void TiledNavMesh::Clear() {
    if (built) {
        wildacre_nav_clear();
    }
    built = false;
    changes.clear();
    forgotten = revision + 1;
    obstacles.clear();
    pending.clear();
    tileHasLayer.clear();
    grid.tilesX = grid.tilesY = 0;
    ++revision;
}

// Returns false when the tile ends up without a layer. Both callers pass the boxes sorted by
// rising top, and a new caller has to do the same. The warning about stacked floors is logged for
// the first such tile only, and Clear does not reset that.
bool TiledNavMesh::WriteLayer(int tx, int ty, const std::vector<const GridBox*>& ordered, Layer& out) const {
    const columns::TileColumns tile = grid.Columns(tx, ty, settings);
    // The library's tile cache is reached only with finished layers, so a tile gets one: a column with
    // floors stacked over each other keeps its lowest, the ground (the game's maps have none; a map of
    // the benchmarks has walkable tree tops over the ground beside them, which the native build makes a
    // layer of their own). Each tile's buffers are the last tile's, cleared.
    thread_local columns::ColumnScratch scratch;
    const columns::LayerOutcome written =
        columns::WriteColumnLayer(tile, ordered, columns::Overflow::Trim, scratch, out);
    if (written.trimmed && !warnedStacked) {
        warnedStacked = true;
        Log::Warning("navigation: tile " + std::to_string(tx) + "," + std::to_string(ty) +
                     " has floors stacked over each other; the browser build walks only the lowest");
    }
    return written.write == columns::LayerWrite::Written;
}

// Sorts the boxes into tiles, writes each tile's layer here and hands all of them over in one
// call. Without any ground it succeeds but leaves built false, so success alone does not mean
// there is a mesh.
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
    const int layersPerTile = grid.layersPerTile;
    const int tileBits = grid.tileBits;
    // Tiles and polygons share 22 bits, so each further bit for tiles halves the polygons:
    // tileBits of 8 gives 256 tiles and 1 << 14 = 16384 polygons.
    maxTiles = 1 << tileBits;
    maxPolys = 1 << (22 - tileBits);
    cacheTiles = tilesX * tilesY * layersPerTile;

    std::vector<std::vector<const GridBox*>> perTile(static_cast<std::size_t>(tilesX * tilesY));
    std::vector<TileCoord> under;
    for (const GridBox& box : boxes) {
        // The border is passed as a margin, so a box just outside a tile is listed there too and
        // the tile's border columns see it.
        grid.TilesUnder(box, static_cast<float>(grid.borderVoxels) * cs, under);
        for (const TileCoord& tile : under) {
            // Row by row: with tilesX of 5, tile (3, 2) is entry 13, and the loop below gets it
            // back as 13 % 5 = 3 and 13 / 5 = 2. The pointers lead into boxes and are used only
            // during this call.
            perTile[static_cast<std::size_t>(tile.y * tilesX + tile.x)].push_back(&box);
        }
    }
    std::vector<Layer> layers;
    tileHasLayer.assign(perTile.size(), 0);
    Layer layer;
    for (std::size_t index = 0; index < perTile.size(); ++index) {
        auto& list = perTile[index];
        // Stable, so boxes with equal tops keep their order in the input and the same input gives
        // the same layer. RebuildTilesUnder sorts the same way.
        std::stable_sort(list.begin(), list.end(),
                         [](const GridBox* a, const GridBox* b) { return a->maxY < b->maxY; });
        if (!list.empty() &&
            WriteLayer(static_cast<int>(index) % tilesX, static_cast<int>(index) / tilesX, list, layer)) {
            // The moved-from layer is written again for the next tile, so WriteLayer must not rely
            // on what it finds in it.
            layers.push_back(std::move(layer));
            tileHasLayer[index] = 1;
        }
    }
    core::Status sent = SendLayers(layers, {}, true);
    // Puts the grid back to what Clear left, so no tile count remains for a mesh that does not
    // exist.
    if (!sent) {
        grid.tilesX = grid.tilesY = 0;
        tileHasLayer.clear();
        return sent;
    }
    built = true;
    ++revision;
    // Every path planned before this build counts as changed, with no need to note a rectangle for
    // each tile.
    forgotten = revision;
    return core::Success();
}

// With fresh set, the whole mesh is made from the config and dirty is ignored; otherwise only the
// dirty tiles are replaced. The config's order is fixed by the script. Its counts travel as
// floats, which hold whole numbers exactly up to 16,777,216, and maxPolys is at most 1 << 22 =
// 4,194,304.
core::Status TiledNavMesh::SendLayers(const std::vector<Layer>& layers, const std::vector<TileCoord>& dirty,
                                      bool fresh) {
    const PackedLayers packed(layers, settings.tileSizeVoxels);
    if (fresh) {
        const float config[] = {grid.origin[0],
                                grid.origin[1],
                                grid.origin[2],
                                settings.cellSize,
                                settings.cellHeight,
                                grid.tileWorld,
                                settings.agentHeight,
                                settings.agentRadius,
                                settings.agentClimb,
                                settings.edgeError,
                                static_cast<float>(maxTiles),
                                static_cast<float>(maxPolys),
                                static_cast<float>(cacheTiles),
                                static_cast<float>(settings.maxObstacles),
                                static_cast<float>(settings.tileSizeVoxels)};
        return LibraryStatus(wildacre_nav_build(config, static_cast<int>(layers.size()), packed.meta.data(),
                                                packed.bounds.data(), packed.cells.data()),
                             "the navigation mesh could not be built");
    }
    // Flattened to pairs: tiles (3, 2) and (4, 2) become 3, 2, 4, 2. The count passed along is
    // that of tiles, not of ints.
    std::vector<int> coords;
    for (const TileCoord& tile : dirty) {
        coords.push_back(tile.x);
        coords.push_back(tile.y);
    }
    return LibraryStatus(wildacre_nav_replace(static_cast<int>(layers.size()), packed.meta.data(),
                                              packed.bounds.data(), packed.cells.data(),
                                              static_cast<int>(dirty.size()), coords.data()),
                         "the navigation tiles could not be rebuilt");
}

bool TiledNavMesh::Covers(const GridBox& box) const {
    return !Empty() && grid.Covers(box);
}

// changed only picks the tiles; their content comes from boxes alone. So boxes must be the full
// set as it now stands, and a removed box belongs in changed but not in boxes.
core::Status TiledNavMesh::RebuildTilesUnder(const std::vector<GridBox>& changed,
                                             const std::vector<GridBox>& boxes) {
    if (Empty() || changed.empty()) {
        return core::Success();
    }
    // Queued obstacle changes go out before the tiles are replaced. If that fails, no tile is
    // touched.
    if (core::Status flushed = Flush(); !flushed) {
        return flushed;
    }
    const float margin = static_cast<float>(grid.borderVoxels) * settings.cellSize;
    std::vector<TileCoord> dirty;
    std::vector<TileCoord> under;
    for (const GridBox& box : changed) {
        grid.TilesUnder(box, margin, under);
        for (const TileCoord& tile : under) {
            // A tile under two changed boxes is listed once, or its layer would be written and
            // sent twice.
            if (std::find(dirty.begin(), dirty.end(), tile) == dirty.end()) {
                dirty.push_back(tile);
            }
        }
    }
    std::vector<Layer> layers;
    std::vector<const GridBox*> tileBoxes;
    Layer layer;
    for (const TileCoord& tile : dirty) {
        // The tile's square widened by the margin on each side. With origin 0, tile.x 2, tileWorld
        // 16 and margin 1, x runs from 31 to 49. The test below includes boxes that only touch
        // this edge.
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
        std::stable_sort(tileBoxes.begin(), tileBoxes.end(),
                         [](const GridBox* a, const GridBox* b) { return a->maxY < b->maxY; });
        const bool walkable = WriteLayer(tile.x, tile.y, tileBoxes, layer);
        // Kept current because AddObstacle counts only tiles with a layer.
        tileHasLayer[static_cast<std::size_t>(tile.y * grid.tilesX + tile.x)] = walkable ? 1 : 0;
        if (walkable) {
            layers.push_back(std::move(layer));
        }
    }
    core::Status sent = SendLayers(layers, dirty, false);
    // Raised before the notes below, since NoteChange stamps them with the current revision; with
    // the old one, ChangedAlong would skip them for paths planned just before. This happens even
    // if sending failed, and the failure is returned at the end.
    ++revision;
    // A fresh cache takes every obstacle again, so the polygons under each are made anew too.
    for (const TileCoord& tile : dirty) {
        const float x0 = grid.origin[0] + static_cast<float>(tile.x) * grid.tileWorld;
        const float z0 = grid.origin[2] + static_cast<float>(tile.y) * grid.tileWorld;
        NoteChange(x0, x0 + grid.tileWorld, z0, z0 + grid.tileWorld);
    }
    for (const auto& [handle, obstacle] : obstacles) {
        NoteChange(obstacle.box.minX - margin, obstacle.box.maxX + margin, obstacle.box.minZ - margin,
                   obstacle.box.maxZ + margin);
    }
    return sent;
}

// Appends one record of nine floats: 1 to add or 2 to remove, the handle, the centre, the three
// half sizes and the yaw. The box is looked up by handle, so an unknown handle queues nothing.
void TiledNavMesh::QueueObstacle(int handle, bool add) {
    const auto found = obstacles.find(handle);
    if (found == obstacles.end()) {
        return;
    }
    // The cache cuts obstacles out of finished layers and does not erode around them again, so the box
    // grows by the agent radius here; downwards it reaches a step below its base, to the ground.
    const GridBox& box = found->second.box;
    const float grow = settings.agentRadius;
    // With minY 0, maxY 2 and a climb of 0.5, bottom is -0.5, the centre height 0.75 and the half
    // height 1.25, so the top stays at 2.
    const float bottom = box.minY - settings.agentClimb;
    pending.insert(pending.end(), {add ? 1.0f : 2.0f, static_cast<float>(handle), box.centerX,
                                   (bottom + box.maxY) * 0.5f, box.centerZ, box.halfRight + grow,
                                   (box.maxY - bottom) * 0.5f, box.halfForward + grow, box.YawRadians()});
}

// Returns a handle, or -1 if the obstacle is refused. The obstacle is only queued here; the mesh
// changes at the next Flush.
int TiledNavMesh::AddObstacle(const GridBox& box) {
    if (Empty()) {
        return -1;
    }
    // The cache refuses an obstacle over more tiles than it can touch at once: counted here from the
    // tiles that hold a layer.
    std::vector<TileCoord> touched;
    // Grown only to count tiles. The stored obstacle keeps the box as given, and QueueObstacle
    // does its own growing.
    GridBox grown = box;
    grown.minX -= settings.agentRadius;
    grown.maxX += settings.agentRadius;
    grown.minZ -= settings.agentRadius;
    grown.maxZ += settings.agentRadius;
    grid.TilesUnder(grown, 0.0f, touched);
    // An obstacle over ten tiles, three of them without a layer, counts as seven and is accepted;
    // exactly eight is still allowed.
    const auto layered = std::count_if(touched.begin(), touched.end(), [&](const TileCoord& tile) {
        return tileHasLayer[static_cast<std::size_t>(tile.y * grid.tilesX + tile.x)] != 0;
    });
    if (layered > MaxTouchedTiles || static_cast<int>(obstacles.size()) >= settings.maxObstacles) {
        return -1;
    }
    const int handle = nextObstacle++;
    obstacles.emplace(handle, Obstacle{box, true});
    QueueObstacle(handle, true);
    return handle;
}

void TiledNavMesh::RemoveObstacle(int handle) {
    if (obstacles.find(handle) == obstacles.end()) {
        return;
    }
    // Must come before the erase, because QueueObstacle finds the box through the handle.
    QueueObstacle(handle, false);
    obstacles.erase(handle);
}

core::Status TiledNavMesh::Flush() {
    if (Empty() || pending.empty()) {
        return core::Success();
    }
    // Nine is the record length QueueObstacle writes; the offsets below depend on it as well.
    const int count = static_cast<int>(pending.size() / 9);
    const int answer = wildacre_nav_obstacles(count, pending.data());
    ++revision;
    // The cache makes anew the polygons of every tile an obstacle change reaches.
    for (std::size_t i = 0; i < pending.size(); i += 9) {
        // The box may be turned, so its longer half side is stretched to cover its corners at any
        // yaw: a square's corner lies about 1.414 half sides out, under 1.5. Halves of 2 and 1
        // give a reach of 3, while the corner is about 2.24 away.
        const float reach = std::max(pending[i + 5], pending[i + 7]) * 1.5f;
        std::vector<TileCoord> touched;
        GridBox around;
        around.minX = pending[i + 2] - reach;
        around.maxX = pending[i + 2] + reach;
        around.minZ = pending[i + 4] - reach;
        around.maxZ = pending[i + 4] + reach;
        grid.TilesUnder(around, 0.0f, touched);
        for (const TileCoord& tile : touched) {
            const float x0 = grid.origin[0] + static_cast<float>(tile.x) * grid.tileWorld;
            const float z0 = grid.origin[2] + static_cast<float>(tile.y) * grid.tileWorld;
            NoteChange(x0, x0 + grid.tileWorld, z0, z0 + grid.tileWorld);
        }
    }
    // Emptied whatever the answer was, so a failed batch is not sent again.
    pending.clear();
    return answer == 0 ? core::Success() : core::Fail("the navigation tile cache did not settle");
}

// Callers raise revision first. When the list is full, dropping an entry of revision 12 lifts
// forgotten to at least 12: a path from 11 then counts as changed, while one from 12 did not need
// that entry.
void TiledNavMesh::NoteChange(float minX, float maxX, float minZ, float maxZ) {
    if (changes.size() == KeptChanges) {
        forgotten = std::max(forgotten, changes.front().revision);
        changes.erase(changes.begin());
    }
    changes.push_back({revision, minX, maxX, minZ, maxZ});
}

// Tells whether a way planned at revision since may have been affected by later changes. It errs
// towards true: when the notes no longer reach back that far, it answers true without looking at
// the way.
bool TiledNavMesh::ChangedAlong(std::uint64_t since, const Vec3& from,
                                const std::vector<Vec3>& corners) const {
    if (since >= revision) {
        return false;
    }
    if (since < forgotten) {
        return true;
    }
    // Each segment of the way, grown by the agent radius, against each change's rectangle.
    const float grow = settings.agentRadius + settings.cellSize;
    // Clips the segment against the grown rectangle, one axis at a time, as fractions of its
    // length; height plays no part. From x 0 to 10 against 3 to 7, enter is 0.3 and leave 0.7. If
    // the other axis leaves no overlap with that, the segment misses.
    const auto crosses = [&](const Vec3& a, const Vec3& b, const Change& change) {
        float enter = 0.0f;
        float leave = 1.0f;
        const float start[2] = {a.x, a.z};
        const float delta[2] = {b.x - a.x, b.z - a.z};
        const float lo[2] = {change.minX - grow, change.minZ - grow};
        const float hi[2] = {change.maxX + grow, change.maxZ + grow};
        for (int axis = 0; axis < 2; ++axis) {
            // Dividing by a delta near zero would be useless, so an axis without movement only
            // asks whether the start lies within the bounds. This also lets a single point be
            // tested as a segment.
            if (std::abs(delta[axis]) < 1e-9f) {
                if (start[axis] < lo[axis] || start[axis] > hi[axis]) {
                    return false;
                }
                continue;
            }
            float t0 = (lo[axis] - start[axis]) / delta[axis];
            float t1 = (hi[axis] - start[axis]) / delta[axis];
            // Moving towards smaller values meets the far side first: from 10 to 0 against 3 to 7
            // gives 0.7 and 0.3, which must be swapped.
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            if (enter > leave) {
                return false;
            }
        }
        return true;
    };
    for (const Change& change : changes) {
        if (change.revision <= since) {
            continue;
        }
        // Starting at from includes the leg to the first corner.
        Vec3 previous = from;
        for (const Vec3& corner : corners) {
            if (crosses(previous, corner, change)) {
                return true;
            }
            previous = corner;
        }
        if (corners.empty() && crosses(from, from, change)) {
            return true;
        }
    }
    return false;
}

// Negative extents are accepted and used by size. On false, nearest is left as it was.
bool TiledNavMesh::Nearest(const Vec3& at, const Vec3& extents, Vec3& nearest) const {
    if (Empty()) {
        return false;
    }
    const float query[6] = {at.x, at.y, at.z, std::abs(extents.x), std::abs(extents.y), std::abs(extents.z)};
    float found[3];
    if (wildacre_nav_nearest(query, found) == 0) {
        return false;
    }
    nearest = Vec3(found[0], found[1], found[2]);
    return true;
}

// Uses the fixed extents and drops the truncated flag; a caller that must know whether the corners
// were cut off needs the longer form.
PathResult TiledNavMesh::StraightPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    bool truncated = false;
    return StraightPath(from, to, Vec3(QueryStartExtents[0], QueryStartExtents[1], QueryStartExtents[2]),
                        Vec3(QueryEndExtents[0], QueryEndExtents[1], QueryEndExtents[2]), corners, truncated);
}

PathResult TiledNavMesh::StraightPath(const Vec3& from, const Vec3& to, const Vec3& fromExtents,
                                      const Vec3& toExtents, std::vector<Vec3>& corners,
                                      bool& truncated) const {
    corners.clear();
    truncated = false;
    if (Empty()) {
        return PathResult::Invalid;
    }
    const float query[12] = {from.x,        from.y,      from.z,        to.x,
                             to.y,          to.z,        fromExtents.x, fromExtents.y,
                             fromExtents.z, toExtents.x, toExtents.y,   toExtents.z};
    // 3 + 1024 * 3 = 3075 floats, the most the script may write for this corner limit.
    std::vector<float> out(3 + static_cast<std::size_t>(MaxCorners) * 3);
    wildacre_nav_path(query, MaxCorners, out.data());
    const int result = static_cast<int>(out[0]);
    truncated = out[1] != 0.0f;
    const int count = static_cast<int>(out[2]);
    for (int i = 0; i < count; ++i) {
        // Corners start after the three leading values, so corner 2 is read from out[9] to
        // out[11].
        corners.emplace_back(out[3 + i * 3], out[4 + i * 3], out[5 + i * 3]);
    }
    return result == 0 ? PathResult::Complete : result == 1 ? PathResult::Partial : PathResult::Invalid;
}

// Like the two below, answers zero for an empty mesh without calling the script.
int TiledNavMesh::TileCount() const {
    return Empty() ? 0 : static_cast<int>(wildacre_nav_counts(0));
}

int TiledNavMesh::PolygonCount() const {
    return Empty() ? 0 : static_cast<int>(wildacre_nav_counts(1));
}

double TiledNavMesh::WalkableArea() const {
    return Empty() ? 0.0 : wildacre_nav_counts(2);
}

} // namespace nav
