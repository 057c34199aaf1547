#include "platform/navigation/detail/ColumnLayer.h"

#include <algorithm>
#include <cstdlib>

namespace nav::columns {

namespace {

// Along one axis of a tile, the rows (or columns) worth working out. Boxes on a grid fill runs of rows
// alike. A row of a run further than `keep` from both its ends sees only rows like itself within `keep`,
// so it comes out like every other such row of the run: one of them is worked out for all. The rows
// within `keep` of a run's ends are kept as they are. `breaks[k]` marks a row unlike the one before it;
// `kept` lists the rows worked out, `from` gives each row of the tile the kept row that stands for it.
void KeepRows(const std::vector<unsigned char>& breaks, int size, int keep, std::vector<int>& kept,
              std::vector<int>& from) {
    kept.clear();
    from.resize(static_cast<std::size_t>(size));
    int start = 0;
    while (start < size) {
        int end = start + 1;
        while (end < size && breaks[static_cast<std::size_t>(end)] == 0) {
            ++end;
        }
        for (int k = start; k < end; ++k) {
            if (k < start + keep || k >= end - keep || k == start + keep) {
                kept.push_back(k);
            }
            from[static_cast<std::size_t>(k)] = static_cast<int>(kept.size()) - 1;
        }
        start = end;
    }
}

} // namespace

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

    // Erosion works with distances to the nearest edge in halves of a voxel (2 straight, 3 diagonal),
    // and only whether one is below the threshold matters: distances stop at `cap` (a distance capped
    // before a step is still at least the threshold after it, and one below it is exact). So what a
    // cell comes to depends only on the cells within `reach` of it: a distance below the cap is at most
    // `(cap - 1) / 2` steps from an edge, and whether a cell is an edge depends on its neighbours.
    const int threshold = tile.radiusVoxels * 2;
    const int cap = std::clamp(threshold, 0, 0xff);
    const int reach = (cap > 0 ? (cap - 1) / 2 : 0) + 1;
    // Rows and columns where the boxes start or stop, and every one a turned box crosses.
    scratch.breakX.assign(static_cast<std::size_t>(size) + 1, 0);
    scratch.breakZ.assign(static_cast<std::size_t>(size) + 1, 0);
    scratch.ranges.clear();
    // A box starts and stops a run; a turned one fills each row it crosses differently.
    const auto mark = [](std::vector<unsigned char>& breaks, int first, int last, bool every) {
        breaks[static_cast<std::size_t>(first)] = 1;
        breaks[static_cast<std::size_t>(last) + 1] = 1;
        for (int k = first + 1; every && k <= last; ++k) {
            breaks[static_cast<std::size_t>(k)] = 1;
        }
    };
    for (const GridBox* box : ordered) {
        const ColumnRange range = ColumnsOf(*box, bmin, size, cs, ch);
        scratch.ranges.push_back(range);
        if (range.Empty()) {
            continue;
        }
        mark(scratch.breakX, range.x0, range.x1, !box->aligned);
        mark(scratch.breakZ, range.z0, range.z1, !box->aligned);
    }
    std::vector<int>& keptX = scratch.keptX;
    std::vector<int>& keptZ = scratch.keptZ;
    KeepRows(scratch.breakX, size, reach, keptX, scratch.fromX);
    KeepRows(scratch.breakZ, size, reach, keptZ, scratch.fromZ);
    const int* const fromX = scratch.fromX.data();
    const int* const fromZ = scratch.fromZ.data();

    // The kept cells' columns, each box added to those it fills (in the order given).
    const auto row = keptX.size();
    const auto rows = keptZ.size();
    const std::size_t cellCount = row * rows;
    scratch.columns.resize(cellCount);
    Column* const columns = scratch.columns.data();
    for (std::size_t i = 0; i < cellCount; ++i) {
        columns[i].count = 0;
    }
    for (std::size_t b = 0; b < ordered.size(); ++b) {
        const GridBox& box = *ordered[b];
        const ColumnRange& range = scratch.ranges[b];
        if (range.Empty()) {
            continue;
        }
        const auto x0 = static_cast<std::size_t>(fromX[range.x0]);
        const auto x1 = static_cast<std::size_t>(fromX[range.x1]);
        const auto z0 = static_cast<std::size_t>(fromZ[range.z0]);
        const auto z1 = static_cast<std::size_t>(fromZ[range.z1]);
        for (std::size_t z = z0; z <= z1; ++z) {
            const float columnZ = bmin[2] + (static_cast<float>(keptZ[z]) + 0.5f) * cs;
            for (std::size_t x = x0; x <= x1; ++x) {
                if (!box.aligned &&
                    !box.ContainsColumn(bmin[0] + (static_cast<float>(keptX[x]) + 0.5f) * cs, columnZ)) {
                    continue;
                }
                if (!columns[z * row + x].Add(range.bottom, range.top, range.area, tile.climbVoxels)) {
                    if (!trim) {
                        return {LayerWrite::Refused, false};
                    }
                    outcome.trimmed = true;
                }
            }
        }
    }

    // Each column's floor: the top of its walkable span with room above for the agent, and how high
    // the room above it reaches (as the tile cache's clearance, at most 255 voxels).
    constexpr int OpenTop = 0xffff;
    // The buffers are reached through plain pointers: a byte written through a vector could be the
    // vector's own pointer as far as the compiler knows, which would have it read that again and again.
    scratch.floorY.assign(cellCount, 0);
    scratch.ceilingY.assign(cellCount, 0);
    scratch.area.assign(cellCount, NullArea);
    scratch.hasFloor.assign(cellCount, 0);
    scratch.linkX.assign(cellCount + 1, 0);   // one more: the +x link of the last cell
    scratch.linkZ.assign(cellCount + row, 0); // a row more: the +z links of the last row
    scratch.links.resize(cellCount);
    scratch.distance.resize(cellCount);
    unsigned short* const floorY = scratch.floorY.data();
    unsigned short* const ceilingY = scratch.ceilingY.data();
    unsigned char* const area = scratch.area.data();
    unsigned char* const hasFloor = scratch.hasFloor.data();
    unsigned char* const linkX = scratch.linkX.data();
    unsigned char* const linkZ = scratch.linkZ.data();
    unsigned char* const links = scratch.links.data();
    unsigned char* const distance = scratch.distance.data();
    const int heightVoxels = tile.heightVoxels;
    const int climbVoxels = tile.climbVoxels;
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
            ceilingY[i] = static_cast<unsigned short>(span.smax + std::min(ceiling - span.smax, 0xff));
            area[i] = span.area;
        }
    }

    // Links to the four neighbours: room to pass between the two floors, and a step no higher than a
    // climb. A link is mutual, so each cell works out only its links to -x and -z (a whole row at a
    // time, with nothing carried from cell to cell); its links bits gather all four. Directions as the
    // tile cache numbers them: bit 1 -x, 2 +z, 4 +x, 8 -z.
    const auto linkedTo = [&](std::size_t i, std::size_t n) {
        const int bottom = std::max(floorY[i], floorY[n]);
        const int top = std::min(ceilingY[i], ceilingY[n]);
        const int rise = static_cast<int>(floorY[n]) - static_cast<int>(floorY[i]);
        return static_cast<unsigned char>((hasFloor[i] & hasFloor[n]) != 0 && top - bottom >= heightVoxels &&
                                          rise <= climbVoxels && -rise <= climbVoxels);
    };
    for (std::size_t z = 0; z < rows; ++z) {
        const std::size_t start = z * row;
        for (std::size_t i = start + 1; i < start + row; ++i) {
            linkX[i] = linkedTo(i, i - 1);
        }
        if (z > 0) {
            for (std::size_t i = start; i < start + row; ++i) {
                linkZ[i] = linkedTo(i, i - row);
            }
        }
    }
    for (std::size_t i = 0; i < cellCount; ++i) {
        links[i] = static_cast<unsigned char>(linkX[i] | (linkZ[i + row] << 1) | (linkX[i + 1] << 2) |
                                              (linkZ[i] << 3));
    }
    // linkX[i + 1] of a row's last cell is the next row's first cell's -x link, which is never set.

    // Erosion: distances to the nearest edge (see `cap` above), two sweeps; floors nearer an edge than
    // the agent radius are no longer walkable.
    // Each floor starts at 0 when it is an edge (not walkable, or short of a walkable neighbour on any
    // side: all four linked means all four lie inside the tile), the rest and the cells with no floor
    // at the cap.
    for (std::size_t z = 0; z < rows; ++z) {
        const std::size_t start = z * row;
        const bool inside = z > 0 && z + 1 < rows;
        for (std::size_t i = start; i < start + row; ++i) {
            bool edge = area[i] == NullArea || links[i] != 0xF;
            if (inside && !edge && i > start && i + 1 < start + row) {
                edge = area[i - 1] == NullArea || area[i + 1] == NullArea || area[i - row] == NullArea ||
                       area[i + row] == NullArea;
            }
            distance[i] = static_cast<unsigned char>(hasFloor[i] != 0 && edge ? 0 : cap);
        }
    }
    // The first sweep reaches each cell from -x and -z, straight (2) and on to the diagonal (3); the
    // second from +x and +z. Along a row each cell takes in the one just settled, which is carried over
    // rather than read back.
    constexpr int Far = 0x7fff;
    const auto from = [&](bool linked, std::size_t n, int cost) {
        return linked ? static_cast<int>(distance[n]) + cost : Far;
    };
    for (std::size_t z = 0; z < rows; ++z) {
        const std::size_t start = z * row;
        int previous = Far; // the distance just settled, of the cell at -x (a row's first has no link there)
        for (std::size_t i = start; i < start + row; ++i) {
            const unsigned l = links[i];
            int best = distance[i];
            if ((l & 8u) != 0) {
                best = std::min(best, from(true, i - row, 2));
                best = std::min(best, from((links[i - row] & 4u) != 0, i - row + 1, 3));
            }
            if ((l & 1u) != 0) {
                best = std::min(best, from((links[i - 1] & 8u) != 0, i - 1 - row, 3));
                best = std::min(best, previous + 2);
            }
            previous = std::min(best, cap);
            distance[i] = static_cast<unsigned char>(previous);
        }
    }
    // The second sweep settles each distance for good, so the floor is eroded there and then.
    for (std::size_t z = rows; z-- > 0;) {
        const std::size_t start = z * row;
        int following = Far; // the distance just settled, of the cell at +x
        for (std::size_t i = start + row; i-- > start;) {
            const unsigned l = links[i];
            int best = distance[i];
            if ((l & 2u) != 0) {
                best = std::min(best, from(true, i + row, 2));
                best = std::min(best, from((links[i + row] & 1u) != 0, i + row - 1, 3));
            }
            if ((l & 4u) != 0) {
                best = std::min(best, from((links[i + 1] & 2u) != 0, i + 1 + row, 3));
                best = std::min(best, following + 2);
            }
            following = std::min(best, cap);
            distance[i] = static_cast<unsigned char>(following);
            if (best < threshold) {
                area[i] = NullArea;
            }
        }
    }

    // The layer's heights from the walkable floors inside the border: the inner rows and columns keep a
    // span of kept ones, each standing for at least one of them.
    const auto side = static_cast<std::size_t>(size);
    const auto inner0 = static_cast<std::size_t>(border);
    const auto inner1 = side - 1 - inner0;
    int hmin = OpenTop;
    int hmax = 0;
    for (auto z = static_cast<std::size_t>(fromZ[inner0]); z <= static_cast<std::size_t>(fromZ[inner1]);
         ++z) {
        for (auto x = static_cast<std::size_t>(fromX[inner0]); x <= static_cast<std::size_t>(fromX[inner1]);
             ++x) {
            const std::size_t i = z * row + x;
            if (area[i] != NullArea) {
                hmin = std::min(hmin, static_cast<int>(floorY[i]));
                hmax = std::max(hmax, static_cast<int>(floorY[i]));
            }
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

    // The layer: the tile without its border, every walkable floor in it, each cell read from the kept
    // cell that stands for it. A cell with no floor has no walkable area, so the area alone says which
    // cells the layer may hold.
    const auto layerCells = static_cast<std::size_t>(width * width);
    out.heights.assign(layerCells, 0xff);
    out.areas.assign(layerCells, 0);
    out.cons.assign(layerCells, 0);
    unsigned char* const heights = out.heights.data();
    unsigned char* const areas = out.areas.data();
    unsigned char* const cons = out.cons.data();
    int minx = width;
    int maxx = 0;
    int miny = width;
    int maxy = 0;
    const int dx[4] = {-1, 0, 1, 0};
    const int dz[4] = {0, 1, 0, -1};
    // The kept cell of the tile's cell (x, z), both counted with the border.
    const auto keptCell = [&](int x, int z) {
        return static_cast<std::size_t>(fromZ[z]) * row + static_cast<std::size_t>(fromX[x]);
    };
    for (int z = 0; z < width; ++z) {
        const int tz = z + border;
        const bool edgeRow = z == 0 || z == width - 1;
        for (int x = 0; x < width; ++x) {
            const int tx = x + border;
            const std::size_t i = keptCell(tx, tz);
            if (area[i] == NullArea || floorY[i] < hmin) {
                continue;
            }
            minx = std::min(minx, x);
            maxx = std::max(maxx, x);
            miny = std::min(miny, z);
            maxy = std::max(maxy, z);
            const auto cell = static_cast<std::size_t>(z * width + x);
            heights[cell] = static_cast<unsigned char>(floorY[i] - hmin);
            areas[cell] = area[i];
            // Links to walkable neighbours within the layer, and portals to walkable floor beyond it (the
            // border of the next tile), whose height the edge takes on so that both sides meet. A link
            // never leads out of the bordered tile.
            const unsigned l = links[i];
            if (!edgeRow && x != 0 && x != width - 1) {
                const unsigned around = (area[keptCell(tx - 1, tz)] != NullArea ? 1u : 0u) |
                                        (area[keptCell(tx, tz + 1)] != NullArea ? 2u : 0u) |
                                        (area[keptCell(tx + 1, tz)] != NullArea ? 4u : 0u) |
                                        (area[keptCell(tx, tz - 1)] != NullArea ? 8u : 0u);
                cons[cell] = static_cast<unsigned char>(l & around);
                continue;
            }
            unsigned inside = 0;
            unsigned portal = 0;
            for (int dir = 0; dir < 4; ++dir) {
                if ((l & (1u << dir)) == 0) {
                    continue;
                }
                const std::size_t n = keptCell(tx + dx[dir], tz + dz[dir]);
                if (area[n] == NullArea) {
                    continue;
                }
                const int nx = x + dx[dir];
                const int nz = z + dz[dir];
                if (nx >= 0 && nz >= 0 && nx < width && nz < width) {
                    inside |= 1u << dir;
                } else {
                    // As high as a cell holds: one more would read as an empty cell.
                    portal |= 1u << dir;
                    const int beyond = std::min(floorY[n] - hmin, MaxRise);
                    if (beyond > 0) {
                        heights[cell] = std::max(heights[cell], static_cast<unsigned char>(beyond));
                    }
                }
            }
            cons[cell] = static_cast<unsigned char>((portal << 4) | inside);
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
