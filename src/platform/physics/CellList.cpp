/*
 * Keeps colliders packed four to a block and finds those that a query sphere or box overlaps. Add
 * fills the lanes in order and Remove closes a gap with the last collider, so the lanes below
 * count are always the ones in use. A query first drops lanes by bounds, trigger flag and slot,
 * then measures what is left: a sphere by its distance to each shape, a box by the exact overlap
 * tests. Slots found are appended to out from found onward, and found carries on from one list to
 * the next. Compilers with GNU vector types test four lanes at once; the others take plain loops
 * that apply the same pairing rules.
 */
#include "platform/physics/CellList.h"

#include <cstring>
#include <limits>

namespace Physics {

namespace {

constexpr std::uint32_t TriggerFlag = 1;
constexpr std::uint32_t SphereFlag = 2;
// Read as a signed number this is -1, below any firstSlot, which is how the vector queries compare
// slots. For the same reason real slots must stay below 2^31.
constexpr std::uint32_t NoSlot = std::numeric_limits<std::uint32_t>::max();

} // namespace

// Writes only what changes when a collider moves without turning or resizing. The axes, half
// sizes, radius, flags and tilted bit are left alone, so Move is not enough for a collider that
// turned; that takes Set.
void CellList::WritePlace(Block& block, int lane, const CellItem& item) {
    block.minX[lane] = item.bounds.min.x;
    block.maxX[lane] = item.bounds.max.x;
    block.minZ[lane] = item.bounds.min.z;
    block.maxZ[lane] = item.bounds.max.z;
    block.minY[lane] = item.bounds.min.y;
    block.maxY[lane] = item.bounds.max.y;
    for (int c = 0; c < 3; ++c) {
        block.centre[c][lane] = item.box.centre[c];
    }
}

void CellList::Write(Block& block, int lane, const CellItem& item) {
    WritePlace(block, lane, item);
    // Both shapes share one layout so that the sphere query can run the same arithmetic on a block
    // that mixes them. With zero half sizes, everything along the axes counts as outside, and the
    // radius comes back in through inflate.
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
    // A sphere's axes are the world's own.
    SetTilted(block, lane, !item.isSphere && !IsUpright(item.box));
}

// The bit must follow each write to the lane. A bit missing from a tilted box would send the
// sphere query down the upright path, which leaves out the height parts of the axes, and the box
// query to OverlapUpright.
void CellList::SetTilted(Block& block, int lane, bool tilted) {
    const std::uint32_t bit = 1u << lane;
    block.tiltedLanes = tilted ? (block.tiltedLanes | bit) : (block.tiltedLanes & ~bit);
}

void CellList::Copy(Block& to, int toLane, const Block& from, int fromLane) {
    to.minX[toLane] = from.minX[fromLane];
    to.maxX[toLane] = from.maxX[fromLane];
    to.minZ[toLane] = from.minZ[fromLane];
    to.maxZ[toLane] = from.maxZ[fromLane];
    to.minY[toLane] = from.minY[fromLane];
    to.maxY[toLane] = from.maxY[fromLane];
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
    // The tilted bits of four lanes share one word, so the bit is carried over singly, leaving the
    // other lanes of the target block as they are.
    SetTilted(to, toLane, (from.tiltedLanes & (1u << fromLane)) != 0);
}

void CellList::Empty(Block& block, int lane) {
    // Bounds that meet nothing, so an empty lane fails the first test of every query, whatever its
    // shape holds.
    const float far = std::numeric_limits<float>::infinity();
    block.minX[lane] = far;
    block.maxX[lane] = -far;
    block.minZ[lane] = far;
    block.maxZ[lane] = -far;
    block.minY[lane] = far;
    block.maxY[lane] = -far;
    block.slot[lane] = NoSlot;
    block.flags[lane] = 0;
    // Clearing the bit also lets the block go back to the shorter upright path once its last
    // tilted box is gone.
    SetTilted(block, lane, false);
}

// Appends at the end: with 6 colliders held, the next goes to block 1, lane 2, and 6 is returned.
// That index holds until Remove fills a gap with the last collider or Clear starts the list over.
std::size_t CellList::Add(const CellItem& item) {
    const int lane = static_cast<int>(count % 4);
    const std::size_t index = count / 4;
    if (lane == 0) {
        if (index == blocks.size()) {
            blocks.emplace_back();
        }
        // A new block has nothing set, and one kept by Clear still holds old colliders. Queries
        // read whole blocks, so the lanes not yet filled have to be emptied before the first
        // collider goes in. The tilted bits are zeroed first because Empty changes them one at a
        // time.
        blocks[index].tiltedLanes = 0;
        for (int l = 0; l < 4; ++l) {
            Empty(blocks[index], l);
        }
    }
    Write(blocks[index], lane, item);
    return count++;
}

void CellList::Set(std::size_t index, const CellItem& item) {
    Write(blocks[index / 4], static_cast<int>(index % 4), item);
}

void CellList::Move(std::size_t index, const CellItem& item) {
    WritePlace(blocks[index / 4], static_cast<int>(index % 4), item);
}

// Looks through the list from the start and takes out the first collider with this slot; a slot
// that is not there changes nothing. The last collider moves into the gap, so the order changes
// and an index kept for that collider is out of date.
void CellList::Remove(std::uint32_t slot) {
    for (std::size_t i = 0; i < count; ++i) {
        if (blocks[i / 4].slot[i % 4] != slot) {
            continue;
        }
        const std::size_t last = count - 1;
        // With 6 colliders and the gap at index 1, block 1 lane 1 is copied to block 0 lane 1.
        // When the gap is the last place itself, emptying it is enough.
        if (i != last) {
            Copy(blocks[i / 4], static_cast<int>(i % 4), blocks[last / 4], static_cast<int>(last % 4));
        }
        // The freed lane may lie in a block that queries still read, so it has to be made to meet
        // nothing before count drops.
        Empty(blocks[last / 4], static_cast<int>(last % 4));
        --count;
        return;
    }
}

void CellList::Clear() {
    count = 0; // the blocks stay for the next use: a body's list is filled again every step
}

// Gathers one lane back into an item, the reverse of Write. A sphere comes back with the world's
// axes and zero half sizes, and a box with radius 0.
CellItem CellList::ItemAt(std::size_t index) const {
    const Block& block = blocks[index / 4];
    const auto lane = static_cast<int>(index % 4);
    CellItem item;
    item.slot = block.slot[lane];
    item.isTrigger = (block.flags[lane] & TriggerFlag) != 0;
    item.isSphere = (block.flags[lane] & SphereFlag) != 0;
    item.bounds.min = Vec3(block.minX[lane], block.minY[lane], block.minZ[lane]);
    item.bounds.max = Vec3(block.maxX[lane], block.maxY[lane], block.maxZ[lane]);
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

namespace {

// A box apart from another by less than this overlap in height cannot overlap it by more than
// ContactSlop; the other half of the slop leaves room for the rounding of the bounds.
constexpr float HeightMargin = 0.5f * ContactSlop;

} // namespace

#if defined(__GNUC__)

namespace {

// Four lanes at a time, with the compiler's vector types (SSE on x86, NEON on ARM, SIMD128 on the web).
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 Load(const float* values) {
    Float4 lanes;
    // Copying the bytes avoids reading a float array through a pointer to a vector type, with the
    // alignment and aliasing rules that would bring.
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
}

// The lanes come out signed, so slots loaded here compare as signed numbers.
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
    // The cast between vector types keeps the bits as they are, so the mask clears just the sign
    // bit of each float.
    return (Float4)((Int4)v & Splat(0x7fffffff));
}
inline Float4 PositivePart(Float4 v) {
    // A vector comparison gives all ones or all zeros in each lane, so the AND keeps a positive
    // value whole and turns anything else into 0.
    return (Float4)((Int4)v & (v > Splat(0.0f)));
}
// Bit n set when lane n of the mask is.
inline unsigned Bits(Int4 mask) {
#if defined(__SSE__)
    // Collects the sign bit of each lane, which is set exactly when a comparison mask is all ones.
    // The other branch builds the same number by taking bit n from lane n.
    return static_cast<unsigned>(__builtin_ia32_movmskps((Float4)mask));
#else
    return static_cast<unsigned>((mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8));
#endif
}

} // namespace

// Filled once by FindTouching and then read for each list. The reach is the query's radius less
// ContactSlop, and firstSlot is signed to match the loaded slots.
struct CellList::PreparedSphere {
    Float4 lowX;
    Float4 highX;
    Float4 lowZ;
    Float4 highZ;
    Float4 centre[3];
    Float4 reach;
    Int4 firstSlot;
    const RigidBody* body = nullptr;
    const RigidBody* const* bodies = nullptr;
};

// Inlined into the loop over the lists, which then sets the query up once for all of them.
template <bool Bodies, bool TriggersOnly, bool Reaching>
[[gnu::always_inline]] inline void
CellList::FindTouchingSphere(const PreparedSphere& query, std::uint32_t* out, std::size_t& foundSoFar) const {
    std::size_t found = foundSoFar; // kept in a register, not read back from memory after every store
    // Rounds up so that a part-filled last block is read too: 5 colliders take 2 blocks.
    const std::size_t blockCount = (count + 3) / 4;
    for (std::size_t b = 0; b < blockCount; ++b) {
        const Block& block = blocks[b];
        // Only the level bounds are compared here, since the distance below takes height into
        // account. Each test leaves a lane all ones or all zeros, so the tests join with AND.
        Int4 mask = (Load(block.minX) <= query.highX) & (query.lowX <= Load(block.maxX)) &
                    (Load(block.minZ) <= query.highZ) & (query.lowZ <= Load(block.maxZ));
        if constexpr (TriggersOnly) {
            mask &= (Load(block.flags) & Splat(static_cast<std::int32_t>(TriggerFlag))) != Splat(0);
        }
        if constexpr (Bodies) {
            mask &= Load(block.slot) > query.firstSlot; // an empty lane's slot reads as -1
        }
        if (Bits(mask) == 0) {
            continue;
        }
        // The distance from the sphere's centre to the box, in the box's frame.
        const Float4 d[3] = {Load(block.centre[0]) - query.centre[0], Load(block.centre[1]) - query.centre[1],
                             Load(block.centre[2]) - query.centre[2]};
        Float4 along[3];
        if (block.tiltedLanes == 0) {
            // Every box upright (and spheres have the world's axes): the height is the second axis as
            // it is, and the level axes have no height to multiply.
            along[0] = d[0] * Load(block.axis[0]) + d[2] * Load(block.axis[2]);
            // The sign of an offset does not matter, as only its absolute value is used from here
            // on.
            along[1] = d[1];
            along[2] = d[0] * Load(block.axis[6]) + d[2] * Load(block.axis[8]);
        } else {
            for (int k = 0; k < 3; ++k) {
                along[k] = d[0] * Load(block.axis[k * 3]) + d[1] * Load(block.axis[k * 3 + 1]) +
                           d[2] * Load(block.axis[k * 3 + 2]);
            }
        }
        // Written out rather than looped, so that the three stay in registers.
        const Float4 outside0 = PositivePart(Abs(along[0]) - Load(block.half[0]));
        const Float4 outside1 = PositivePart(Abs(along[1]) - Load(block.half[1]));
        const Float4 outside2 = PositivePart(Abs(along[2]) - Load(block.half[2]));
        // Along each axis only the part beyond the half size counts: an offset of 1.5 against a
        // half size of 1 leaves 0.5, which adds 0.25. A centre inside the box gives exactly 0.
        const Float4 distanceSquared =
            ((Splat(0.0f) + outside0 * outside0) + outside1 * outside1) + outside2 * outside2;
        // For another sphere this is the sum of the radii less ContactSlop; for a box, inflate is
        // 0 and the reach alone remains.
        const Float4 limit = query.reach + Load(block.inflate);
        if constexpr (Reaching) {
            mask &= distanceSquared < limit * limit; // a radius is never below 0, so every limit is above 0
        } else {
            // Squaring loses the sign, so a limit of -0.1 would accept a squared distance of 0.005
            // as below 0.01. Where the limit is not positive, only a centre in or on the shape, at
            // distance 0, is taken.
            const Int4 positive = limit > Splat(0.0f);
            mask &= (positive & (distanceSquared < limit * limit)) |
                    (~positive & (distanceSquared == Splat(0.0f)));
        }
        unsigned bits = Bits(mask);
        if constexpr (Bodies) {
            while (bits != 0) {
                // The owner has to be looked up by slot, one lane at a time, so that two colliders
                // of one body do not pair. Clearing the lowest set bit moves on to the next lane.
                const std::uint32_t slot = block.slot[__builtin_ctz(bits)];
                bits &= bits - 1;
                if (query.bodies[slot] != query.body) {
                    out[found++] = slot;
                }
            }
        } else {
            // Every lane is written and only those found are kept: no branch to guess wrong.
            out[found] = block.slot[0];
            found += bits & 1u;
            out[found] = block.slot[1];
            found += (bits >> 1) & 1u;
            out[found] = block.slot[2];
            found += (bits >> 2) & 1u;
            out[found] = block.slot[3];
            found += bits >> 3;
        }
    }
    foundSoFar = found;
}

// Picks the version of the block loop for each list, so that the questions of bodies, triggers and
// reach are settled before the loop and not asked again for each block.
template <bool Reaching>
void CellList::FindTouchingSphere(const PreparedSphere& query, const ListToRead* lists, std::size_t listCount,
                                  bool isTrigger, std::uint32_t* out, std::size_t& found) {
    for (std::size_t i = 0; i < listCount; ++i) {
        const CellList& list = *lists[i].list;
        if (list.count == 0) {
            continue;
        }
        // Only a trigger pairs with anything; a plain collider pairs with triggers only.
        if (isTrigger) {
            if (lists[i].bodies) {
                list.FindTouchingSphere<true, false, Reaching>(query, out, found);
            } else {
                list.FindTouchingSphere<false, false, Reaching>(query, out, found);
            }
        } else if (lists[i].bodies) {
            list.FindTouchingSphere<true, true, Reaching>(query, out, found);
        } else {
            list.FindTouchingSphere<false, true, Reaching>(query, out, found);
        }
    }
}

void CellList::FindTouching(const SphereQuery& query, const ListToRead* lists, std::size_t listCount,
                            std::uint32_t* out, std::size_t& found) {
    PreparedSphere prepared;
    prepared.lowX = Splat(query.bounds.min.x);
    prepared.highX = Splat(query.bounds.max.x);
    prepared.lowZ = Splat(query.bounds.min.z);
    prepared.highZ = Splat(query.bounds.max.z);
    for (int c = 0; c < 3; ++c) {
        prepared.centre[c] = Splat(query.centre[c]);
    }
    // Taking the slop off the radius here makes a sphere that overlaps by no more than ContactSlop
    // fail the distance test.
    const float reach = query.radius - ContactSlop;
    prepared.reach = Splat(reach);
    prepared.firstSlot = Splat(static_cast<std::int32_t>(query.firstSlot));
    prepared.body = query.body;
    prepared.bodies = query.bodies;
    // Stored radii only add to the reach, so a positive reach makes each limit positive and the
    // sign test can be left out.
    if (reach > 0.0f) {
        FindTouchingSphere<true>(prepared, lists, listCount, query.isTrigger, out, found);
    } else {
        FindTouchingSphere<false>(prepared, lists, listCount, query.isTrigger, out, found);
    }
}

// Drops lanes four at a time by bounds, height, trigger flag and slot, then runs an exact test on
// each lane left. Unlike the sphere query, it writes only the slots it has found.
[[gnu::always_inline]] inline void CellList::FindTouchingBox(const BoxQuery& query, bool bodies,
                                                             std::uint32_t* out, std::size_t& found) const {
    const Float4 lowX = Splat(query.bounds.min.x);
    const Float4 highX = Splat(query.bounds.max.x);
    const Float4 lowZ = Splat(query.bounds.min.z);
    const Float4 highZ = Splat(query.bounds.max.z);
    const Float4 lowY = Splat(query.bounds.min.y);
    const Float4 highY = Splat(query.bounds.max.y);
    const Float4 margin = Splat(HeightMargin);
    const Int4 firstSlot = Splat(static_cast<std::int32_t>(query.firstSlot));
    const bool queryUpright = IsUpright(query.box);
    const std::size_t blockCount = (count + 3) / 4;
    for (std::size_t b = 0; b < blockCount; ++b) {
        const Block& block = blocks[b];
        Int4 mask = (Load(block.minX) <= highX) & (lowX <= Load(block.maxX)) & (Load(block.minZ) <= highZ) &
                    (lowZ <= Load(block.maxZ));
        // Apart in height: a sphere always (its bounds are its extent in height), a box when the query
        // box stands upright, since height is then one of the axes the exact test tries.
        const Int4 apart = (Load(block.maxY) - lowY < margin) | (highY - Load(block.minY) < margin);
        // An upright query may drop any shape by height. A tilted one may drop only spheres here,
        // and its boxes go on to the full test.
        if (query.upright) {
            mask &= ~apart;
        } else {
            mask &=
                ~(apart & ((Load(block.flags) & Splat(static_cast<std::int32_t>(SphereFlag))) != Splat(0)));
        }
        // A query that is not a trigger can pair only with triggers, so the other lanes go before
        // any exact test.
        if (!query.isTrigger) {
            mask &= (Load(block.flags) & Splat(static_cast<std::int32_t>(TriggerFlag))) != Splat(0);
        }
        if (bodies) {
            mask &= Load(block.slot) > firstSlot;
        }
        for (unsigned bits = Bits(mask); bits != 0; bits &= bits - 1) {
            const int lane = __builtin_ctz(bits);
            const std::uint32_t slot = block.slot[lane];
            if (bodies && query.bodies[slot] == query.body) {
                continue;
            }
            bool meet = false;
            if ((block.flags[lane] & SphereFlag) != 0) {
                const Sphere sphere{Vec3(block.centre[0][lane], block.centre[1][lane], block.centre[2][lane]),
                                    block.inflate[lane]};
                meet = Overlap(sphere, query.box);
            } else {
                // The values of one box lie spread over the block's arrays, so it is put together
                // again for the exact test. This is done only for lanes that passed all the
                // cheaper tests.
                OrientedBox box;
                for (int k = 0; k < 3; ++k) {
                    box.centre[k] = block.centre[k][lane];
                    box.halfSize[k] = block.half[k][lane];
                    for (int c = 0; c < 3; ++c) {
                        box.axes[k][c] = block.axis[k * 3 + c][lane];
                    }
                }
                // Boxes are most often turned about the vertical only: the same answer for less work.
                meet = queryUpright && (block.tiltedLanes & (1u << lane)) == 0
                           ? OverlapUpright(query.box, box)
                           : Overlap(query.box, box);
            }
            if (meet) {
                out[found++] = slot;
            }
        }
    }
}

#else

// The plain version for compilers without the vector types: each collider is read back into an
// item and tested alone. ContactSlop is not taken off the radius here but left to Overlap.
void CellList::FindTouching(const SphereQuery& query, const ListToRead* lists, std::size_t listCount,
                            std::uint32_t* out, std::size_t& found) {
    const Sphere sphere{query.centre, query.radius};
    for (std::size_t l = 0; l < listCount; ++l) {
        const CellList& list = *lists[l].list;
        const bool bodies = lists[l].bodies;
        for (std::size_t i = 0; i < list.count; ++i) {
            const CellItem item = list.ItemAt(i);
            if (!(item.bounds.min.x <= query.bounds.max.x && query.bounds.min.x <= item.bounds.max.x &&
                  item.bounds.min.z <= query.bounds.max.z && query.bounds.min.z <= item.bounds.max.z)) {
                continue;
            }
            // Drops pairs without a trigger. Among bodies it also drops slots up to firstSlot, so
            // that a pair is found from one side only, and colliders under the query's own body.
            // Scenery skips the slot and owner checks.
            if ((!query.isTrigger && !item.isTrigger) ||
                (bodies && (item.slot <= query.firstSlot || query.bodies[item.slot] == query.body))) {
                continue;
            }
            if (item.isSphere ? Overlap(sphere, Sphere{item.box.centre, item.radius})
                              : Overlap(sphere, item.box)) {
                out[found++] = item.slot;
            }
        }
    }
}

// The plain counterpart of the box query above, with the same order of tests from cheap to exact.
// It uses the general box test whether or not the boxes are upright.
void CellList::FindTouchingBox(const BoxQuery& query, bool bodies, std::uint32_t* out,
                               std::size_t& found) const {
    for (std::size_t i = 0; i < count; ++i) {
        const CellItem item = ItemAt(i);
        if (!(item.bounds.min.x <= query.bounds.max.x && query.bounds.min.x <= item.bounds.max.x &&
              item.bounds.min.z <= query.bounds.max.z && query.bounds.min.z <= item.bounds.max.z)) {
            continue;
        }
        const bool apart = item.bounds.max.y - query.bounds.min.y < HeightMargin ||
                           query.bounds.max.y - item.bounds.min.y < HeightMargin;
        // Height settles the matter only for an upright query or a sphere; a tilted query goes on
        // to the exact test against a box.
        if (apart && (query.upright || item.isSphere)) {
            continue;
        }
        if ((!query.isTrigger && !item.isTrigger) ||
            (bodies && (item.slot <= query.firstSlot || query.bodies[item.slot] == query.body))) {
            continue;
        }
        if (item.isSphere ? Overlap(Sphere{item.box.centre, item.radius}, query.box)
                          : Overlap(query.box, item.box)) {
            out[found++] = item.slot;
        }
    }
}

#endif

// Shared by both builds; each compiles its own FindTouchingBox. Empty lists are passed over before
// the query's values are set up, which the vector version does anew for each list.
void CellList::FindTouching(const BoxQuery& query, const ListToRead* lists, std::size_t listCount,
                            std::uint32_t* out, std::size_t& found) {
    for (std::size_t i = 0; i < listCount; ++i) {
        if (lists[i].list->count != 0) {
            lists[i].list->FindTouchingBox(query, lists[i].bodies, out, found);
        }
    }
}

} // namespace Physics
