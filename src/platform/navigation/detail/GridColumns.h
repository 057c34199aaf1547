#pragma once

#include "platform/navigation/detail/GridBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The pieces both navigation builds use to write a tile's layer straight from the map's boxes: which
// columns of the tile a box fills, and a column's solid spans. The values are the navigation
// library's own voxel limits and area codes.
namespace nav::columns {

constexpr int SpanMaxHeight = (1 << 13) - 1; // the voxel heights a span may reach
constexpr unsigned char NullArea = 0;
constexpr unsigned char WalkableArea = 63;

inline int CeilLog2(unsigned value) {
    int bits = 0;
    while ((1u << bits) < value) {
        ++bits;
    }
    return bits;
}

// The columns of a tile's heightfield a box fills, and the voxels it fills them with.
struct ColumnRange {
    int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
    unsigned short bottom = 0;
    unsigned short top = 0;
    unsigned char area = NullArea;
    bool Empty() const { return x0 > x1 || z0 > z1; }
};

// A column belongs to a box when its centre lies inside the footprint; heights round to whole voxels.
inline ColumnRange ColumnsOf(const GridBox& box, const float* bmin, int size, float cs, float ch) {
    ColumnRange range;
    range.x0 = std::max(0, static_cast<int>(std::ceil((box.minX - bmin[0]) / cs - 0.5f)));
    range.x1 = std::min(size - 1, static_cast<int>(std::floor((box.maxX - bmin[0]) / cs - 0.5f)));
    range.z0 = std::max(0, static_cast<int>(std::ceil((box.minZ - bmin[2]) / cs - 0.5f)));
    range.z1 = std::min(size - 1, static_cast<int>(std::floor((box.maxZ - bmin[2]) / cs - 0.5f)));
    const int bottom =
        std::clamp(static_cast<int>(std::floor((box.minY - bmin[1]) / ch + 0.5f)), 0, SpanMaxHeight - 1);
    const int top =
        std::clamp(static_cast<int>(std::floor((box.maxY - bmin[1]) / ch + 0.5f)), bottom + 1, SpanMaxHeight);
    range.bottom = static_cast<unsigned short>(bottom);
    range.top = static_cast<unsigned short>(top);
    range.area = box.walkableTop ? WalkableArea : NullArea;
    return range;
}

// Calls fill(x, z, range) for every column of the tile that `box` fills (a turned box only where
// the column's centre lies inside it), bottom row first; stops and returns false once fill does.
template <class Fill>
bool ForEachColumnOf(const GridBox& box, const float* bmin, int size, float cs, float ch, Fill&& fill) {
    const ColumnRange range = ColumnsOf(box, bmin, size, cs, ch);
    if (range.Empty()) {
        return true;
    }
    for (int z = range.z0; z <= range.z1; ++z) {
        const float columnZ = bmin[2] + (static_cast<float>(z) + 0.5f) * cs;
        for (int x = range.x0; x <= range.x1; ++x) {
            if (!box.aligned && !box.ContainsColumn(bmin[0] + (static_cast<float>(x) + 0.5f) * cs, columnZ)) {
                continue;
            }
            if (!fill(x, z, range)) {
                return false;
            }
        }
    }
    return true;
}

// A column of a tile written without the general heightfield: its solid spans, bottom up.
struct Column {
    static constexpr int Capacity = 6;
    struct Span {
        unsigned short smin;
        unsigned short smax;
        unsigned char area;
    };
    Span spans[Capacity];
    int count = 0;

    // Adds a solid span as the heightfield does: it merges with every span it touches or overlaps,
    // and where the merged top lies within `mergeClimb` of an old top the more walkable area wins.
    // False when the column would hold more spans than it has room for.
    bool Add(unsigned short smin, unsigned short smax, unsigned char area, int mergeClimb) {
        Span added{smin, smax, area};
        int first = 0;
        while (first < count && spans[first].smax < added.smin) {
            ++first;
        }
        int last = first;
        while (last < count && spans[last].smin <= added.smax) {
            const Span& old = spans[last];
            added.smin = std::min(added.smin, old.smin);
            added.smax = std::max(added.smax, old.smax);
            if (std::abs(static_cast<int>(added.smax) - static_cast<int>(old.smax)) <= mergeClimb) {
                added.area = std::max(added.area, old.area);
            }
            ++last;
        }
        const int merged = last - first;
        if (merged == 0 && count == Capacity) {
            return false;
        }
        // Replace spans [first, last) by the one added.
        const int shift = 1 - merged;
        if (shift > 0) {
            for (int i = count - 1; i >= last; --i) {
                spans[i + shift] = spans[i];
            }
        } else if (shift < 0) {
            for (int i = last; i < count; ++i) {
                spans[i + shift] = spans[i];
            }
        }
        spans[first] = added;
        count += shift;
        return true;
    }
};

} // namespace nav::columns
