#include "platform/physics/PhysicsWorld.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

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

} // namespace

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld() {
    // Colliders outliving the world (they should not) must not reach back into it.
    for (Proxy& proxy : proxies) {
        if (proxy.collider != nullptr) {
            proxy.collider->entry.slot = -1;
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
        proxies.emplace_back();
        shapes.emplace_back();
        bounds.emplace_back();
        stamps.push_back(0);
    }
    const int watch = AcquireWatch(collider.Object()->Parent());
    Proxy& proxy = proxies[slot];
    proxy.collider = &collider;
    proxy.object = collider.Object();
    proxy.parent = proxy.object->Parent();
    proxy.watch = watch;
    proxy.shapeDirty = false;
    proxy.reclassify = false;
    proxy.warned = false;
    proxy.cells = {};
    proxy.owned.clear();
    proxy.holders.clear();
    const RigidBody* body = FindBody(proxy.object);
    shapes[slot].body = body;
    proxy.moving = body != nullptr;
    collider.entry.slot = static_cast<int>(slot);
    Place(slot, proxy.object->LocalToWorld());
    AddToList(slot);
    if (!proxy.moving) {
        unbinned.push_back(slot);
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
    std::vector<Event> ended;
    Proxy& proxy = proxies[slot];
    for (const Partner& entry : proxy.owned) {
        EraseHolder(proxies[entry.slot].holders, slot);
        if (entry.delivered) {
            ended.push_back({proxy.collider, proxies[entry.slot].collider, slot, entry.slot, proxy.generation,
                             proxies[entry.slot].generation});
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
            ended.push_back({proxies[holder].collider, proxy.collider, holder, slot,
                             proxies[holder].generation, proxy.generation});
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
    proxy.collider = nullptr;
    proxy.object = nullptr;
    proxy.parent = nullptr;
    proxy.reclassify = false;
    ++proxy.generation;
    shapes[slot].body = nullptr;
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
    for (const Event& event : ended) {
        DeliverEvent(EventKind::Leave, event, false);
    }
}

void PhysicsWorld::ShapeChanged(Collider& collider) {
    if (collider.entry.slot >= 0) {
        proxies[static_cast<std::size_t>(collider.entry.slot)].shapeDirty = true;
        needsSync = true;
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
            if (component->destroyed || !component->enabledCalled) {
                continue;
            }
            if (auto* body = dynamic_cast<RigidBody*>(component)) {
                return body;
            }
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
        watch.moved = !watch.valid || world != watch.world;
        watch.world = world;
        watch.valid = true;
    }
}

Mat4 PhysicsWorld::WorldMatrixOf(const Proxy& proxy) const {
    const SceneObject* parent = proxy.object->Parent();
    if (parent == nullptr) {
        return proxy.object->LocalMatrix();
    }
    if (parent == proxy.parent && proxy.watch >= 0) {
        const Watch& watch = watches[static_cast<std::size_t>(proxy.watch)];
        if (watch.valid) {
            return watch.world * proxy.object->LocalMatrix();
        }
    }
    return proxy.object->LocalToWorld();
}

void PhysicsWorld::Place(std::uint32_t slot, const Mat4& world) {
    Proxy& proxy = proxies[slot];
    ShapeData& shape = shapes[slot];
    const SceneObject& object = *proxy.object;
    const Collider& collider = *proxy.collider;
    proxy.localPosition = object.LocalPosition();
    proxy.localRotation = object.LocalRotation();
    proxy.localScale = object.LocalScale();
    proxy.shapeDirty = false;
    shape.layer = object.layer;
    shape.isTrigger = collider.isTrigger;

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
        shape.isSphere = true;
        shape.radius = radius * std::max({lengths[0], lengths[1], lengths[2]});
        shape.box.halfSize = Vec3(shape.radius);
        bounds[slot] = Physics::BoundsOf(SphereOf(shape.box, shape.radius));
    } else {
        const Vec3 size = glm::abs(static_cast<const BoxCollider&>(collider).Size());
        shape.isSphere = false;
        shape.radius = 0.0f;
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
    if (proxies[slot].collider == nullptr || !proxies[slot].reclassify) {
        return;
    }
    proxies[slot].reclassify = false;
    SceneObject* parent = proxies[slot].object->Parent();
    if (parent != proxies[slot].parent ||
        (proxies[slot].watch >= 0 && !watches[static_cast<std::size_t>(proxies[slot].watch)].valid)) {
        const int watch = AcquireWatch(parent);
        ReleaseWatch(proxies[slot].watch);
        proxies[slot].watch = watch;
        proxies[slot].parent = parent;
    }
    Proxy& proxy = proxies[slot];
    const RigidBody* body = FindBody(proxy.object);
    shapes[slot].body = body;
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
    Place(slot, WorldMatrixOf(proxy));
}

void PhysicsWorld::CarryPairs(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    for (const Partner& entry : proxy.owned) {
        EraseHolder(proxies[entry.slot].holders, slot);
        carried[PairKey(slot, entry.slot)] = {entry.delivered, proxy.collider, proxies[entry.slot].collider};
    }
    for (std::uint32_t holder : proxy.holders) {
        Partner* entry = FindPartner(holder, slot);
        if (entry == nullptr) {
            continue;
        }
        carried[PairKey(holder, slot)] = {entry->delivered, proxies[holder].collider, proxy.collider};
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
    auto reparented = [this](const Proxy& proxy) {
        if (proxy.object->Parent() != proxy.parent) {
            return true;
        }
        if (proxy.watch < 0) {
            return false;
        }
        const Watch& watch = watches[static_cast<std::size_t>(proxy.watch)];
        return watch.chainChanged || !watch.valid;
    };

    for (std::uint32_t slot : movingSlots) {
        const Proxy& proxy = proxies[slot];
        if (reparented(proxy)) {
            flag(slot);
        }
        Place(slot, WorldMatrixOf(proxy));
    }
    for (std::uint32_t slot : staticSlots) {
        const Proxy& proxy = proxies[slot];
        const SceneObject& object = *proxy.object;
        const bool moved = reparented(proxy);
        if (moved) {
            flag(slot);
        }
        if (moved || proxy.shapeDirty ||
            (proxy.watch >= 0 && watches[static_cast<std::size_t>(proxy.watch)].moved) ||
            object.LocalPosition() != proxy.localPosition || object.LocalRotation() != proxy.localRotation ||
            object.LocalScale() != proxy.localScale) {
            Place(slot, WorldMatrixOf(proxy));
            unbinned.push_back(slot);
        } else {
            shapes[slot].layer = object.layer;
            shapes[slot].isTrigger = proxy.collider->isTrigger;
        }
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
            if (proxies[slot].collider != nullptr && !proxies[slot].moving && !Covers(bounds[slot])) {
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
            if (proxies[slot].collider != nullptr && !proxies[slot].moving) {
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

void PhysicsWorld::Bin(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    const Physics::Aabb& box = bounds[slot];
    if (cellsX == 0 || !IsFinite(box)) {
        proxy.cells = {};
        return;
    }
    proxy.cells = RangeOf(box);
    for (int z = proxy.cells.z0; z <= proxy.cells.z1; ++z) {
        for (int x = proxy.cells.x0; x <= proxy.cells.x1; ++x) {
            cells[static_cast<std::size_t>(z * cellsX + x)].statics.push_back(slot);
        }
    }
    staticMinY = std::min(staticMinY, box.min.y);
    staticMaxY = std::max(staticMaxY, box.max.y);
}

void PhysicsWorld::Unbin(std::uint32_t slot) {
    Proxy& proxy = proxies[slot];
    for (int z = proxy.cells.z0; z <= proxy.cells.z1; ++z) {
        for (int x = proxy.cells.x0; x <= proxy.cells.x1; ++x) {
            EraseHolder(cells[static_cast<std::size_t>(z * cellsX + x)].statics, slot);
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
        cell.statics.clear();
        cell.moving.clear();
    }
    movingCells.clear();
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
    staticMinY = Infinity;
    staticMaxY = -Infinity;
    for (std::uint32_t slot : staticSlots) {
        Bin(slot);
    }
}

void PhysicsWorld::BinMoving() {
    for (int index : movingCells) {
        cells[static_cast<std::size_t>(index)].moving.clear();
    }
    movingCells.clear();
    movingMinY = Infinity;
    movingMaxY = -Infinity;
    if (cellsX == 0) {
        return;
    }
    for (std::uint32_t slot : movingSlots) {
        const Physics::Aabb& box = bounds[slot];
        if (!IsFinite(box)) {
            continue;
        }
        movingMinY = std::min(movingMinY, box.min.y);
        movingMaxY = std::max(movingMaxY, box.max.y);
        const CellRange range = RangeOf(box);
        for (int z = range.z0; z <= range.z1; ++z) {
            for (int x = range.x0; x <= range.x1; ++x) {
                const int index = z * cellsX + x;
                Cell& cell = cells[static_cast<std::size_t>(index)];
                if (cell.moving.empty()) {
                    movingCells.push_back(index);
                }
                cell.moving.push_back(slot);
            }
        }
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
    Sync(true);
    Detect();
    ResolveCarried();
    Deliver();
    needsSync = true; // the notifications may have moved things
}

void PhysicsWorld::Detect() {
    leaves.clear();
    enters.clear();
    stays.clear();
    for (std::size_t i = 0; i < movingSlots.size(); ++i) {
        const std::uint32_t slot = movingSlots[i];
        FindOverlaps(slot, foundScratch);
        Merge(slot, foundScratch);
    }
}

void PhysicsWorld::FindOverlaps(std::uint32_t slot, std::vector<std::uint32_t>& found) {
    found.clear();
    const Physics::Aabb box = bounds[slot];
    if (!IsFinite(box) || cellsX == 0) {
        return;
    }
    const ShapeData& self = shapes[slot];
    const std::uint32_t mark = NextStamp();
    auto consider = [&](std::uint32_t other) {
        if (stamps[other] == mark) {
            return;
        }
        stamps[other] = mark;
        if (!Physics::Overlaps(bounds[other], box)) {
            return;
        }
        const ShapeData& shape = shapes[other];
        if ((!self.isTrigger && !shape.isTrigger) || shape.body == self.body) {
            return;
        }
        bool touching = false;
        if (self.isSphere) {
            touching = shape.isSphere ? Physics::Overlap(SphereOf(self.box, self.radius),
                                                         SphereOf(shape.box, shape.radius))
                                      : Physics::Overlap(SphereOf(self.box, self.radius), shape.box);
        } else {
            touching = shape.isSphere ? Physics::Overlap(SphereOf(shape.box, shape.radius), self.box)
                                      : Physics::Overlap(self.box, shape.box);
        }
        if (touching) {
            found.push_back(other);
        }
    };
    const CellRange range = RangeOf(box);
    for (int z = range.z0; z <= range.z1; ++z) {
        for (int x = range.x0; x <= range.x1; ++x) {
            const Cell& cell = cells[static_cast<std::size_t>(z * cellsX + x)];
            for (std::uint32_t other : cell.statics) {
                consider(other);
            }
            // Of two bodies, the one in the lower slot keeps the pair.
            for (std::uint32_t other : cell.moving) {
                if (other > slot) {
                    consider(other);
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
}

void PhysicsWorld::Merge(std::uint32_t slot, const std::vector<std::uint32_t>& found) {
    auto makeEvent = [this, slot](std::uint32_t other) {
        return Event{proxies[slot].collider,   proxies[other].collider,  slot, other,
                     proxies[slot].generation, proxies[other].generation};
    };
    std::vector<Partner>& old = proxies[slot].owned;
    mergeScratch.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < old.size() || j < found.size()) {
        if (j == found.size() || (i < old.size() && old[i].slot < found[j])) {
            const Partner entry = old[i++];
            EraseHolder(proxies[entry.slot].holders, slot);
            if (entry.delivered) {
                leaves.push_back(makeEvent(entry.slot));
            }
        } else if (i == old.size() || found[j] < old[i].slot) {
            const std::uint32_t other = found[j++];
            mergeScratch.push_back({other, false});
            proxies[other].holders.push_back(slot);
            enters.push_back(makeEvent(other));
        } else {
            mergeScratch.push_back(old[i]);
            (old[i].delivered ? stays : enters).push_back(makeEvent(old[i].slot));
            ++i;
            ++j;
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
        const Event event = enters[i];
        auto found = carried.find(PairKey(event.ownerSlot, event.partnerSlot));
        if (found != carried.end()) {
            const bool delivered = found->second.delivered;
            carried.erase(found);
            if (delivered) {
                if (Partner* entry = FindPartner(event.ownerSlot, event.partnerSlot)) {
                    entry->delivered = true;
                }
                stays.push_back(event);
                continue;
            }
        }
        enters[kept++] = event;
    }
    enters.resize(kept);
    for (const auto& [key, pair] : carried) {
        if (pair.delivered) {
            leaves.push_back({pair.owner, pair.partner, 0, 0, 0, 0});
        }
    }
    carried.clear();
}

void PhysicsWorld::Deliver() {
    delivering = true;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        DeliverEvent(EventKind::Leave, leaves[i], false);
        DeliverQueued();
    }
    for (std::size_t i = 0; i < enters.size(); ++i) {
        DeliverEvent(EventKind::Enter, enters[i], true);
        DeliverQueued();
    }
    for (std::size_t i = 0; i < stays.size(); ++i) {
        DeliverEvent(EventKind::Stay, stays[i], true);
        DeliverQueued();
    }
    delivering = false;
    DeliverQueued();
}

void PhysicsWorld::DeliverQueued() {
    for (std::size_t i = 0; i < queuedLeaves.size(); ++i) {
        const Event event = queuedLeaves[i];
        DeliverEvent(EventKind::Leave, event, false);
    }
    queuedLeaves.clear();
}

void PhysicsWorld::DeliverEvent(EventKind kind, const Event& event, bool checkLive) {
    if (checkLive) {
        // A pair whose collider left during this step's notifications has been told, or ended silently.
        const Proxy& owner = proxies[event.ownerSlot];
        const Proxy& partner = proxies[event.partnerSlot];
        if (owner.collider != event.owner || owner.generation != event.ownerGeneration ||
            partner.collider != event.partner || partner.generation != event.partnerGeneration) {
            return;
        }
        if (kind == EventKind::Enter) {
            Partner* entry = FindPartner(event.ownerSlot, event.partnerSlot);
            if (entry == nullptr) {
                return;
            }
            entry->delivered = true; // before the callbacks, so a leave they cause is delivered too
        }
    }
    Collider& owner = *event.owner;
    Collider& partner = *event.partner;
    const std::uint64_t before = removals;
    // The trigger's object first; of two triggers, the partner's (scenery such as a pickup).
    Collider& first = partner.isTrigger ? partner : owner;
    Collider& second = partner.isTrigger ? owner : partner;
    DeliverTo(kind, first, second, checkLive);
    DeliverTo(kind, second, first, checkLive && removals == before);
}

void PhysicsWorld::DeliverTo(EventKind kind, Collider& side, Collider& other, bool knownActive) {
    // Both colliders of a live pair are registered, so their objects are active; otherwise look.
    SceneObject* object = side.Object();
    if (object == nullptr) {
        return;
    }
    if (!knownActive && (!object->IsAlive() || !object->ActiveInHierarchy())) {
        return;
    }
    // The callbacks may add or destroy components: go through the list as it was.
    constexpr int InlineCount = 16;
    Component* inlineList[InlineCount];
    std::vector<Component*> longList;
    const int count = object->ComponentCount();
    Component** list = inlineList;
    if (count > InlineCount) {
        longList.resize(static_cast<std::size_t>(count));
        list = longList.data();
    }
    for (int i = 0; i < count; ++i) {
        list[i] = object->ComponentAt(i);
    }
    const std::uint64_t before = removals;
    for (int i = 0; i < count; ++i) {
        Component* component = list[i];
        if (component->destroyed || !component->enabled || !component->created) {
            continue;
        }
        if (removals != before && !object->ActiveInHierarchy()) {
            return; // an earlier callback deactivated or destroyed the object
        }
        switch (kind) {
        case EventKind::Enter:
            component->OnTriggerEnter(other);
            break;
        case EventKind::Stay:
            component->OnTriggerStay(other);
            break;
        case EventKind::Leave:
            component->OnTriggerLeave(other);
            break;
        }
    }
}

void PhysicsWorld::ErasePartner(std::vector<Partner>& list, std::uint32_t slot) {
    auto at = std::lower_bound(list.begin(), list.end(), slot,
                               [](const Partner& entry, std::uint32_t value) { return entry.slot < value; });
    if (at != list.end() && at->slot == slot) {
        list.erase(at);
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
    std::vector<Partner>& list = proxies[owner].owned;
    auto at = std::lower_bound(list.begin(), list.end(), partner,
                               [](const Partner& entry, std::uint32_t value) { return entry.slot < value; });
    return at != list.end() && at->slot == partner ? &*at : nullptr;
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
    auto test = [&](const std::vector<std::uint32_t>& list) {
        for (std::uint32_t slot : list) {
            if (stamps[slot] == mark) {
                continue;
            }
            stamps[slot] = mark;
            const ShapeData& shape = shapes[slot];
            if (layerMask != Physics::AllLayers &&
                (shape.layer < 0 || shape.layer >= 32 || (layerMask & (1 << shape.layer)) == 0)) {
                continue;
            }
            float distance = 0.0f;
            const bool met =
                shape.isSphere
                    ? Physics::RayHit(origin, direction, SphereOf(shape.box, shape.radius), best, distance)
                    : Physics::RayHit(origin, direction, shape.box, best, distance);
            if (met && (found < 0 || distance < best)) {
                best = distance;
                found = static_cast<int>(slot);
            }
        }
    };
    for (;;) {
        const Cell& cell = cells[static_cast<std::size_t>(z * cellsX + x)];
        test(cell.statics);
        test(cell.moving);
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
    const Proxy& proxy = proxies[static_cast<std::size_t>(found)];
    hit.collider = proxy.collider;
    hit.object = proxy.object;
    hit.distance = best;
    hit.point = origin + direction * best;
    return true;
}
