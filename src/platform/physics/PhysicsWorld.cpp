// The physics world. Its parts, in this order (each under a "// --- " heading):
//   colliders and bodies  adding, removing and reshaping colliders; the body a collider moves with
//   placement             watched parents, world boxes, the static and moving lists, syncing moves
//   the grid              static colliders binned once per map, moving ones re-binned each step
//   pairs                 the fixed step: overlaps found exactly, diffed with the last step's, and
//                         trigger enter / stay / leave delivered to the listening components
//   ray casts             the grid walked along a ray, slab tests, the nearest hit

#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace {
// A radius-4 perception sphere covers 3 x 3 cells of this size, and a cell holds a few dozen tiles:
// smaller cells repeat every turned tile in more cells, larger ones hand more tiles to the exact tests.
constexpr float BaseCellSize = 4.0f;
// Beyond this the cells grow instead, so one stray far-away object cannot make the grid huge.
constexpr int MaxCellsPerSide = 256;
// Room left round what the grid covers, so bodies wandering off the map seldom force a rebuild.
constexpr float GridMargin = 8.0f;

constexpr float Infinity = std::numeric_limits<float>::infinity();

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

bool IsFinite(const Physics::Aabb& box) {
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

Physics::Sphere SphereOf(const Physics::OrientedBox& box, float radius) {
    return {box.centre, radius};
}

// Asks for memory that will be read shortly, so that several fetches can be under way at once.
inline void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld() {
    // Colliders outliving the world (they should not) must not reach back into it.
    for (Identity& identity : identities) {
        if (identity.collider != nullptr) {
            identity.collider->entry.slot = -1;
        }
    }
}

int PhysicsWorld::PairCount() const {
    std::size_t count = 0;
    for (std::uint32_t slot : movingSlots) {
        count += proxies[slot].owned.size();
    }
    return static_cast<int>(count);
}

// --- colliders and bodies ----------------------------------------------------------------------

void PhysicsWorld::Add(Collider& collider) {
    if (collider.entry.slot >= 0 || collider.Object() == nullptr) {
        return;
    }
    std::uint32_t slot = 0;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(proxies.size());
        identities.emplace_back();
        proxies.emplace_back();
        shapes.emplace_back();
        bodies.push_back(nullptr);
        bounds.emplace_back();
        stamps.push_back(0);
        places.push_back(0);
        listenerLists.emplace_back();
        stayLists.emplace_back();
        stayRuns.emplace_back();
    }
    SceneObject* object = collider.Object();
    const int watch = AcquireWatch(object->Parent());
    identities[slot].collider = &collider;
    identities[slot].object = object;
    identities[slot].listenersKnown = false; // gathered afresh at its first notification
    identities[slot].gatheredStep = 0;
    Proxy& proxy = proxies[slot];
    proxy.parent = object->Parent();
    proxy.watch = watch;
    proxy.shapeDirty = false;
    proxy.reclassify = false;
    proxy.warned = false;
    proxy.cells = {};
    proxy.owned.clear();
    proxy.holders.clear();
    const RigidBody* body = FindBody(object);
    bodies[slot] = body;
    proxy.moving = body != nullptr;
    collider.entry.slot = static_cast<int>(slot);
    Place(slot, object->LocalToWorld());
    AddToList(slot);
    if (!proxy.moving) {
        unbinned.push_back(slot);
        freshScenery.push_back(slot); // placed again at the next placement: its layer may still change
    }
    ++liveCount;
    needsSync = true;
}

void PhysicsWorld::Remove(Collider& collider, bool notify) {
    if (collider.entry.slot < 0) {
        return;
    }
    const auto slot = static_cast<std::uint32_t>(collider.entry.slot);
    collider.entry.slot = -1;

    // End every pair at once, keeping what is needed to tell both sides.
    std::vector<LeaveEvent> ended;
    Proxy& proxy = proxies[slot];
    for (const Partner& entry : proxy.owned) {
        EraseHolder(proxies[entry.slot].holders, slot);
        if (entry.delivered) {
            ended.push_back({&collider, identities[entry.slot].collider});
        }
    }
    for (std::uint32_t holder : proxy.holders) {
        Partner* entry = FindPartner(holder, slot);
        if (entry == nullptr) {
            continue;
        }
        const bool delivered = entry->delivered;
        ErasePartner(proxies[holder].owned, slot);
        if (delivered) {
            ended.push_back({identities[holder].collider, &collider});
        }
    }
    proxy.owned.clear();
    proxy.holders.clear();
    if (!proxy.moving) {
        Unbin(slot);
    }
    RemoveFromList(slot);
    ReleaseWatch(proxy.watch);
    proxy.watch = -1;
    proxy.parent = nullptr;
    proxy.reclassify = false;
    identities[slot].collider = nullptr;
    identities[slot].object = nullptr;
    ++identities[slot].generation;
    identities[slot].listenersKnown = false;
    identities[slot].gatheredStep = 0;
    bodies[slot] = nullptr;
    freeSlots.push_back(slot);
    --liveCount;
    ++removals;
    needsSync = true; // bodies' cells still name the slot until the next placement

    if (!notify) {
        return;
    }
    if (delivering) {
        queuedLeaves.insert(queuedLeaves.end(), ended.begin(), ended.end());
        return;
    }
    for (const LeaveEvent& event : ended) {
        DeliverLeave(event);
    }
}

void PhysicsWorld::ShapeChanged(Collider& collider) {
    if (collider.entry.slot >= 0) {
        proxies[static_cast<std::size_t>(collider.entry.slot)].shapeDirty = true;
        freshScenery.push_back(static_cast<std::uint32_t>(collider.entry.slot));
        needsSync = true;
    }
}

bool PhysicsWorld::CarriesBody(const SceneObject& node) {
    for (int i = 0; i < node.ComponentCount(); ++i) {
        const Component* component = node.ComponentAt(i);
        if (!component->destroyed && component->enabledCalled &&
            component->physicsRole == Component::PhysicsRole::Body) {
            return true;
        }
    }
    return false;
}

void PhysicsWorld::FindMovedScenery(const SceneObject& node, std::uint64_t since) {
    if (node.MovedBelowEpoch() <= since && node.MovedEpoch() <= since) {
        return;
    }
    if (node.MovedEpoch() > since) {
        GatherScenery(node);
        return;
    }
    // Everything below a body moves with it and is placed every step anyway.
    if (CarriesBody(node)) {
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i) {
        FindMovedScenery(*node.Child(i), since);
    }
}

void PhysicsWorld::GatherScenery(const SceneObject& node) {
    // One pass over the components: the colliders found are taken back if a body turns up after them.
    const std::size_t before = touchedScenery.size();
    for (int i = 0; i < node.ComponentCount(); ++i) {
        const Component* component = node.ComponentAt(i);
        if (component->physicsRole == Component::PhysicsRole::Body) {
            if (!component->destroyed && component->enabledCalled) {
                touchedScenery.resize(before);
                return;
            }
        } else if (component->physicsRole == Component::PhysicsRole::Collider) {
            if (const auto* collider = static_cast<const Collider*>(component); collider->entry.slot >= 0) {
                touchedScenery.push_back(static_cast<std::uint32_t>(collider->entry.slot));
            }
        }
    }
    for (int i = 0; i < node.ChildCount(); ++i) {
        GatherScenery(*node.Child(i));
    }
}

void PhysicsWorld::BodiesChangedBelow(SceneObject& object) {
    // Worked out at the next step, when the body's own destruction or activation has finished.
    for (Collider* collider : object.GetComponentsInChildren<Collider>()) {
        if (collider->entry.slot < 0) {
            continue;
        }
        const auto slot = static_cast<std::uint32_t>(collider->entry.slot);
        if (!proxies[slot].reclassify) {
            proxies[slot].reclassify = true;
            reclassifySlots.push_back(slot);
        }
        needsSync = true;
    }
}

RigidBody* PhysicsWorld::FindBody(const SceneObject* object) {
    for (const SceneObject* node = object; node != nullptr; node = node->Parent()) {
        for (int i = 0; i < node->ComponentCount(); ++i) {
            Component* component = node->ComponentAt(i);
            // enabledCalled is cleared before OnDisable runs, so a body that is going away no longer counts.
            if (component->destroyed || !component->enabledCalled ||
                component->physicsRole != Component::PhysicsRole::Body) {
                continue;
            }
            return static_cast<RigidBody*>(component);
        }
    }
    return nullptr;
}

// --- placement ---------------------------------------------------------------------------------

int PhysicsWorld::AcquireWatch(SceneObject* parent) {
    if (parent == nullptr) {
        return -1;
    }
    if (auto found = watchOf.find(parent);
        found != watchOf.end() && watches[static_cast<std::size_t>(found->second)].node.Get() == parent) {
        ++watches[static_cast<std::size_t>(found->second)].users;
        return found->second;
    }
    int index = 0;
    if (!freeWatches.empty()) {
        index = freeWatches.back();
        freeWatches.pop_back();
    } else {
        index = static_cast<int>(watches.size());
        watches.emplace_back();
    }
    Watch& watch = watches[static_cast<std::size_t>(index)];
    watch.node = parent;
    watch.key = parent;
    watch.users = 1;
    watch.chain.clear();
    for (const SceneObject* above = parent->Parent(); above != nullptr; above = above->Parent()) {
        watch.chain.push_back(above);
    }
    watch.world = parent->LocalToWorld();
    watch.valid = true;
    watch.moved = false;
    watch.chainChanged = false;
    watchOf[parent] = index;
    return index;
}

void PhysicsWorld::ReleaseWatch(int index) {
    if (index < 0) {
        return;
    }
    Watch& watch = watches[static_cast<std::size_t>(index)];
    if (--watch.users > 0) {
        return;
    }
    if (auto found = watchOf.find(watch.key); found != watchOf.end() && found->second == index) {
        watchOf.erase(found);
    }
    watch.node.Reset();
    watch.key = nullptr;
    watch.chain.clear();
    watch.valid = false;
    freeWatches.push_back(index);
}

void PhysicsWorld::UpdateWatches() {
    for (Watch& watch : watches) {
        if (watch.users <= 0) {
            continue;
        }
        SceneObject* node = watch.node.Get();
        if (node == nullptr) {
            watch.valid = false;
            watch.moved = true;
            watch.chainChanged = true;
            continue;
        }
        bool same = true;
        std::size_t depth = 0;
        for (const SceneObject* above = node->Parent(); above != nullptr; above = above->Parent(), ++depth) {
            if (depth >= watch.chain.size() || watch.chain[depth] != above) {
                same = false;
                break;
            }
        }
        if (same && depth != watch.chain.size()) {
            same = false;
        }
        watch.chainChanged = !same;
        if (!same) {
            watch.chain.clear();
            for (const SceneObject* above = node->Parent(); above != nullptr; above = above->Parent()) {
                watch.chain.push_back(above);
            }
        }
        const Mat4 world = node->LocalToWorld();
        // Bit for bit: a body below it that stood still is placed again only when this changed.
        watch.moved = !watch.valid || std::memcmp(&world, &watch.world, sizeof world) != 0;
        watch.world = world;
        watch.valid = true;
    }
}

Mat4 PhysicsWorld::WorldMatrixOf(std::uint32_t slot) const {
    // The object keeps its world matrix until it or an ancestor moves, and works it out from its
    // parent's, which the watches have just asked for: the matrix of an object that is itself the
    // parent of colliders (a body with a trigger on a child) costs nothing more here.
    return identities[slot].object->LocalToWorld();
}

bool PhysicsWorld::StandsAsPlaced(std::uint32_t slot) const {
    // Placed again it would land exactly where it is: neither it nor its shape, nor its parent's world
    // placement, changed since a placement put it there.
    const Proxy& proxy = proxies[slot];
    if (!proxy.placedFromWatch || proxy.shapeDirty || proxy.watch < 0) {
        return false;
    }
    const SceneObject& object = *identities[slot].object;
    if (object.Parent() != proxy.parent) {
        return false;
    }
    const Watch& watch = watches[static_cast<std::size_t>(proxy.watch)];
    if (!watch.valid || watch.moved || watch.chainChanged) {
        return false;
    }
    const Vec3 position = object.LocalPosition();
    const Quat rotation = object.LocalRotation();
    const Vec3 scale = object.LocalScale();
    return std::memcmp(&position, &proxy.localPosition, sizeof position) == 0 &&
           std::memcmp(&rotation, &proxy.localRotation, sizeof rotation) == 0 &&
           std::memcmp(&scale, &proxy.localScale, sizeof scale) == 0;
}

void PhysicsWorld::Place(std::uint32_t slot, const Mat4& world) {
    Proxy& proxy = proxies[slot];
    ShapeData& shape = shapes[slot];
    const SceneObject& object = *identities[slot].object;
    const Collider& collider = *identities[slot].collider;
    proxy.placedFromWatch = false;
    proxy.localPosition = object.LocalPosition();
    proxy.localRotation = object.LocalRotation();
    proxy.localScale = object.LocalScale();
    proxy.shapeDirty = false;
    identities[slot].layer = object.layer;
    identities[slot].isTrigger = collider.isTrigger;
    identities[slot].staysIgnoredFrom = collider.staysIgnoredFrom;

    // The world matrix's columns are the object's axes times its world scale. They are square to each
    // other unless a parent's uneven scale shears a turned child; the box then keeps the first axis and
    // squares the others to it.
    const Vec3 columns[3] = {Vec3(world[0]), Vec3(world[1]), Vec3(world[2])};
    const float lengths[3] = {glm::length(columns[0]), glm::length(columns[1]), glm::length(columns[2])};
    Vec3 axes[3];
    axes[0] = lengths[0] > 1e-12f ? columns[0] / lengths[0] : Maths::Right;
    Vec3 second = columns[1] - glm::dot(columns[1], axes[0]) * axes[0];
    if (glm::length(second) <= 1e-12f) {
        second = glm::cross(axes[0], std::abs(axes[0].y) < 0.9f ? Maths::Up : Maths::Right);
    }
    axes[1] = glm::normalize(second);
    axes[2] = glm::cross(axes[0], axes[1]);

    const Vec3 centre = Vec3(world * Vec4(collider.Center(), 1.0f));
    shape.box.centre = centre;
    for (int i = 0; i < 3; ++i) {
        shape.box.axes[i] = axes[i];
    }
    if (collider.GetShape() == Collider::Shape::Sphere) {
        const float radius = std::abs(static_cast<const SphereCollider&>(collider).Radius());
        shape.radius = radius * std::max({lengths[0], lengths[1], lengths[2]});
        shape.box.halfSize = Vec3(shape.radius);
        bounds[slot] = Physics::BoundsOf(SphereOf(shape.box, shape.radius));
    } else {
        const Vec3 size = glm::abs(static_cast<const BoxCollider&>(collider).Size());
        shape.radius = -1.0f;
        shape.box.halfSize = Vec3(size.x * lengths[0], size.y * lengths[1], size.z * lengths[2]) * 0.5f;
        bounds[slot] = Physics::BoundsOf(shape.box);
    }
    if (!IsFinite(bounds[slot]) && !proxy.warned) {
        proxy.warned = true;
        Log::Warning(
            "physics: the collider on \"" + object.Path() +
            "\" has a position, rotation, scale or size that is not a finite number; it is left out");
    }
}

void PhysicsWorld::AddToList(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    auto& list = proxy.moving ? movingSlots : staticSlots;
    proxy.listIndex = static_cast<int>(list.size());
    list.push_back(slot);
}

void PhysicsWorld::RemoveFromList(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    auto& list = proxy.moving ? movingSlots : staticSlots;
    const auto index = static_cast<std::size_t>(proxy.listIndex);
    if (index < list.size() && list[index] == slot) {
        list[index] = list.back();
        proxies[list[index]].listIndex = static_cast<int>(index);
        list.pop_back();
    }
    proxy.listIndex = -1;
}

void PhysicsWorld::Reclassify(std::uint32_t slot, std::vector<std::uint32_t>& rebin) {
    if (identities[slot].collider == nullptr || !proxies[slot].reclassify) {
        return;
    }
    proxies[slot].reclassify = false;
    SceneObject* object = identities[slot].object;
    SceneObject* parent = object->Parent();
    if (parent != proxies[slot].parent ||
        (proxies[slot].watch >= 0 && !watches[static_cast<std::size_t>(proxies[slot].watch)].valid)) {
        const int watch = AcquireWatch(parent);
        ReleaseWatch(proxies[slot].watch);
        proxies[slot].watch = watch;
        proxies[slot].parent = parent;
    }
    Proxy& proxy = proxies[slot];
    const RigidBody* body = FindBody(object);
    bodies[slot] = body;
    const bool moving = body != nullptr;
    if (moving != proxy.moving) {
        // Who keeps the pairs changes: they are carried over and matched with this step's overlaps,
        // so a pair that goes on overlapping sees neither a leave nor a second enter.
        CarryPairs(slot);
        if (!proxy.moving) {
            Unbin(slot);
        }
        RemoveFromList(slot);
        proxy.moving = moving;
        AddToList(slot);
        if (!moving) {
            rebin.push_back(slot);
        }
    }
    Place(slot, WorldMatrixOf(slot));
}

void PhysicsWorld::CarryPairs(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    Collider* self = identities[slot].collider;
    for (const Partner& entry : proxy.owned) {
        EraseHolder(proxies[entry.slot].holders, slot);
        carried[PairKey(slot, entry.slot)] = {entry.delivered, self, identities[entry.slot].collider};
    }
    for (std::uint32_t holder : proxy.holders) {
        Partner* entry = FindPartner(holder, slot);
        if (entry == nullptr) {
            continue;
        }
        carried[PairKey(holder, slot)] = {entry->delivered, identities[holder].collider, self};
        ErasePartner(proxies[holder].owned, slot);
    }
    proxy.owned.clear();
    proxy.holders.clear();
}

void PhysicsWorld::SyncTransforms() {
    Sync(false);
}

void PhysicsWorld::SyncIfStale() {
    const Engine* engine = Engine::Current();
    const std::uint64_t phase = engine != nullptr ? engine->Stamp() : 0;
    if (needsSync || syncedFrame != Time::FrameCount() || syncedStamp != phase) {
        Sync(false);
    }
}

void PhysicsWorld::Sync(bool forStep) {
    UpdateWatches();
    auto flag = [this](std::uint32_t slot) {
        if (!proxies[slot].reclassify) {
            proxies[slot].reclassify = true;
            reclassifySlots.push_back(slot);
        }
    };
    auto reparented = [this](std::uint32_t slot) {
        const Proxy& proxy = proxies[slot];
        if (identities[slot].object->Parent() != proxy.parent) {
            return true;
        }
        if (proxy.watch < 0) {
            return false;
        }
        const Watch& watch = watches[static_cast<std::size_t>(proxy.watch)];
        return watch.chainChanged || !watch.valid;
    };

    for (std::uint32_t slot : movingSlots) {
        if (reparented(slot)) {
            flag(slot);
        }
        if (StandsAsPlaced(slot)) {
            // Where it stands is known; what it is may have changed all the same.
            Identity& identity = identities[slot];
            identity.layer = identity.object->layer;
            identity.isTrigger = identity.collider->isTrigger;
            identity.staysIgnoredFrom = identity.collider->staysIgnoredFrom;
            continue;
        }
        const Proxy& proxy = proxies[slot];
        const bool fromWatch = identities[slot].object->Parent() == proxy.parent && proxy.watch >= 0 &&
                               watches[static_cast<std::size_t>(proxy.watch)].valid;
        Place(slot, WorldMatrixOf(slot));
        proxies[slot].placedFromWatch = fromWatch;
    }
    // Scenery is looked at only where something moved since the last placement: below the objects
    // whose placement or parent changed, the colliders added since, and those whose shape changed.
    const std::uint64_t since = syncedEpoch;
    syncedEpoch = SceneObject::AdvanceTransformEpoch();
    touchedScenery.clear();
    if (const Engine* engine = Engine::Current()) {
        const Scene& scene = const_cast<Engine*>(engine)->GetScene();
        for (int i = 0; i < scene.RootCount(); ++i) {
            FindMovedScenery(*scene.Root(i), since);
        }
    }
    touchedScenery.insert(touchedScenery.end(), freshScenery.begin(), freshScenery.end());
    freshScenery.clear();
    ++placements;
    for (std::uint32_t slot : touchedScenery) {
        if (identities[slot].collider == nullptr || proxies[slot].moving ||
            proxies[slot].syncedPlacement == placements) {
            continue;
        }
        proxies[slot].syncedPlacement = placements; // once a placement
        if (reparented(slot)) {
            flag(slot);
        }
        Place(slot, WorldMatrixOf(slot));
        unbinned.push_back(slot);
    }
    if (forStep && !reclassifySlots.empty()) {
        std::vector<std::uint32_t> list;
        list.swap(reclassifySlots);
        for (std::uint32_t slot : list) {
            Reclassify(slot, unbinned);
        }
    }

    // Scenery into the grid: one piece at a time, or all again when the grid must grow or most moved
    // (the map's turn by 45 degrees moves every tile at once).
    bool rebuild = cellsX == 0 && liveCount > 0;
    if (!rebuild) {
        for (std::uint32_t slot : unbinned) {
            if (identities[slot].collider != nullptr && !proxies[slot].moving && !Covers(bounds[slot])) {
                rebuild = true;
                break;
            }
        }
    }
    if (!rebuild) {
        for (std::uint32_t slot : movingSlots) {
            if (!Covers(bounds[slot])) {
                rebuild = true;
                break;
            }
        }
    }
    if (unbinned.size() > staticSlots.size() / 4 + 64) {
        rebuild = true;
    }
    if (rebuild) {
        RebuildGrid();
    } else {
        for (std::uint32_t slot : unbinned) {
            if (identities[slot].collider != nullptr && !proxies[slot].moving) {
                Unbin(slot);
                Bin(slot);
            }
        }
    }
    unbinned.clear();
    BinMoving();

    needsSync = false;
    syncedFrame = Time::FrameCount();
    const Engine* engine = Engine::Current();
    syncedStamp = engine != nullptr ? engine->Stamp() : 0;
}

// --- the grid ----------------------------------------------------------------------------------

int PhysicsWorld::CellX(float x) const {
    const float at = (x - originX) / cellSize;
    if (!(at > 0.0f)) {
        return 0; // also a NaN
    }
    if (at >= static_cast<float>(cellsX - 1)) {
        return cellsX - 1;
    }
    return static_cast<int>(at);
}

int PhysicsWorld::CellZ(float z) const {
    const float at = (z - originZ) / cellSize;
    if (!(at > 0.0f)) {
        return 0;
    }
    if (at >= static_cast<float>(cellsZ - 1)) {
        return cellsZ - 1;
    }
    return static_cast<int>(at);
}

PhysicsWorld::CellRange PhysicsWorld::RangeOf(const Physics::Aabb& box) const {
    return {CellX(box.min.x), CellZ(box.min.z), CellX(box.max.x), CellZ(box.max.z)};
}

bool PhysicsWorld::Covers(const Physics::Aabb& box) const {
    if (!IsFinite(box)) {
        return true; // left out anyway
    }
    return box.min.x >= originX && box.min.z >= originZ &&
           box.max.x <= originX + static_cast<float>(cellsX) * cellSize &&
           box.max.z <= originZ + static_cast<float>(cellsZ) * cellSize;
}

Physics::CellItem PhysicsWorld::ItemOf(std::uint32_t slot) const {
    Physics::CellItem item;
    item.slot = slot;
    item.isTrigger = identities[slot].isTrigger;
    item.isSphere = shapes[slot].IsSphere();
    item.bounds = bounds[slot];
    item.box = shapes[slot].box;
    item.radius = shapes[slot].radius;
    return item;
}

namespace {

// Which of a cell's four lists holds a collider whose cells begin at (x0, z0).
int ListOf(int x, int z, int x0, int z0) {
    return (x0 < x ? 1 : 0) | (z0 < z ? 2 : 0);
}

} // namespace

void PhysicsWorld::Bin(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    const Physics::Aabb& box = bounds[slot];
    if (cellsX == 0 || !IsFinite(box)) {
        proxy.cells = {};
        return;
    }
    const CellRange range = RangeOf(box);
    proxy.cells = range;
    const Physics::CellItem item = ItemOf(slot);
    for (int z = range.z0; z <= range.z1; ++z) {
        for (int x = range.x0; x <= range.x1; ++x) {
            cells[static_cast<std::size_t>(z * cellsX + x)].statics[ListOf(x, z, range.x0, range.z0)].Add(
                item);
        }
    }
    staticMinY = std::min(staticMinY, box.min.y);
    staticMaxY = std::max(staticMaxY, box.max.y);
}

void PhysicsWorld::Unbin(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    const CellRange range = proxy.cells;
    for (int z = range.z0; z <= range.z1; ++z) {
        for (int x = range.x0; x <= range.x1; ++x) {
            cells[static_cast<std::size_t>(z * cellsX + x)].statics[ListOf(x, z, range.x0, range.z0)].Remove(
                slot);
        }
    }
    proxy.cells = {};
}

void PhysicsWorld::RebuildGrid() {
    Physics::Aabb area{Vec3(Infinity), Vec3(-Infinity)};
    auto include = [&area](const Physics::Aabb& box) {
        if (IsFinite(box)) {
            area.min = glm::min(area.min, box.min);
            area.max = glm::max(area.max, box.max);
        }
    };
    for (std::uint32_t slot : staticSlots) {
        include(bounds[slot]);
    }
    for (std::uint32_t slot : movingSlots) {
        include(bounds[slot]);
    }
    for (Cell& cell : cells) {
        for (int list = 0; list < 4; ++list) {
            cell.statics[list].Clear();
            cell.moving[list].Clear();
        }
    }
    movingCells.clear();
    movingBinned = false;
    for (std::uint32_t slot : staticSlots) {
        proxies[slot].cells = {};
    }
    if (!(area.min.x <= area.max.x)) {
        area = {Vec3(0.0f), Vec3(0.0f)}; // nothing finite: one small grid all the same
    }
    const float width = area.max.x - area.min.x;
    const float depth = area.max.z - area.min.z;
    const float margin = GridMargin + 0.25f * std::max(width, depth);
    const float extentX = width + 2.0f * margin;
    const float extentZ = depth + 2.0f * margin;
    cellSize = std::max(BaseCellSize, std::max(extentX, extentZ) / static_cast<float>(MaxCellsPerSide));
    cellsX = std::max(1, static_cast<int>(std::ceil(extentX / cellSize)));
    cellsZ = std::max(1, static_cast<int>(std::ceil(extentZ / cellSize)));
    originX = area.min.x - margin;
    originZ = area.min.z - margin;
    cells.resize(static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsZ));
    movingListed.assign(cells.size(), 0);
    refillMarks.assign(cells.size() * 4, 0);
    staticMinY = Infinity;
    staticMaxY = -Infinity;
    for (std::uint32_t slot : staticSlots) {
        Bin(slot);
    }
}

namespace {

// Bit for bit, so that nothing left as it was could read differently: all but the bounds and the centre.
// A sphere's turn is not written (its lanes keep the world's axes), so only its radius counts.
bool SameShape(const Physics::CellItem& a, const Physics::CellItem& b) {
    if (a.slot != b.slot || a.isTrigger != b.isTrigger || a.isSphere != b.isSphere ||
        std::memcmp(&a.radius, &b.radius, sizeof a.radius) != 0) {
        return false;
    }
    return a.isSphere || (std::memcmp(&a.box.axes, &b.box.axes, sizeof a.box.axes) == 0 &&
                          std::memcmp(&a.box.halfSize, &b.box.halfSize, sizeof a.box.halfSize) == 0);
}

bool SamePlace(const Physics::CellItem& a, const Physics::CellItem& b) {
    return std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds) == 0 &&
           std::memcmp(&a.box.centre, &b.box.centre, sizeof a.box.centre) == 0;
}

} // namespace

void PhysicsWorld::BinMoving() {
    ++binnings;
    movingMinY = Infinity;
    movingMaxY = -Infinity;
    // The lists come out as if emptied and filled again in the order of movingSlots. Bodies rarely
    // change cells from one step to the next: a cell that no body enters or leaves keeps its lists,
    // and each body's entries there are written over in place; only the cells bodies enter or leave
    // are filled again. When the bodies themselves change, everything is filled again.
    const bool afresh = !movingBinned || movingSlots != binnedSlots;
    if (afresh) {
        for (int index : movingCells) {
            for (auto& list : cells[static_cast<std::size_t>(index)].moving) {
                list.Clear();
            }
            movingListed[static_cast<std::size_t>(index)] = 0;
        }
        movingCells.clear();
        binnedSlots = movingSlots;
        movingBinned = true;
    }
    if (cellsX == 0) {
        return;
    }
    if (binnedBodies.size() < proxies.size()) {
        binnedBodies.resize(proxies.size());
    }
    if (++refillMark == 0) {
        std::fill(refillMarks.begin(), refillMarks.end(), 0u);
        refillMark = 1;
    }
    const std::uint32_t mark = refillMark;
    auto sameRange = [](const CellRange& a, const CellRange& b) {
        return a.x0 == b.x0 && a.z0 == b.z0 && a.x1 == b.x1 && a.z1 == b.z1;
    };
    // The one list of each of its cells that a body is in: only those lists change with it.
    auto refill = [&](const CellRange& range) {
        for (int z = range.z0; z <= range.z1; ++z) {
            for (int x = range.x0; x <= range.x1; ++x) {
                const int list = ListOf(x, z, range.x0, range.z0);
                const auto index = static_cast<std::size_t>((z * cellsX + x) * 4 + list);
                if (refillMarks[index] != mark) {
                    refillMarks[index] = mark;
                    cells[static_cast<std::size_t>(z * cellsX + x)].moving[list].Clear();
                }
            }
        }
    };
    for (std::uint32_t slot : movingSlots) {
        BinnedBody& binned = binnedBodies[slot];
        const Physics::Aabb& box = bounds[slot];
        const CellRange range = IsFinite(box) ? RangeOf(box) : CellRange{};
        if (afresh) {
            binned.range = {};
        }
        if (afresh || !sameRange(range, binned.range)) {
            refill(binned.range);
            refill(range);
        }
        binned.next = range;
    }
    for (std::uint32_t slot : movingSlots) {
        BinnedBody& binned = binnedBodies[slot];
        const CellRange range = binned.next;
        binned.binning = binnings;
        if (range.Empty()) {
            binned.range = range;
            continue;
        }
        const Physics::Aabb& box = bounds[slot];
        movingMinY = std::min(movingMinY, box.min.y);
        movingMaxY = std::max(movingMaxY, box.max.y);
        const Physics::CellItem item = ItemOf(slot);
        const bool sameCells = sameRange(range, binned.range);
        const bool sameShape = sameCells && SameShape(item, binned.item);
        const bool unchanged = sameShape && SamePlace(item, binned.item);
        if (!sameCells) {
            binned.lanes.resize(static_cast<std::size_t>(range.x1 - range.x0 + 1) *
                                static_cast<std::size_t>(range.z1 - range.z0 + 1));
        }
        std::size_t k = 0;
        for (int z = range.z0; z <= range.z1; ++z) {
            for (int x = range.x0; x <= range.x1; ++x, ++k) {
                const int index = z * cellsX + x;
                const int listIndex = ListOf(x, z, range.x0, range.z0);
                Physics::CellList& list = cells[static_cast<std::size_t>(index)].moving[listIndex];
                if (refillMarks[static_cast<std::size_t>(index * 4 + listIndex)] == mark) {
                    if (movingListed[static_cast<std::size_t>(index)] == 0) {
                        movingListed[static_cast<std::size_t>(index)] = 1;
                        movingCells.push_back(index);
                    }
                    binned.lanes[k] = static_cast<std::uint32_t>(list.Add(item));
                } else if (!sameShape) {
                    list.Set(binned.lanes[k], item);
                } else if (!unchanged) {
                    list.Move(binned.lanes[k], item);
                }
            }
        }
        binned.range = range;
        binned.item = item;
    }
}

std::uint32_t PhysicsWorld::NextStamp() {
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0u);
        stamp = 1;
    }
    return stamp;
}

// --- pairs -------------------------------------------------------------------------------------

void PhysicsWorld::FixedStep(float /*seconds*/) {
    if (liveCount == 0 && queuedLeaves.empty()) {
        return;
    }
    ++step;
    Sync(true);
    Detect();
    ResolveCarried();
    Deliver();
    needsSync = true; // the notifications may have moved things
}

void PhysicsWorld::Detect() {
    leaves.clear();
    enters.clear();
    for (std::size_t i = 0; i < movingSlots.size(); ++i) {
        const std::uint32_t slot = movingSlots[i];
        const std::size_t found = FindOverlaps(slot, foundScratch);
        Merge(slot, foundScratch.data(), found);
    }
}

std::size_t PhysicsWorld::FindOverlaps(std::uint32_t slot, std::vector<std::uint32_t>& found) {
    const Physics::Aabb box = bounds[slot];
    if (cellsX == 0) {
        return 0;
    }
    // The cells the last binning put it in, when that binning saw its bounds as they are (none when
    // they are not finite numbers).
    CellRange range;
    if (slot < binnedBodies.size() && binnedBodies[slot].binning == binnings) {
        range = binnedBodies[slot].range;
    } else if (IsFinite(box)) {
        range = RangeOf(box);
    }
    if (range.Empty()) {
        return 0;
    }
    const ShapeData& self = shapes[slot];
    // Every list of the cells this collider covers, except those holding colliders that begin further
    // left or down, which were met in an earlier cell unless this is the first cell that way. In each
    // cell a list's scenery comes before its bodies.
    const auto covered =
        static_cast<std::size_t>(range.x1 - range.x0 + 1) * static_cast<std::size_t>(range.z1 - range.z0 + 1);
    if (listsScratch.size() < covered * 8) {
        listsScratch.resize(covered * 8);
    }
    Physics::ListToRead* lists = listsScratch.data();
    std::size_t listCount = 0;
    std::size_t most = 0;
    auto take = [&](const Physics::CellList& list, bool ofBodies) {
        if (list.Size() != 0) {
            lists[listCount++] = {&list, ofBodies};
            most += list.Size();
        }
    };
    for (int z = range.z0; z <= range.z1; ++z) {
        const Cell* row = &cells[static_cast<std::size_t>(z * cellsX)];
        for (int x = range.x0; x <= range.x1; ++x) {
            const Cell& cell = row[x];
            take(cell.statics[0], false);
            take(cell.moving[0], true);
            if (x == range.x0) {
                take(cell.statics[1], false);
                take(cell.moving[1], true);
            }
            if (z == range.z0) {
                take(cell.statics[2], false);
                take(cell.moving[2], true);
                if (x == range.x0) {
                    take(cell.statics[3], false);
                    take(cell.moving[3], true);
                }
            }
        }
    }
    // The sphere test writes a little past what it finds. The buffer only grows, and what it held
    // before is written over, never cleared.
    if (found.size() < most + 4) {
        found.resize(most + 4);
    }
    std::size_t count = 0;
    // Of two bodies, the one in the lower slot keeps the pair.
    if (self.IsSphere()) {
        // Nearly every body's trigger: four colliders of a list are tested at once.
        Physics::SphereQuery query;
        query.bounds = box;
        query.centre = self.box.centre;
        query.radius = self.radius;
        query.isTrigger = identities[slot].isTrigger;
        query.firstSlot = slot;
        query.body = bodies[slot];
        query.bodies = bodies.data();
        Physics::CellList::FindTouching(query, lists, listCount, found.data(), count);
    } else {
        // A box: the farmer's or an animal's body.
        Physics::BoxQuery query;
        query.bounds = box;
        query.box = self.box;
        query.upright = self.box.axes[1] == Maths::Up;
        query.isTrigger = identities[slot].isTrigger;
        query.firstSlot = slot;
        query.body = bodies[slot];
        query.bodies = bodies.data();
        Physics::CellList::FindTouching(query, lists, listCount, found.data(), count);
    }
    return count;
}

void PhysicsWorld::Merge(std::uint32_t slot, const std::uint32_t* found, std::size_t foundCount) {
    const std::uint32_t generation = identities[slot].generation;
    auto pairEvent = [&](std::uint32_t other) {
        return PairEvent{slot, other, generation, identities[other].generation};
    };
    // A pair still overlapping keeps what it was told; only those whose enter is still due are due again.
    auto goOn = [&](Partner& entry) {
        entry.fresh = !entry.delivered;
        if (!entry.delivered) {
            enters.push_back(pairEvent(entry.slot));
        }
    };
    std::vector<Partner>& old = proxies[slot].owned;
    // Most steps a body overlaps what it overlapped before in the same order, or gains or loses a few
    // somewhere in the middle: the runs the two lists begin and end with are matched in place, and
    // only what lies between them is matched by marks.
    const std::size_t shorter = std::min(old.size(), foundCount);
    // Through a pointer of its own: the list is not resized here, but the compiler cannot know that
    // pushing an event leaves the vector itself alone, and would read its start again every time.
    Partner* const entries = old.data();
    std::size_t head = 0;
    for (; head < shorter && entries[head].slot == found[head]; ++head) {
        if (!entries[head].Settled()) {
            goOn(entries[head]);
        }
    }
    if (head == old.size() && head == foundCount) {
        return;
    }
    std::size_t tail = 0;
    while (tail < shorter - head && old[old.size() - 1 - tail].slot == found[foundCount - 1 - tail]) {
        ++tail;
    }
    const std::size_t oldEnd = old.size() - tail;
    const std::size_t foundEnd = foundCount - tail;

    // Mark the old partners between the runs, then match this step's overlaps against the marks.
    const std::uint32_t mark = NextStamp();
    for (std::size_t i = head; i < oldEnd; ++i) {
        stamps[old[i].slot] = mark;
        places[old[i].slot] = static_cast<std::uint32_t>(i);
    }
    // Filled in order, never cleared first: growing it would only set what is written next.
    mergeScratch.clear();
    mergeScratch.reserve(foundCount);
    mergeScratch.insert(mergeScratch.end(), old.begin(), old.begin() + static_cast<std::ptrdiff_t>(head));
    for (std::size_t i = head; i < foundEnd; ++i) {
        const std::uint32_t other = found[i];
        if (stamps[other] == mark) {
            Partner entry = old[places[other]];
            stamps[other] = 0; // still overlapping: not a leave
            goOn(entry);
            mergeScratch.push_back(entry);
        } else {
            mergeScratch.push_back({other, false, true});
            proxies[other].holders.push_back(slot);
            enters.push_back(pairEvent(other));
        }
    }
    for (std::size_t i = 0; i < tail; ++i) {
        Partner& entry = mergeScratch.emplace_back(old[oldEnd + i]);
        goOn(entry);
    }
    for (std::size_t i = head; i < oldEnd; ++i) {
        const Partner& entry = old[i];
        if (stamps[entry.slot] == mark) {
            EraseHolder(proxies[entry.slot].holders, slot);
            if (entry.delivered) {
                leaves.push_back({identities[slot].collider, identities[entry.slot].collider});
            }
        }
    }
    old.swap(mergeScratch);
}

void PhysicsWorld::ResolveCarried() {
    if (carried.empty()) {
        return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < enters.size(); ++i) {
        const PairEvent event = enters[i];
        auto found = carried.find(PairKey(event.owner, event.partner));
        if (found != carried.end()) {
            const bool delivered = found->second.delivered;
            carried.erase(found);
            if (delivered) {
                // The pair goes on: it hears a stay, as if nothing had happened.
                if (Partner* entry = FindPartner(event.owner, event.partner)) {
                    entry->delivered = true;
                    entry->fresh = false;
                }
                continue;
            }
        }
        enters[kept++] = event;
    }
    enters.resize(kept);
    for (const auto& [key, pair] : carried) {
        if (pair.delivered) {
            leaves.push_back({pair.owner, pair.partner});
        }
    }
    carried.clear();
}

void PhysicsWorld::Deliver() {
    delivering = true;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        DeliverLeave(leaves[i]);
        DeliverQueued();
    }
    GatherListeners();
    for (std::size_t i = 0; i < enters.size(); ++i) {
        DeliverEnter(enters[i]);
        DeliverQueued();
    }
    DeliverStays();
    delivering = false;
    DeliverQueued();
}

void PhysicsWorld::DeliverQueued() {
    for (std::size_t i = 0; i < queuedLeaves.size(); ++i) {
        const LeaveEvent event = queuedLeaves[i];
        DeliverLeave(event);
    }
    queuedLeaves.clear();
}

void PhysicsWorld::DeliverEnter(const PairEvent& event) {
    // A pair whose collider left during this step's notifications has been told, or ended silently.
    const Identity& owner = identities[event.owner];
    const Identity& partner = identities[event.partner];
    if (owner.generation != event.ownerGeneration || partner.generation != event.partnerGeneration ||
        owner.collider == nullptr || partner.collider == nullptr) {
        return;
    }
    Partner* entry = FindPartner(event.owner, event.partner);
    if (entry == nullptr) {
        return;
    }
    entry->delivered = true; // before the callbacks, so a leave they cause is delivered too
    DeliverPairTo<EventKind::Enter>(event.owner, event.partner);
}

void PhysicsWorld::DeliverStays() {
    // Every pair that was there before this step and still is, body by body. The lists are copied
    // first: the callbacks may end pairs or add colliders. While no collider has left since the copy,
    // every pair in it is still there.
    ownerScratch.assign(movingSlots.begin(), movingSlots.end());
    ownerGenerations.resize(ownerScratch.size());
    for (std::size_t i = 0; i < ownerScratch.size(); ++i) {
        ownerGenerations[i] = identities[ownerScratch[i]].generation;
    }
    for (std::size_t i = 0; i < ownerScratch.size(); ++i) {
        const std::uint32_t owner = ownerScratch[i];
        if (identities[owner].generation != ownerGenerations[i] || identities[owner].collider == nullptr) {
            continue;
        }
        const std::vector<Partner>& owned = proxies[owner].owned;
        const std::size_t partnerCount = owned.size();
        // The scratch lists only ever grow: sized down and up again for every body, they would be
        // cleared anew each time.
        if (runScratch.size() < partnerCount) {
            runScratch.resize(partnerCount);
            runEntries.resize(partnerCount);
        }
        // The copy is kept from step to step with the runs it makes: most steps a body's pairs and who
        // hears them are what they were.
        StayRuns& kept = stayRuns[owner];
        if (kept.quietVersion != quietVersion || kept.count != partnerCount ||
            (partnerCount != 0 &&
             std::memcmp(kept.partners.data(), owned.data(), partnerCount * sizeof(Partner)) != 0)) {
            MakeStayRuns(kept, owned);
        }
        // Read through pointers from here on: a callback that adds a collider may move `kept` itself,
        // though not what its lists hold.
        const Partner* partners = kept.partners.data();
        Collider* const* quietRun = kept.quiet.data();
        const std::uint32_t* quietAt = kept.quietAt.data();
        const std::uint32_t* loudAt = kept.loudAt.data();
        const std::uint32_t* quietBefore = kept.quietBefore.data();
        const std::size_t quietCount = kept.quietCount;
        const std::size_t loudCount = kept.loudCount;
        Collider** run = runScratch.data();
        std::uint32_t* runAt = runEntries.data();
        const std::uint64_t base = removals;
        const auto stillThere = [&](const Partner& entry) {
            return removals == base || (identities[owner].generation == ownerGenerations[i] &&
                                        FindPartner(owner, entry.slot) != nullptr);
        };
        const auto ignores = [](int mask, int layer) {
            return mask != 0 && layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
        };
        std::size_t next = 0;
        // While nothing has left, the kept runs are told as they are, up to the next pair whose partner
        // side has listeners for stays; that pair is told on its own, as below.
        for (std::size_t quiet = 0, loud = 0; next < partnerCount && removals == base;) {
            Component* single = SingleStayListener(owner);
            if (single == nullptr) {
                break;
            }
            const Identity* ids = identities.data();
            const int ownerMask = ids[owner].staysIgnoredFrom;
            const int ownerLayer = ids[owner].object->layer;
            while (loud < loudCount && loudAt[loud] < next) {
                ++loud;
            }
            std::size_t stop = partnerCount;
            std::size_t quietEnd = quietCount; // the quiet pairs before `stop`
            Collider* alone = nullptr;         // the owner's side alone hears the pair at `stop`
            for (; loud < loudCount; ++loud) {
                const Identity& other = ids[partners[loudAt[loud]].slot];
                if (!ignores(other.staysIgnoredFrom, ownerLayer)) {
                    stop = loudAt[loud];
                    quietEnd = quietBefore[loud];
                    break;
                }
                if (!ignores(ownerMask, other.object->layer)) {
                    stop = loudAt[loud];
                    quietEnd = quietBefore[loud];
                    alone = other.collider;
                    break;
                }
            }
            // `quiet` is the first of the kept runs' pairs from `next` on.
            if (quietEnd > quiet || alone != nullptr) {
                Collider* const one[1] = {alone};
                Collider* const* told = quietEnd > quiet ? quietRun + quiet : one;
                const std::size_t length = quietEnd > quiet ? quietEnd - quiet : 1;
                const std::size_t count =
                    std::clamp<std::size_t>(single->OnTriggerStays(told, length), 1, length);
                if ((single->emptyCallbacks & Component::EmptyTriggerStay) != 0) {
                    identities[owner].listenersKnown = false;
                }
                if (quietEnd > quiet) {
                    next = count == length ? stop : quietAt[quiet + count - 1] + 1;
                    quiet += count;
                } else {
                    next = stop + 1;
                }
                if (!queuedLeaves.empty()) {
                    DeliverQueued();
                }
                continue;
            }
            if (stop == partnerCount) {
                next = partnerCount; // only pairs that hear nothing this step
                break;
            }
            // Both sides hear it: one by one.
            next = stop + 1;
            DeliverPairTo<EventKind::Stay>(owner, partners[stop].slot);
            if (!queuedLeaves.empty()) {
                DeliverQueued();
            }
        }
        while (next < partnerCount) {
            // A run of pairs whose partner side hears no stays goes to the owner's one listener at
            // once; nothing but that listener runs in between, so it is told exactly what it would
            // have been told pair by pair.
            Component* single = SingleStayListener(owner);
            std::size_t runLength = 0;
            std::size_t end = next;
            // While nothing has left since the copy, every pair in it is still there; nothing runs while
            // the run is gathered.
            const auto gatherRun = [&](auto checked) {
                Collider* const* quietOnes = quietColliders.data();
                const Identity* ids = identities.data();
                const std::size_t size = partnerCount;
                // A pair whose partner side has listeners for stays: when that side does without this
                // stay, the owner's side alone may hear it, or neither. The owner's side is read once, as no
                // layer changes while the run is gathered.
                const int ownerMask = ids[owner].staysIgnoredFrom;
                const int ownerLayer = ids[owner].object->layer;
                for (; end < size; ++end) {
                    const Partner entry = partners[end];
                    if (!entry.Settled()) {
                        continue;
                    }
                    if constexpr (decltype(checked)::value) {
                        if (!stillThere(entry)) {
                            continue;
                        }
                    }
                    Collider* quiet = quietOnes[entry.slot];
                    if (quiet == nullptr) {
                        const Identity& other = ids[entry.slot];
                        if (!ignores(other.staysIgnoredFrom, ownerLayer)) {
                            break; // its side hears stays
                        }
                        if (ignores(ownerMask, other.object->layer)) {
                            continue; // and so would neither
                        }
                        quiet = other.collider;
                    }
                    run[runLength] = quiet;
                    runAt[runLength] = static_cast<std::uint32_t>(end);
                    ++runLength;
                }
            };
            if (single != nullptr) {
                if (removals == base) {
                    gatherRun(std::false_type{});
                } else {
                    gatherRun(std::true_type{});
                }
            }
            if (runLength > 0) {
                const std::size_t told =
                    std::clamp<std::size_t>(single->OnTriggerStays(run, runLength), 1, runLength);
                if ((single->emptyCallbacks & Component::EmptyTriggerStay) != 0) {
                    identities[owner].listenersKnown = false;
                }
                next = told == runLength ? end : runAt[told - 1] + 1;
                if (!queuedLeaves.empty()) {
                    DeliverQueued();
                }
                continue;
            }
            if (end > next && single != nullptr) {
                next = end; // only pairs that hear nothing this step
                continue;
            }
            const Partner& entry = partners[next++];
            if (entry.fresh || !entry.delivered || !stillThere(entry)) {
                continue;
            }
            DeliverPairTo<EventKind::Stay>(owner, entry.slot);
            if (!queuedLeaves.empty()) {
                DeliverQueued();
            }
        }
    }
}

void PhysicsWorld::MakeStayRuns(StayRuns& kept, const std::vector<Partner>& owned) {
    // The lists only grow, and are written in place.
    const std::size_t count = owned.size();
    if (kept.partners.size() < count) {
        kept.partners.resize(count);
        kept.quiet.resize(count);
        kept.quietAt.resize(count);
        kept.loudAt.resize(count);
        kept.quietBefore.resize(count);
    }
    if (count != 0) {
        std::memcpy(kept.partners.data(), owned.data(), count * sizeof(Partner));
    }
    const Partner* partners = kept.partners.data();
    Collider* const* quietOnes = quietColliders.data();
    Collider** quiet = kept.quiet.data();
    std::uint32_t* quietAt = kept.quietAt.data();
    std::uint32_t* loudAt = kept.loudAt.data();
    std::uint32_t* quietBefore = kept.quietBefore.data();
    std::size_t quietCount = 0;
    std::size_t loudCount = 0;
    for (std::size_t at = 0; at < count; ++at) {
        const Partner entry = partners[at];
        if (!entry.Settled()) {
            continue; // told nothing this step
        }
        Collider* collider = quietOnes[entry.slot];
        if (collider != nullptr) {
            quiet[quietCount] = collider;
            quietAt[quietCount++] = static_cast<std::uint32_t>(at);
        } else {
            quietBefore[loudCount] = static_cast<std::uint32_t>(quietCount);
            loudAt[loudCount++] = static_cast<std::uint32_t>(at);
        }
    }
    kept.count = count;
    kept.quietCount = quietCount;
    kept.loudCount = loudCount;
    kept.quietVersion = quietVersion;
}

bool PhysicsWorld::IgnoresStayFrom(std::uint32_t slot, const Collider& other) const {
    const int mask = identities[slot].staysIgnoredFrom;
    if (mask == 0) {
        return false;
    }
    const SceneObject* object = other.Object();
    if (object == nullptr) {
        return false;
    }
    const int layer = object->layer; // as it is now: a callback may have changed it
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

bool PhysicsWorld::HearsStays(std::uint32_t slot) const {
    return identities[slot].gatheredStep == step && !stayLists[slot].empty();
}

Component* PhysicsWorld::SingleStayListener(std::uint32_t slot) const {
    // As DeliverToSlot would find it for a pair whose other side hears nothing: the owner of a live
    // pair is active, so only the component's own state counts.
    if (!HearsStays(slot) || stayLists[slot].size() != 1) {
        return nullptr;
    }
    Component* component = stayLists[slot][0];
    if (component->destroyed || !component->enabled || !component->created ||
        (component->emptyCallbacks & Component::OneStayAtATime) != 0) {
        return nullptr;
    }
    return component;
}

template <PhysicsWorld::EventKind Kind>
void PhysicsWorld::DeliverPairTo(std::uint32_t owner, std::uint32_t partner) {
    Collider* ownerCollider = identities[owner].collider;
    Collider* partnerCollider = identities[partner].collider;
    const std::uint64_t before = removals;
    // The trigger's object first; of two triggers, the partner's (scenery such as a pickup).
    if (identities[partner].isTrigger) {
        DeliverToSlot<Kind>(partner, *ownerCollider, true);
        DeliverToSlot<Kind>(owner, *partnerCollider, removals == before);
    } else {
        DeliverToSlot<Kind>(owner, *partnerCollider, true);
        DeliverToSlot<Kind>(partner, *ownerCollider, removals == before);
    }
}

void PhysicsWorld::DeliverLeave(const LeaveEvent& event) {
    Collider& first = event.partner->isTrigger ? *event.partner : *event.owner;
    Collider& second = event.partner->isTrigger ? *event.owner : *event.partner;
    DeliverTo(EventKind::Leave, first, second);
    DeliverTo(EventKind::Leave, second, first);
}

void PhysicsWorld::Call(EventKind kind, Component& component, Collider& other) {
    switch (kind) {
    case EventKind::Enter:
        component.OnTriggerEnter(other);
        break;
    case EventKind::Stay:
        component.OnTriggerStay(other);
        break;
    case EventKind::Leave:
        component.OnTriggerLeave(other);
        break;
    }
}

bool PhysicsWorld::IsSilent(const Component& component) {
    // The engine's own components never react to triggers; telling them would only cost time, and
    // scenery (a tile: its model and its box) is most of what triggers meet.
    const Component::Cloner kind = component.cloner;
    if (kind == lastKind && kind != nullptr) {
        return lastKindSilent;
    }
    bool silent = false;
    if (auto found = silentKinds.find(kind); found != silentKinds.end()) {
        silent = found->second;
    } else {
        silent = dynamic_cast<const Collider*>(&component) != nullptr ||
                 dynamic_cast<const RigidBody*>(&component) != nullptr ||
                 dynamic_cast<const MeshRenderer*>(&component) != nullptr ||
                 dynamic_cast<const SkinnedMeshRenderer*>(&component) != nullptr ||
                 dynamic_cast<const SpriteRenderer*>(&component) != nullptr ||
                 dynamic_cast<const Camera*>(&component) != nullptr ||
                 dynamic_cast<const Light*>(&component) != nullptr;
        if (kind != nullptr) {
            silentKinds.emplace(kind, silent);
        }
    }
    lastKind = kind;
    lastKindSilent = silent;
    return silent;
}

void PhysicsWorld::GatherListeners() {
    // Every collider's list of listeners is brought up to date before any callback: looked at again
    // only when its object's components changed, which for a tile is never. Going through every
    // collider in slot order costs less than finding the few that are in no pair: nearly all are.
    quietColliders.resize(identities.size());
    Identity* const ids = identities.data();
    const std::size_t slots = identities.size();
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (slot + 8 < slots) {
            Prefetch(ids[slot + 8].object);
        }
        Identity& identity = ids[slot];
        const SceneObject* object = identity.object;
        if (object == nullptr) {
            continue;
        }
        identity.gatheredStep = step;
        const std::uint32_t version = object->ComponentsVersion();
        if (identity.listenersKnown && identity.listenerVersion == version) {
            continue; // quietColliders[slot] was set when the lists were
        }
        std::vector<Component*>& listeners = listenerLists[slot];
        std::vector<Component*>& stays = stayLists[slot];
        listeners.clear();
        stays.clear();
        for (int c = 0; c < object->ComponentCount(); ++c) {
            Component* component = object->ComponentAt(c);
            if (!component->destroyed && !IsSilent(*component)) {
                listeners.push_back(component);
                if ((component->emptyCallbacks & Component::EmptyTriggerStay) == 0) {
                    stays.push_back(component);
                }
            }
        }
        identity.listenersKnown = true;
        identity.listenerVersion = version;
        Collider* quiet = stays.empty() ? identity.collider : nullptr;
        if (quietColliders[slot] != quiet) {
            quietColliders[slot] = quiet;
            ++quietVersion; // the kept runs are made again
        }
    }
}

template <PhysicsWorld::EventKind Kind>
inline void PhysicsWorld::DeliverToSlot(std::uint32_t slot, Collider& other, bool knownActive) {
    // The lists change only when the notifications are gathered, before the first callback, so they
    // can be read in place. Most colliders met are scenery that nothing listens to.
    const std::vector<Component*>& listeners =
        Kind == EventKind::Stay ? stayLists[slot] : listenerLists[slot];
    if (listeners.empty() || identities[slot].gatheredStep != step) {
        return; // (a collider that joined during the notifications is told from the next step on)
    }
    if constexpr (Kind == EventKind::Stay) {
        if (IgnoresStayFrom(slot, other)) {
            return;
        }
    }
    // Both colliders of a live pair are registered, so their objects are active; after a callback
    // took a collider out, look again.
    SceneObject* object = identities[slot].object;
    if (!knownActive && !object->ActiveInHierarchy()) {
        return;
    }
    Component* const* list = listeners.data(); // stays put even if the list of lists grows
    const std::size_t count = listeners.size();
    const std::uint64_t before = removals;
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = list[i];
        if (component->destroyed || !component->enabled || !component->created) {
            continue;
        }
        if (removals != before && !object->ActiveInHierarchy()) {
            return; // an earlier callback deactivated or destroyed the object
        }
        if constexpr (Kind == EventKind::Enter) {
            component->OnTriggerEnter(other);
        } else if constexpr (Kind == EventKind::Stay) {
            component->OnTriggerStay(other);
            if ((component->emptyCallbacks & Component::EmptyTriggerStay) != 0) {
                identities[slot].listenersKnown = false; // it is left out from the next step on
            }
        } else {
            component->OnTriggerLeave(other);
        }
    }
}

void PhysicsWorld::DeliverTo(EventKind kind, Collider& side, Collider& other) {
    SceneObject* object = side.Object();
    if (object == nullptr || !object->IsAlive() || !object->ActiveInHierarchy()) {
        return;
    }
    // The callbacks may add or destroy components: go through the list as it was.
    std::vector<Component*> list;
    list.reserve(static_cast<std::size_t>(object->ComponentCount()));
    for (int i = 0; i < object->ComponentCount(); ++i) {
        list.push_back(object->ComponentAt(i));
    }
    const std::uint64_t before = removals;
    for (Component* component : list) {
        if (component->destroyed || !component->enabled || !component->created || IsSilent(*component)) {
            continue;
        }
        if (removals != before && !object->ActiveInHierarchy()) {
            return;
        }
        Call(kind, *component, other);
    }
}

void PhysicsWorld::ErasePartner(std::vector<Partner>& list, std::uint32_t slot) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].slot == slot) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

void PhysicsWorld::EraseHolder(std::vector<std::uint32_t>& list, std::uint32_t slot) {
    auto at = std::find(list.begin(), list.end(), slot);
    if (at != list.end()) {
        *at = list.back();
        list.pop_back();
    }
}

PhysicsWorld::Partner* PhysicsWorld::FindPartner(std::uint32_t owner, std::uint32_t partner) {
    for (Partner& entry : proxies[owner].owned) {
        if (entry.slot == partner) {
            return &entry;
        }
    }
    return nullptr;
}

// --- ray casts ---------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                           RaycastHit& hit) {
    if (liveCount == 0) {
        return false;
    }
    SyncIfStale();
    if (cellsX == 0) {
        return false;
    }
    // Only the part of the ray inside the space the colliders occupy needs walking.
    const float slack = 1e-3f;
    const Vec3 low(originX - slack, std::min(staticMinY, movingMinY) - slack, originZ - slack);
    const Vec3 high(originX + static_cast<float>(cellsX) * cellSize + slack,
                    std::max(staticMaxY, movingMaxY) + slack,
                    originZ + static_cast<float>(cellsZ) * cellSize + slack);
    float enter = 0.0f;
    float exit = maxDistance;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) < 1e-12f) {
            if (origin[axis] < low[axis] || origin[axis] > high[axis]) {
                return false;
            }
            continue;
        }
        float first = (low[axis] - origin[axis]) / direction[axis];
        float second = (high[axis] - origin[axis]) / direction[axis];
        if (first > second) {
            std::swap(first, second);
        }
        enter = std::max(enter, first);
        exit = std::min(exit, second);
        if (enter > exit) {
            return false;
        }
    }

    // Walk the cells the ray crosses on the ground plane, nearest first; stop once the best hit lies
    // within the cell being left, since every later cell is farther.
    const Vec3 start = origin + direction * enter;
    int x = CellX(start.x);
    int z = CellZ(start.z);
    const int stepX = direction.x > 0.0f ? 1 : -1;
    const int stepZ = direction.z > 0.0f ? 1 : -1;
    float nextX = Infinity;
    float nextZ = Infinity;
    float deltaX = Infinity;
    float deltaZ = Infinity;
    if (std::abs(direction.x) >= 1e-12f) {
        const float boundary = originX + static_cast<float>(x + (stepX > 0 ? 1 : 0)) * cellSize;
        nextX = (boundary - origin.x) / direction.x;
        deltaX = cellSize / std::abs(direction.x);
    }
    if (std::abs(direction.z) >= 1e-12f) {
        const float boundary = originZ + static_cast<float>(z + (stepZ > 0 ? 1 : 0)) * cellSize;
        nextZ = (boundary - origin.z) / direction.z;
        deltaZ = cellSize / std::abs(direction.z);
    }

    const std::uint32_t mark = NextStamp();
    float best = maxDistance;
    int found = -1;
    auto testList = [&](const Physics::CellList& list) {
        list.ForEachSlot([&](std::uint32_t slot) {
            if (stamps[slot] == mark) {
                return;
            }
            stamps[slot] = mark;
            const int layer = identities[slot].layer;
            if (layerMask != Physics::AllLayers &&
                (layer < 0 || layer >= 32 || (layerMask & (1 << layer)) == 0)) {
                return;
            }
            const ShapeData& shape = shapes[slot];
            float distance = 0.0f;
            const bool met =
                shape.IsSphere()
                    ? Physics::RayHit(origin, direction, SphereOf(shape.box, shape.radius), best, distance)
                    : Physics::RayHit(origin, direction, shape.box, best, distance);
            if (met && (found < 0 || distance < best)) {
                best = distance;
                found = static_cast<int>(slot);
            }
        });
    };
    for (;;) {
        const Cell& cell = cells[static_cast<std::size_t>(z * cellsX + x)];
        for (int list = 0; list < 4; ++list) {
            testList(cell.statics[list]);
            testList(cell.moving[list]);
        }
        const float leaving = std::min(nextX, nextZ);
        if ((found >= 0 && best <= leaving) || leaving > exit) {
            break;
        }
        if (nextX < nextZ) {
            x += stepX;
            nextX += deltaX;
            if (x < 0 || x >= cellsX) {
                break;
            }
        } else {
            z += stepZ;
            nextZ += deltaZ;
            if (z < 0 || z >= cellsZ) {
                break;
            }
        }
    }
    if (found < 0) {
        return false;
    }
    const Identity& identity = identities[static_cast<std::size_t>(found)];
    hit.collider = identity.collider;
    hit.object = identity.object;
    hit.distance = best;
    hit.point = origin + direction * best;
    return true;
}
