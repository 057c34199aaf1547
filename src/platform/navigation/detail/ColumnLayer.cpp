#include "platform/navigation/detail/ColumnLayer.h"

#include <algorithm>
#include <cstdlib>

namespace nav::columns {

LayerOutcome WriteColumnLayer(const TileColumns& tile, const std::vector<const GridBox*>& ordered,
                              Overflow overflow, ColumnScratch& scratch, ColumnLayer& out) {
    const bool trim = overflow == Overflow::Trim;
    LayerOutcome outcome;
    const float cs = tile.cellSize;
    const float ch = tile.cellHeight;
    const float* bmin = tile.bmin;
    const float* bmax = tile.bmax;
    const int border = tile.border;
    const int width = tile.tileSize;
    const int size = width + 2 * border;
    const auto cellCount = static_cast<std::size_t>(size * size);
    std::vector<Column>& columns = scratch.columns;
    columns.resize(cellCount);
    for (Column& column : columns) {
        column.count = 0;
    }
    for (const GridBox* box : ordered) {
        const bool held =
            ForEachColumnOf(*box, bmin, size, cs, ch, [&](int x, int z, const ColumnRange& range) {
                if (columns[static_cast<std::size_t>(z * size + x)].Add(range.bottom, range.top, range.area,
                                                                        tile.climbVoxels)) {
                    return true;
                }
                outcome.trimmed = true;
                return trim;
            });
        if (!held) {
            return {LayerWrite::Refused, false};
        }
    }

    // Each column's floor: the top of its walkable span with room above for the agent.
    constexpr int OpenTop = 0xffff;
    std::vector<unsigned short>& floorY = scratch.floorY;
    std::vector<unsigned char>& clearance = scratch.clearance;
    std::vector<unsigned char>& area = scratch.area;
    std::vector<unsigned char>& hasFloor = scratch.hasFloor;
    std::vector<unsigned char>& links = scratch.links;
    floorY.assign(cellCount, 0);
    clearance.assign(cellCount, 0);
    area.assign(cellCount, NullArea);
    hasFloor.assign(cellCount, 0);
    links.assign(cellCount, 0);

    // Links to the four neighbours: room to pass between the two floors, and a step no higher than a
    // climb. Directions as the tile cache numbers them: -x, +z, +x, -z. A link is mutual: each pair is
    // looked at once, from its +x or +z side, as soon as both floors are known.
    const int heightVoxels = tile.heightVoxels;
    const int climbVoxels = tile.climbVoxels;
    const int dx[4] = {-1, 0, 1, 0};
    const int dz[4] = {0, 1, 0, -1};
    const auto link = [&](std::size_t i, std::size_t n, int dir) {
        const int bottom = std::max(floorY[i], floorY[n]);
        const int top = std::min(floorY[i] + clearance[i], floorY[n] + clearance[n]);
        if (top - bottom >= heightVoxels &&
            std::abs(static_cast<int>(floorY[n]) - static_cast<int>(floorY[i])) <= climbVoxels) {
            links[i] |= static_cast<unsigned char>(1u << dir);
            links[n] |= static_cast<unsigned char>(1u << ((dir + 2) & 3));
        }
    };
    const auto row = static_cast<std::size_t>(size);
    for (std::size_t i = 0; i < cellCount; ++i) {
        const Column& column = columns[i];
        for (int k = 0; k < column.count; ++k) {
            const Column::Span& span = column.spans[k];
            if (span.area == NullArea) {
                continue;
            }
            const int ceiling = k + 1 < column.count ? column.spans[k + 1].smin : OpenTop;
            if (ceiling - span.smax < heightVoxels) {
                continue;
            }
            if (hasFloor[i] != 0) {
                if (!trim) {
                    return {LayerWrite::Refused, false};
                }
                outcome.trimmed = true;
                break;
            }
            hasFloor[i] = 1;
            floorY[i] = span.smax;
            clearance[i] = static_cast<unsigned char>(std::clamp(ceiling - span.smax, 0, 0xff));
            area[i] = span.area;
        }
        if (hasFloor[i] == 0) {
            continue;
        }
        if (i % row != 0 && hasFloor[i - 1] != 0) {
            link(i - 1, i, 2);
        }
        if (i >= row && hasFloor[i - row] != 0) {
            link(i - row, i, 1);
        }
    }

    // Erosion: distances to the nearest edge in halves of a voxel (2 straight, 3 diagonal), two sweeps;
    // floors nearer an edge than the agent radius are no longer walkable.
    std::vector<unsigned char>& distance = scratch.distance;
    distance.resize(cellCount);
    const auto linked = [&](std::size_t i, int dir) { return (links[i] & (1u << dir)) != 0; };
    const int offset[4] = {-1, size, 1, -size};
    const auto step = [&](std::size_t i, int dir) {
        return static_cast<std::size_t>(static_cast<int>(i) + offset[dir]);
    };
    // The sweeps go straight to a neighbour (2), and on from it to the diagonal (3): the first from
    // -x and -z, the second from +x and +z. Link bits: 1 -x, 2 +z, 4 +x, 8 -z. Each cell starts at 0
    // when it is an edge (not walkable, or short of a walkable neighbour on any side: all four linked
    // means all four lie inside the tile) as the first sweep reaches it; everything it reads lies
    // before it.
    const auto through = [&](int best, std::size_t from, int cost) {
        return std::min(best, static_cast<int>(distance[from]) + cost);
    };
    for (std::size_t i = 0; i < cellCount; ++i) {
        const unsigned l = links[i];
        if (hasFloor[i] == 0) {
            distance[i] = 0xff;
            continue;
        }
        const bool edge = area[i] == NullArea || l != 0xF || area[i - 1] == NullArea ||
                          area[i + 1] == NullArea || area[i - row] == NullArea || area[i + row] == NullArea;
        int best = edge ? 0 : 0xff;
        if (l == 0) {
            distance[i] = static_cast<unsigned char>(best);
            continue;
        }
        if ((l & 1u) != 0) {
            const std::size_t a = i - 1;
            best = through(best, a, 2);
            if ((links[a] & 8u) != 0) {
                best = through(best, a - row, 3);
            }
        }
        if ((l & 8u) != 0) {
            const std::size_t a = i - row;
            best = through(best, a, 2);
            if ((links[a] & 4u) != 0) {
                best = through(best, a + 1, 3);
            }
        }
        distance[i] = static_cast<unsigned char>(std::min(best, 255));
    }
    // The second sweep settles each distance for good, so the floor is eroded there and then, and the
    // layer's heights are gathered from the walkable floors inside the border.
    const int threshold = tile.radiusVoxels * 2;
    const auto inner = [&](std::size_t i) {
        const auto x = static_cast<int>(i % row);
        const auto z = static_cast<int>(i / row);
        return x >= border && x < size - border && z >= border && z < size - border;
    };
    int hmin = OpenTop;
    int hmax = 0;
    for (std::size_t i = cellCount; i-- > 0;) {
        const unsigned l = links[i];
        if (hasFloor[i] == 0) {
            continue;
        }
        if (l != 0) {
            int best = distance[i];
            if ((l & 4u) != 0) {
                const std::size_t a = i + 1;
                best = through(best, a, 2);
                if ((links[a] & 2u) != 0) {
                    best = through(best, a + row, 3);
                }
            }
            if ((l & 2u) != 0) {
                const std::size_t a = i + row;
                best = through(best, a, 2);
                if ((links[a] & 1u) != 0) {
                    best = through(best, a - 1, 3);
                }
            }
            distance[i] = static_cast<unsigned char>(std::min(best, 255));
        }
        if (distance[i] < threshold) {
            area[i] = NullArea;
        }
        if (area[i] != NullArea && inner(i)) {
            hmin = std::min(hmin, static_cast<int>(floorY[i]));
            hmax = std::max(hmax, static_cast<int>(floorY[i]));
        }
    }
    if (hmin > hmax) {
        outcome.write = LayerWrite::Empty;
        return outcome;
    }
    // A layer's cells hold heights up to 254 above its lowest (255 marks an empty cell).
    constexpr int MaxRise = 254;
    if (hmax - hmin > MaxRise) {
        if (!trim) {
            return {LayerWrite::Refused, false};
        }
        hmin = hmax - MaxRise;
    }

    // The layer: the tile without its border, every walkable floor in it.
    const auto layerCells = static_cast<std::size_t>(width * width);
    out.heights.assign(layerCells, 0xff);
    out.areas.assign(layerCells, 0);
    out.cons.assign(layerCells, 0);
    int minx = width;
    int maxx = 0;
    int miny = width;
    int maxy = 0;
    const auto inLayer = [&](std::size_t i) { return hasFloor[i] != 0 && area[i] != NullArea; };
    for (int z = 0; z < width; ++z) {
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>((z + border) * size + x + border);
            if (!inLayer(i) || floorY[i] < hmin) {
                continue;
            }
            minx = std::min(minx, x);
            maxx = std::max(maxx, x);
            miny = std::min(miny, z);
            maxy = std::max(maxy, z);
            const auto cell = static_cast<std::size_t>(z * width + x);
            out.heights[cell] = static_cast<unsigned char>(floorY[i] - hmin);
            out.areas[cell] = area[i];
            // Links within the layer, and portals to walkable floor beyond it (the border of the next
            // tile), whose height the edge takes on so that both sides meet.
            unsigned char con = 0;
            unsigned char portal = 0;
            for (int dir = 0; dir < 4; ++dir) {
                if (!linked(i, dir) || !inLayer(step(i, dir))) {
                    continue;
                }
                const int nx = x + dx[dir];
                const int nz = z + dz[dir];
                if (nx >= 0 && nz >= 0 && nx < width && nz < width) {
                    con |= static_cast<unsigned char>(1u << dir);
                } else {
                    // As high as a cell holds: one more would read as an empty cell.
                    portal |= static_cast<unsigned char>(1u << dir);
                    const int beyond = std::min(floorY[step(i, dir)] - hmin, MaxRise);
                    if (beyond > 0) {
                        out.heights[cell] = std::max(out.heights[cell], static_cast<unsigned char>(beyond));
                    }
                }
            }
            out.cons[cell] = static_cast<unsigned char>((portal << 4) | con);
        }
    }
    out.tx = tile.tx;
    out.ty = tile.ty;
    out.minx = minx;
    out.maxx = maxx;
    out.miny = miny;
    out.maxy = maxy;
    out.hmin = hmin;
    out.hmax = hmax;
    out.bmin[0] = bmin[0] + static_cast<float>(border) * cs;
    out.bmin[1] = bmin[1] + static_cast<float>(hmin) * ch;
    out.bmin[2] = bmin[2] + static_cast<float>(border) * cs;
    out.bmax[0] = bmax[0] - static_cast<float>(border) * cs;
    out.bmax[1] = bmin[1] + static_cast<float>(hmax) * ch;
    out.bmax[2] = bmax[2] - static_cast<float>(border) * cs;
    outcome.write = LayerWrite::Written;
    return outcome;
}

} // namespace nav::columns
