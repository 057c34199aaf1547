#pragma once

#include "core/Maths.h"
#include "platform/physics/CellList.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Backend.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

class Collider;
class RigidBody;
class SceneObject;

// The trigger volumes and ray casts of the scene, made on first use by a collider.
//
// Colliders sit in a uniform grid over the ground plane (x, z). Scenery (no RigidBody above it) is
// binned once and binned again only when it moves, is re-parented or changes shape. It is never polled:
// every change of a placement or a parent marks the object and its ancestors (SceneObject's placement
// epochs), and a step looks only below the objects marked since the last one. A scenery collider's
// layer and trigger flag are read when it is added (up to its first step) and whenever it is placed
// again. Bodies are placed and binned afresh every step. Each body's collider then tests the grid cells it
// covers with exact tests (separating axes for two boxes, the closest point for a sphere and a box),
// and its overlaps are compared with the previous step's for enter, stay and leave.
//
// Every fixed step delivers, in this order: the leave notifications, the enter notifications, then a
// stay notification for every pair still overlapping. Each goes to every enabled component of both
// objects, the trigger's object first, with the other collider as the argument. (Engine components
// that never react, such as colliders, bodies and renderers, are skipped, and so are stay
// notifications to components that leave OnTriggerStay empty; a component added to an object during
// the notifications hears that object's notifications from the next step on. Stays from colliders
// that nobody on their side hears go to a component several at a time: Component::OnTriggerStays. A side
// whose collider does without stays from the other collider's layer, Collider::staysIgnoredFrom, is
// not told them.)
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

    // Who a slot belongs to, kept apart from the rest so that delivering notifications touches little.
    struct Identity {
        Collider* collider = nullptr; // none when the slot is free
        SceneObject* object = nullptr;
        std::uint32_t generation = 0; // grows when the slot is freed, so stale events are recognised
        int layer = 0;
        bool isTrigger = false;
        int staysIgnoredFrom = 0;
        // Which of the object's components hear its notifications (listenerLists) is known for this
        // version of the object's component list.
        bool listenersKnown = false;
        std::uint32_t listenerVersion = 0;
        std::uint64_t gatheredStep = 0; // the last step that looked at them
    };
    // The exact shape, one cache line, read by the exact tests. A sphere keeps its centre in
    // box.centre and has a radius of 0 or more; a box has a radius below 0.
    struct alignas(64) ShapeData {
        Physics::OrientedBox box;
        float radius = -1.0f;
        bool IsSphere() const { return radius >= 0.0f; }
    };
    // A pair of overlapping colliders, kept by the body that found it.
    struct Partner {
        std::uint32_t slot = 0;
        bool delivered = false; // its enter notification has gone out
        bool fresh = false;     // entered this step: no stay notification yet
        // Delivered and not fresh, as nearly every pair is: both flags read at once.
        bool Settled() const {
            const bool settled[2] = {true, false};
            std::uint16_t flags = 0;
            std::uint16_t wanted = 0;
            std::memcpy(&flags, &delivered, sizeof flags);
            std::memcpy(&wanted, settled, sizeof wanted);
            return flags == wanted;
        }
    };
    static_assert(offsetof(Partner, fresh) == offsetof(Partner, delivered) + 1 && sizeof(bool) == 1,
                  "Partner::Settled reads both flags at once");
    struct CellRange {
        int x0 = 0;
        int z0 = 0;
        int x1 = -1;
        int z1 = -1;
        bool Empty() const { return x1 < x0; }
    };
    // Bookkeeping of a collider in the world.
    struct Proxy {
        const SceneObject* parent = nullptr; // compared with the object's parent to notice re-parenting
        int watch = -1;                      // the parent's entry in `watches`
        int listIndex = -1;                  // place in movingSlots or staticSlots
        bool moving = false;                 // under a RigidBody: placed every step
        bool shapeDirty = false;
        bool reclassify = false;           // the body above it may have changed
        bool warned = false;               // about a placement that is not a finite number
        std::uint32_t syncedPlacement = 0; // the placement that last looked at it (scenery)
        bool placedFromWatch = false;      // a body last placed by a placement, from its parent's watch
        Vec3 localPosition{0.0f};
        Quat localRotation = Maths::Identity;
        Vec3 localScale{1.0f};
        CellRange cells;                    // where a scenery collider is binned
        std::vector<Partner> owned;         // kept by bodies only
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
    // Each cell keeps four lists by where its colliders' cells begin: here, further left, further
    // down, or both. A query then reads, in each cell, only the colliders it has not met in an earlier
    // cell, so none is tested twice. The lists copy what the tests need, so that a query reads them
    // from start to end and never fetches colliders scattered in memory.
    struct Cell {
        Physics::CellList statics[4];
        Physics::CellList moving[4];
    };
    enum class EventKind : std::uint8_t { Enter, Stay, Leave };
    // An enter or stay: both colliders are live, as the generations check.
    struct PairEvent {
        std::uint32_t owner = 0; // the body's collider that keeps the pair
        std::uint32_t partner = 0;
        std::uint32_t ownerGeneration = 0;
        std::uint32_t partnerGeneration = 0;
    };
    // A leave: either collider may be gone from the world by the time it is told.
    struct LeaveEvent {
        Collider* owner = nullptr;
        Collider* partner = nullptr;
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
    // The scenery colliders below objects that moved in an epoch after `since`, into touchedScenery.
    void FindMovedScenery(const SceneObject& node, std::uint64_t since);
    void GatherScenery(const SceneObject& node);
    static bool CarriesBody(const SceneObject& node);
    void SyncIfStale();
    void UpdateWatches();
    int AcquireWatch(SceneObject* parent);
    void ReleaseWatch(int index);
    Mat4 WorldMatrixOf(std::uint32_t slot) const;
    bool StandsAsPlaced(std::uint32_t slot) const;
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
    Physics::CellItem ItemOf(std::uint32_t slot) const;
    void Bin(std::uint32_t slot);
    void Unbin(std::uint32_t slot);
    void RebuildGrid();
    void BinMoving();
    std::uint32_t NextStamp();

    // Pairs and notifications.
    void Detect();
    // The colliders this body's collider overlaps, in the order they are told, at the start of
    // `found` (which grows as needed); returns how many.
    std::size_t FindOverlaps(std::uint32_t slot, std::vector<std::uint32_t>& found);
    void Merge(std::uint32_t slot, const std::uint32_t* found, std::size_t foundCount);
    void ResolveCarried();
    void Deliver();
    void DeliverEnter(const PairEvent& event);
    void DeliverStays();
    bool HearsStays(std::uint32_t slot) const;
    bool IgnoresStayFrom(std::uint32_t slot, const Collider& other) const;
    Component* SingleStayListener(std::uint32_t slot) const;
    template <EventKind Kind> void DeliverPairTo(std::uint32_t owner, std::uint32_t partner);
    void DeliverLeave(const LeaveEvent& event);
    template <EventKind Kind> void DeliverToSlot(std::uint32_t slot, Collider& other, bool knownActive);
    void DeliverTo(EventKind kind, Collider& side, Collider& other);
    void DeliverQueued();
    void GatherListeners();
    bool IsSilent(const Component& component);
    static void Call(EventKind kind, Component& component, Collider& other);
    static void ErasePartner(std::vector<Partner>& list, std::uint32_t slot);
    static void EraseHolder(std::vector<std::uint32_t>& list, std::uint32_t slot);
    Partner* FindPartner(std::uint32_t owner, std::uint32_t partner);

    std::vector<Identity> identities;
    std::vector<Proxy> proxies;
    std::vector<ShapeData> shapes;
    std::vector<const RigidBody*> bodies; // identity only: colliders under one body never pair
    std::vector<Physics::Aabb> bounds;
    std::vector<std::uint32_t> stamps; // per collider: the last ray or diff that marked it
    std::vector<std::uint32_t> places; // per collider: its place in the old pair list during a diff
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> movingSlots;
    std::vector<std::uint32_t> staticSlots;
    std::vector<std::uint32_t> unbinned; // scenery added or moved since the last placement
    std::vector<std::uint32_t> reclassifySlots;
    std::vector<std::uint32_t> freshScenery;   // scenery added or reshaped since the last placement
    std::vector<std::uint32_t> touchedScenery; // this placement's scenery to place again
    std::uint64_t syncedEpoch = 0;             // the placement epoch last looked at
    std::uint32_t placements = 0;
    int liveCount = 0;
    std::uint32_t stamp = 0;

    std::vector<Watch> watches;
    std::vector<int> freeWatches;
    std::unordered_map<const SceneObject*, int> watchOf;

    // The grid covers [originX, originX + cellsX * cellSize) and the same along z; a collider beyond it
    // is kept in the border cells, and the grid is rebuilt larger at the next placement.
    std::vector<Cell> cells;
    std::vector<int> movingCells;           // cells that may hold bodies (each once)
    std::vector<std::uint8_t> movingListed; // per cell: in movingCells
    // What BinMoving wrote last, so that the next one writes only what changed.
    struct BinnedBody {
        CellRange range;                  // the cells it is in
        CellRange next;                   // the cells it goes to at this binning
        Physics::CellItem item;           // as written there
        std::vector<std::uint32_t> lanes; // its place in each of those cells' lists, row by row
        std::uint64_t binning = 0;        // the binning that put it there
    };
    std::uint64_t binnings = 0;             // counts BinMoving's runs
    std::vector<BinnedBody> binnedBodies;   // per collider
    std::vector<std::uint32_t> binnedSlots; // movingSlots as last binned
    bool movingBinned = false;              // the lists hold what binnedBodies says
    std::vector<std::uint32_t> refillMarks; // per cell and list: filled again at the binning of this mark
    std::uint32_t refillMark = 0;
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

    std::vector<LeaveEvent> leaves;
    std::vector<PairEvent> enters;
    std::vector<LeaveEvent> queuedLeaves; // pairs ended while notifications were going out
    std::unordered_map<std::uint64_t, CarriedPair> carried;
    std::vector<std::uint32_t> foundScratch;
    std::vector<Physics::ListToRead> listsScratch;
    std::vector<Partner> mergeScratch;
    std::vector<std::uint32_t> ownerScratch;
    std::vector<std::uint32_t> ownerGenerations;
    std::vector<std::vector<Component*>> listenerLists; // per collider: its object's listeners
    std::vector<std::vector<Component*>> stayLists;     // per collider: the listeners that hear stays
    std::vector<Collider*> quietColliders; // per collider, as its lists were last gathered: itself if its
                                           // side hears no stays, otherwise none
    // A body's pairs as the last step told their stays, and the runs they made: of the pairs told
    // anything, the partners whose side hears no stays (quiet, with their places among the pairs), and
    // the places of the others (loud) with how many quiet ones come before each. The lists only grow;
    // the counts say how much of them is used.
    struct StayRuns {
        std::vector<Partner> partners;
        std::vector<Collider*> quiet;
        std::vector<std::uint32_t> quietAt;
        std::vector<std::uint32_t> loudAt;
        std::vector<std::uint32_t> quietBefore;
        std::size_t count = 0;
        std::size_t quietCount = 0;
        std::size_t loudCount = 0;
        std::uint64_t quietVersion = ~std::uint64_t{0};
    };
    void MakeStayRuns(StayRuns& kept, const std::vector<Partner>& owned);
    std::vector<StayRuns> stayRuns;        // per body's collider
    std::uint64_t quietVersion = 0;        // grows whenever an entry of quietColliders changes
    std::vector<Collider*> runScratch;     // a run of stays for one component
    std::vector<std::uint32_t> runEntries; // where each of them is among the kept pairs
    // Which kinds of component ignore trigger notifications, by their clone function (one per type).
    std::unordered_map<Component::Cloner, bool> silentKinds;
    Component::Cloner lastKind = nullptr;
    bool lastKindSilent = false;
    std::uint64_t step = 0;
    bool delivering = false;
    std::uint64_t removals = 0; // counts removals, so a delivery notices that objects may have gone inactive
};
