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
    // keeps the pair); for scenery firstSlot is 0 and body is ignored.
    std::uint32_t firstSlot = 0;
    const RigidBody* body = nullptr;
    const RigidBody* const* bodies = nullptr; // by slot; none for scenery
};

// The colliders of one list of a grid cell, four to a block with each value of the four side by side,
// so that a query tests four colliders at once.
class CellList {
public:
    void Add(const CellItem& item);
    void Remove(std::uint32_t slot);
    void Clear();
    std::size_t Size() const { return count; }

    // Appends the slots of the colliders that overlap the sphere by more than ContactSlop and could
    // pair with it (one of the two a trigger). `out` has room for Size() more.
    void FindTouching(const SphereQuery& query, std::uint32_t* out, std::size_t& found) const;

    // Calls visit(item) for every collider whose bounds meet `bounds` on the ground plane.
    template <class Visit> void ForEachMeeting(const Aabb& bounds, Visit&& visit) const {
        const std::size_t blockCount = (count + 3) / 4;
        for (std::size_t b = 0; b < blockCount; ++b) {
            const unsigned lanes = MeetingLanes(blocks[b], bounds);
            for (int lane = 0; lane < 4; ++lane) {
                if ((lanes & (1u << lane)) != 0) {
                    visit(ItemAt(b * 4 + static_cast<std::size_t>(lane)));
                }
            }
        }
    }
    // Calls visit(slot) for every collider, in order.
    template <class Visit> void ForEachSlot(Visit&& visit) const {
        for (std::size_t i = 0; i < count; ++i) {
            visit(blocks[i / 4].slot[i % 4]);
        }
    }
    // Calls visit(item) for every collider, in order.
    template <class Visit> void ForEach(Visit&& visit) const {
        for (std::size_t i = 0; i < count; ++i) {
            visit(ItemAt(i));
        }
    }
    CellItem ItemAt(std::size_t index) const;

private:
    struct alignas(16) Block {
        float minX[4];
        float maxX[4];
        float minZ[4];
        float maxZ[4];
        float centre[3][4];
        float axis[9][4]; // axis k's component c at [k * 3 + c]
        float half[3][4];
        float inflate[4]; // a sphere is a point swollen by its radius; a box is not swollen
        std::uint32_t slot[4];
        std::uint32_t flags[4];
    };
    // Bit n set when lane n's bounds meet `bounds` on the ground plane.
    static unsigned MeetingLanes(const Block& block, const Aabb& bounds);
    static void Write(Block& block, int lane, const CellItem& item);
    static void Copy(Block& to, int toLane, const Block& from, int fromLane);
    static void Empty(Block& block, int lane);

    std::vector<Block> blocks;
    std::size_t count = 0;
};

} // namespace Physics
