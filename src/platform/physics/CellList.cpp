#include "platform/physics/CellList.h"

#include <cstring>
#include <limits>

namespace Physics {

namespace {

constexpr std::uint32_t TriggerFlag = 1;
constexpr std::uint32_t SphereFlag = 2;
constexpr std::uint32_t NoSlot = std::numeric_limits<std::uint32_t>::max();

} // namespace

void CellList::Write(Block& block, int lane, const CellItem& item) {
    block.minX[lane] = item.bounds.min.x;
    block.maxX[lane] = item.bounds.max.x;
    block.minZ[lane] = item.bounds.min.z;
    block.maxZ[lane] = item.bounds.max.z;
    for (int c = 0; c < 3; ++c) {
        block.centre[c][lane] = item.box.centre[c];
    }
    if (item.isSphere) {
        // A point swollen by the radius: the box tests then measure the distance to the centre.
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) {
                block.axis[k * 3 + c][lane] = k == c ? 1.0f : 0.0f;
            }
            block.half[k][lane] = 0.0f;
        }
        block.inflate[lane] = item.radius;
    } else {
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) {
                block.axis[k * 3 + c][lane] = item.box.axes[k][c];
            }
            block.half[k][lane] = item.box.halfSize[k];
        }
        block.inflate[lane] = 0.0f;
    }
    block.slot[lane] = item.slot;
    block.flags[lane] = (item.isTrigger ? TriggerFlag : 0u) | (item.isSphere ? SphereFlag : 0u);
}

void CellList::Copy(Block& to, int toLane, const Block& from, int fromLane) {
    to.minX[toLane] = from.minX[fromLane];
    to.maxX[toLane] = from.maxX[fromLane];
    to.minZ[toLane] = from.minZ[fromLane];
    to.maxZ[toLane] = from.maxZ[fromLane];
    for (int c = 0; c < 3; ++c) {
        to.centre[c][toLane] = from.centre[c][fromLane];
        to.half[c][toLane] = from.half[c][fromLane];
    }
    for (int a = 0; a < 9; ++a) {
        to.axis[a][toLane] = from.axis[a][fromLane];
    }
    to.inflate[toLane] = from.inflate[fromLane];
    to.slot[toLane] = from.slot[fromLane];
    to.flags[toLane] = from.flags[fromLane];
}

void CellList::Empty(Block& block, int lane) {
    // Bounds that meet nothing, so an empty lane fails the first test of every query, whatever its
    // shape holds.
    const float far = std::numeric_limits<float>::infinity();
    block.minX[lane] = far;
    block.maxX[lane] = -far;
    block.minZ[lane] = far;
    block.maxZ[lane] = -far;
    block.slot[lane] = NoSlot;
    block.flags[lane] = 0;
}

void CellList::Add(const CellItem& item) {
    const int lane = static_cast<int>(count % 4);
    if (lane == 0) {
        blocks.emplace_back();
        for (int l = 0; l < 4; ++l) {
            Empty(blocks.back(), l);
        }
    }
    Write(blocks.back(), lane, item);
    ++count;
}

void CellList::Remove(std::uint32_t slot) {
    for (std::size_t i = 0; i < count; ++i) {
        if (blocks[i / 4].slot[i % 4] != slot) {
            continue;
        }
        const std::size_t last = count - 1;
        if (i != last) {
            Copy(blocks[i / 4], static_cast<int>(i % 4), blocks[last / 4], static_cast<int>(last % 4));
        }
        Empty(blocks[last / 4], static_cast<int>(last % 4));
        --count;
        if (count % 4 == 0) {
            blocks.pop_back();
        }
        return;
    }
}

void CellList::Clear() {
    blocks.clear();
    count = 0;
}

CellItem CellList::ItemAt(std::size_t index) const {
    const Block& block = blocks[index / 4];
    const auto lane = static_cast<int>(index % 4);
    CellItem item;
    item.slot = block.slot[lane];
    item.isTrigger = (block.flags[lane] & TriggerFlag) != 0;
    item.isSphere = (block.flags[lane] & SphereFlag) != 0;
    item.bounds.min = Vec3(block.minX[lane], -std::numeric_limits<float>::infinity(), block.minZ[lane]);
    item.bounds.max = Vec3(block.maxX[lane], std::numeric_limits<float>::infinity(), block.maxZ[lane]);
    for (int c = 0; c < 3; ++c) {
        item.box.centre[c] = block.centre[c][lane];
    }
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) {
            item.box.axes[k][c] = block.axis[k * 3 + c][lane];
        }
        item.box.halfSize[k] = block.half[k][lane];
    }
    item.radius = block.inflate[lane];
    return item;
}

#if defined(__GNUC__)

namespace {

// Four lanes at a time, with the compiler's vector types (SSE on x86, NEON on ARM, SIMD128 on the web).
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 Load(const float* values) {
    Float4 lanes;
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
}

inline Int4 Load(const std::uint32_t* values) {
    Int4 lanes;
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
}

inline Float4 Splat(float value) {
    return Float4{value, value, value, value};
}
inline Int4 Splat(std::int32_t value) {
    return Int4{value, value, value, value};
}
inline Float4 Abs(Float4 v) {
    return (Float4)((Int4)v & Splat(0x7fffffff));
}
inline Float4 PositivePart(Float4 v) {
    return (Float4)((Int4)v & (v > Splat(0.0f)));
}
inline bool Any(Int4 mask) {
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

} // namespace

unsigned CellList::MeetingLanes(const Block& block, const Aabb& bounds) {
    const Int4 mask = (Load(block.minX) <= Splat(bounds.max.x)) & (Splat(bounds.min.x) <= Load(block.maxX)) &
                      (Load(block.minZ) <= Splat(bounds.max.z)) & (Splat(bounds.min.z) <= Load(block.maxZ));
    return (mask[0] != 0 ? 1u : 0u) | (mask[1] != 0 ? 2u : 0u) | (mask[2] != 0 ? 4u : 0u) |
           (mask[3] != 0 ? 8u : 0u);
}

void CellList::FindTouching(const SphereQuery& query, std::uint32_t* out, std::size_t& found) const {
    const Float4 lowX = Splat(query.bounds.min.x);
    const Float4 highX = Splat(query.bounds.max.x);
    const Float4 lowZ = Splat(query.bounds.min.z);
    const Float4 highZ = Splat(query.bounds.max.z);
    const Float4 centre[3] = {Splat(query.centre.x), Splat(query.centre.y), Splat(query.centre.z)};
    const Float4 reach = Splat(query.radius - ContactSlop);
    const Int4 firstSlot = Splat(static_cast<std::int32_t>(query.firstSlot));
    const std::size_t blockCount = (count + 3) / 4;
    for (std::size_t b = 0; b < blockCount; ++b) {
        const Block& block = blocks[b];
        Int4 mask = (Load(block.minX) <= highX) & (lowX <= Load(block.maxX)) & (Load(block.minZ) <= highZ) &
                    (lowZ <= Load(block.maxZ));
        if (!query.isTrigger) {
            mask &= (Load(block.flags) & Splat(static_cast<std::int32_t>(TriggerFlag))) != Splat(0);
        }
        if (query.bodies != nullptr) {
            mask &= Load(block.slot) > firstSlot; // an empty lane's slot reads as -1
        }
        if (!Any(mask)) {
            continue;
        }
        // The distance from the sphere's centre to the box, in the box's frame.
        const Float4 d[3] = {Load(block.centre[0]) - centre[0], Load(block.centre[1]) - centre[1],
                             Load(block.centre[2]) - centre[2]};
        Float4 distanceSquared = Splat(0.0f);
        for (int k = 0; k < 3; ++k) {
            const Float4 along = d[0] * Load(block.axis[k * 3]) + d[1] * Load(block.axis[k * 3 + 1]) +
                                 d[2] * Load(block.axis[k * 3 + 2]);
            const Float4 outside = PositivePart(Abs(along) - Load(block.half[k]));
            distanceSquared += outside * outside;
        }
        const Float4 limit = reach + Load(block.inflate);
        const Int4 positive = limit > Splat(0.0f);
        mask &=
            (positive & (distanceSquared < limit * limit)) | (~positive & (distanceSquared == Splat(0.0f)));
        for (int lane = 0; lane < 4; ++lane) {
            if (mask[lane] == 0) {
                continue;
            }
            const std::uint32_t slot = block.slot[lane];
            if (query.bodies != nullptr && query.bodies[slot] == query.body) {
                continue;
            }
            out[found++] = slot;
        }
    }
}

#else

unsigned CellList::MeetingLanes(const Block& block, const Aabb& bounds) {
    unsigned lanes = 0;
    for (int lane = 0; lane < 4; ++lane) {
        if (block.minX[lane] <= bounds.max.x && bounds.min.x <= block.maxX[lane] &&
            block.minZ[lane] <= bounds.max.z && bounds.min.z <= block.maxZ[lane]) {
            lanes |= 1u << lane;
        }
    }
    return lanes;
}

void CellList::FindTouching(const SphereQuery& query, std::uint32_t* out, std::size_t& found) const {
    const Sphere sphere{query.centre, query.radius};
    for (std::size_t i = 0; i < count; ++i) {
        const Block& block = blocks[i / 4];
        const auto lane = static_cast<int>(i % 4);
        if (!(block.minX[lane] <= query.bounds.max.x && query.bounds.min.x <= block.maxX[lane] &&
              block.minZ[lane] <= query.bounds.max.z && query.bounds.min.z <= block.maxZ[lane])) {
            continue;
        }
        const CellItem item = ItemAt(i);
        if ((!query.isTrigger && !item.isTrigger) ||
            (query.bodies != nullptr &&
             (item.slot <= query.firstSlot || query.bodies[item.slot] == query.body))) {
            continue;
        }
        if (item.isSphere ? Overlap(sphere, Sphere{item.box.centre, item.radius})
                          : Overlap(sphere, item.box)) {
            out[found++] = item.slot;
        }
    }
}

#endif

} // namespace Physics
