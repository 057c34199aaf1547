#pragma once

#include "core/Maths.h"
#include "platform/Backend.h"
#include "platform/Ref.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Physics.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class Collider;
class Component;
class RigidBody;
class SceneObject;

// The trigger volumes and ray casts of the scene, made on first use by a collider.
//
// Colliders sit in a uniform grid over the ground plane (x, z). Scenery (no RigidBody above it) is
// binned once and binned again only when it moves, is re-parented or changes shape: every step compares
// each scenery collider's local placement, and the world placement of its parent, with what it had.
// Bodies are placed and binned afresh every step. Each body's collider then tests the grid cells it
// covers with exact tests (separating axes for two boxes, the closest point for a sphere and a box),
// and its overlaps are compared with the previous step's for enter, stay and leave.
//
// Every fixed step delivers, in this order: the leave notifications, the enter notifications, then a
// stay notification for every pair still overlapping. Each goes to every enabled component of both
// objects, the trigger's object first, with the other collider as the argument.
//
// A collider that is disabled, destroyed or whose object is deactivated leaves all its pairs at once:
// both sides get OnTriggerLeave right then (when that happens inside a trigger notification, just after
// that notification). The objects that went inactive are told nothing, being inactive. A pair whose
// enter had not been delivered yet ends silently.
//
// Ray casts see colliders where the last step, or the last ray cast of an earlier frame phase, found
// them, together with every collider added, removed or resized since: game code that moves an object
// and casts a ray at it within one update calls Physics::SyncTransforms() in between.
class PhysicsWorld final : public EngineModule {
public:
    PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld() override;

    int Order() const override { return 200; }
    void FixedStep(float seconds) override;

    // The nearest collider on a layer of `layerMask` along a unit direction, within `maxDistance`.
    bool Raycast(const Vec3& origin, const Vec3& unitDirection, float maxDistance, int layerMask,
                 RaycastHit& hit);
    // Brings every collider's placement up to date now.
    void SyncTransforms();

    int ColliderCount() const { return liveCount; }
    // Pairs overlapping at the last step.
    int PairCount() const;

private:
    friend class Collider;
    friend class RigidBody;

    // Hot data of a collider, read by the exact tests. A sphere keeps its centre in box.centre.
    struct ShapeData {
        Physics::OrientedBox box;
        float radius = 0.0f;
        const RigidBody* body = nullptr; // identity only: colliders under one body never pair
        int layer = 0;
        bool isSphere = false;
        bool isTrigger = false;
    };
    // A pair of overlapping colliders kept by the body that found it.
    struct Partner {
        std::uint32_t slot = 0;
        bool delivered = false; // its enter notification has gone out
    };
    struct CellRange {
        int x0 = 0;
        int z0 = 0;
        int x1 = -1;
        int z1 = -1;
        bool Empty() const { return x1 < x0; }
    };
    // Bookkeeping of a collider in the world.
    struct Proxy {
        Collider* collider = nullptr; // none when the slot is free
        SceneObject* object = nullptr;
        const SceneObject* parent = nullptr; // compared with the object's parent to notice re-parenting
        int watch = -1;                      // the parent's entry in `watches`
        int listIndex = -1;                  // place in movingSlots or staticSlots
        std::uint32_t generation = 0;
        bool moving = false; // under a RigidBody: placed every step
        bool shapeDirty = false;
        bool reclassify = false; // the body above it may have changed
        bool warned = false;     // about a placement that is not a finite number
        Vec3 localPosition{0.0f};
        Quat localRotation = Maths::Identity;
        Vec3 localScale{1.0f};
        CellRange cells;                    // where a scenery collider is binned
        std::vector<Partner> owned;         // sorted by slot; kept by bodies only
        std::vector<std::uint32_t> holders; // the bodies that keep a pair with this collider
    };
    // The world placement of an object that is the parent of colliders, worked out once a step.
    struct Watch {
        Ref<SceneObject> node;
        const SceneObject* key = nullptr;      // its entry in watchOf, found again after the node is gone
        std::vector<const SceneObject*> chain; // its ancestors, to notice re-parenting above it
        Mat4 world{1.0f};
        int users = 0;
        bool valid = false;
        bool moved = false;
        bool chainChanged = false;
    };
    struct Cell {
        std::vector<std::uint32_t> statics;
        std::vector<std::uint32_t> moving;
    };
    enum class EventKind : std::uint8_t { Enter, Stay, Leave };
    struct Event {
        Collider* owner = nullptr; // the body's collider that keeps the pair
        Collider* partner = nullptr;
        std::uint32_t ownerSlot = 0;
        std::uint32_t partnerSlot = 0;
        std::uint32_t ownerGeneration = 0;
        std::uint32_t partnerGeneration = 0;
    };
    struct CarriedPair {
        bool delivered = false;
        Collider* owner = nullptr;
        Collider* partner = nullptr;
    };

    // Called by colliders and bodies.
    void Add(Collider& collider);
    void Remove(Collider& collider, bool notify = true);
    void ShapeChanged(Collider& collider);
    void BodiesChangedBelow(SceneObject& object);
    static RigidBody* FindBody(const SceneObject* object);

    // Placement.
    void Sync(bool forStep);
    void SyncIfStale();
    void UpdateWatches();
    int AcquireWatch(SceneObject* parent);
    void ReleaseWatch(int index);
    Mat4 WorldMatrixOf(const Proxy& proxy) const;
    void Place(std::uint32_t slot, const Mat4& world);
    void Reclassify(std::uint32_t slot, std::vector<std::uint32_t>& rebin);
    void CarryPairs(std::uint32_t slot);
    void AddToList(std::uint32_t slot);
    void RemoveFromList(std::uint32_t slot);

    // The grid.
    int CellX(float x) const;
    int CellZ(float z) const;
    CellRange RangeOf(const Physics::Aabb& bounds) const;
    bool Covers(const Physics::Aabb& bounds) const;
    void Bin(std::uint32_t slot);
    void Unbin(std::uint32_t slot);
    void RebuildGrid();
    void BinMoving();
    std::uint32_t NextStamp();

    // Pairs and notifications.
    void Detect();
    void FindOverlaps(std::uint32_t slot, std::vector<std::uint32_t>& found);
    void Merge(std::uint32_t slot, const std::vector<std::uint32_t>& found);
    void ResolveCarried();
    void Deliver();
    void DeliverEvent(EventKind kind, const Event& event, bool checkLive);
    void DeliverTo(EventKind kind, Collider& side, Collider& other, bool knownActive);
    void DeliverQueued();
    static void ErasePartner(std::vector<Partner>& list, std::uint32_t slot);
    static void EraseHolder(std::vector<std::uint32_t>& list, std::uint32_t slot);
    Partner* FindPartner(std::uint32_t owner, std::uint32_t partner);

    std::vector<Proxy> proxies;
    std::vector<ShapeData> shapes;
    std::vector<Physics::Aabb> bounds;
    std::vector<std::uint32_t> stamps; // last query that met each collider, so none is tested twice
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> movingSlots;
    std::vector<std::uint32_t> staticSlots;
    std::vector<std::uint32_t> unbinned; // scenery added or moved since the last placement
    std::vector<std::uint32_t> reclassifySlots;
    int liveCount = 0;
    std::uint32_t stamp = 0;

    std::vector<Watch> watches;
    std::vector<int> freeWatches;
    std::unordered_map<const SceneObject*, int> watchOf;

    // The grid covers [originX, originX + cellsX * cellSize) and the same along z; a collider beyond it
    // is kept in the border cells, and the grid is rebuilt larger at the next placement.
    std::vector<Cell> cells;
    std::vector<int> movingCells; // cells that hold bodies, emptied at every placement
    float originX = 0.0f;
    float originZ = 0.0f;
    float cellSize = 4.0f;
    int cellsX = 0;
    int cellsZ = 0;
    float staticMinY = 0.0f;
    float staticMaxY = 0.0f;
    float movingMinY = 0.0f;
    float movingMaxY = 0.0f;

    // Placement is current for this frame phase unless something changed since.
    bool needsSync = true;
    long long syncedFrame = -1;
    std::uint64_t syncedStamp = 0;

    std::vector<Event> leaves;
    std::vector<Event> enters;
    std::vector<Event> stays;
    std::vector<Event> queuedLeaves; // pairs ended while notifications were going out
    std::unordered_map<std::uint64_t, CarriedPair> carried;
    std::vector<std::uint32_t> foundScratch;
    std::vector<Partner> mergeScratch;
    bool delivering = false;
    std::uint64_t removals = 0; // counts removals, so a delivery notices that objects may have gone inactive
};
