#pragma once

#include "platform/physics/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RigidBody;

namespace Physics {

// What a grid cell keeps of a collider: enough to test it without fetching the collider itself.
struct CellItem {
    std::uint32_t slot = 0;
    bool isTrigger = false;
    bool isSphere = false;
    Aabb bounds;
    OrientedBox box;     // a sphere keeps its centre here
    float radius = 0.0f; // spheres only
};

// A body's sphere looking for what it overlaps.
struct SphereQuery {
    Aabb bounds;
    Vec3 centre{0.0f};
    float radius = 0.0f;
    bool isTrigger = false;
    // Among bodies, only those in a later slot and under another body are wanted (the earlier one
    // keeps the pair); scenery is tested whatever its slot.
    std::uint32_t firstSlot = 0;
    const RigidBody* body = nullptr;
    const RigidBody* const* bodies = nullptr; // by slot
};

// A body's box looking for what it overlaps, with the same rules as a sphere.
struct BoxQuery {
    Aabb bounds;
    OrientedBox box;
    bool isTrigger = false;
    // Its second axis is exactly the world's up, so that height alone tells it apart from another box.
    bool upright = false;
    std::uint32_t firstSlot = 0;
    const RigidBody* body = nullptr;
    const RigidBody* const* bodies = nullptr; // by slot
};

class CellList;

// One list a query reads: scenery or bodies.
struct ListToRead {
    const CellList* list = nullptr;
    bool bodies = false;
};

// The colliders of one list of a grid cell, four to a block with each value of the four side by side,
// so that a query tests four colliders at once.
class CellList {
public:
    // Returns where the collider now is in the list, for Set.
    std::size_t Add(const CellItem& item);
    // Writes a collider over the one at `index` (below Size()), keeping its place in the list.
    void Set(std::size_t index, const CellItem& item);
    // The same for a collider that only moved: its bounds and centre, all else as it was.
    void Move(std::size_t index, const CellItem& item);
    void Remove(std::uint32_t slot);
    void Clear();
    std::size_t Size() const { return count; }

    // Appends, list after list, the slots of the colliders that overlap the sphere by more than
    // ContactSlop and could pair with it (one of the two a trigger). `out` has room for the lists'
    // sizes together plus 4 more (it is written past the last slot found).
    static void FindTouching(const SphereQuery& query, const ListToRead* lists, std::size_t listCount,
                             std::uint32_t* out, std::size_t& found);
    // The same for a box, with the exact tests of Geometry.h.
    static void FindTouching(const BoxQuery& query, const ListToRead* lists, std::size_t listCount,
                             std::uint32_t* out, std::size_t& found);

    // Calls visit(slot) for every collider, in order.
    template <class Visit> void ForEachSlot(Visit&& visit) const {
        for (std::size_t i = 0; i < count; ++i) {
            visit(blocks[i / 4].slot[i % 4]);
        }
    }

private:
    // Only the lanes below `count` hold colliders; the rest of the last block meets nothing.
    struct alignas(16) Block {
        Block() {} // left unset: Add fills every lane
        float minX[4];
        float maxX[4];
        float minZ[4];
        float maxZ[4];
        float minY[4];
        float maxY[4];
        float centre[3][4];
        float axis[9][4]; // axis k's component c at [k * 3 + c]
        float half[3][4];
        float inflate[4]; // a sphere is a point swollen by its radius; a box is not swollen
        std::uint32_t slot[4];
        std::uint32_t flags[4];
        // Bit n set when lane n holds a box that does not stand upright (see IsUpright).
        std::uint32_t tiltedLanes;
    };
    struct PreparedSphere; // the query's values four times over
    // Reaching: the query's radius is beyond the contact slop, so that every lane's limit is positive.
    template <bool Bodies, bool TriggersOnly, bool Reaching>
    void FindTouchingSphere(const PreparedSphere& query, std::uint32_t* out, std::size_t& found) const;
    template <bool Reaching>
    static void FindTouchingSphere(const PreparedSphere& query, const ListToRead* lists,
                                   std::size_t listCount, bool isTrigger, std::uint32_t* out,
                                   std::size_t& found);
    void FindTouchingBox(const BoxQuery& query, bool bodies, std::uint32_t* out, std::size_t& found) const;
    CellItem ItemAt(std::size_t index) const;
    static void Write(Block& block, int lane, const CellItem& item);
    static void WritePlace(Block& block, int lane, const CellItem& item); // bounds and centre only
    static void Copy(Block& to, int toLane, const Block& from, int fromLane);
    static void Empty(Block& block, int lane);
    static void SetTilted(Block& block, int lane, bool tilted);

    std::vector<Block> blocks;
    std::size_t count = 0;
};

} // namespace Physics
