/*
 * Keeps one navigation mesh in step with the scene's solid boxes and moving obstacles, and answers
 * position and path queries on it. Points and boxes are turned into the grid's frame on the way
 * in, and results are turned back on the way out. Build replaces the whole mesh, while Update
 * compares the given boxes with a table of known ones and changes only what differs. Step first
 * lets the watched builder react to obstacles that came or went, then cuts moved obstacles again,
 * and steps the agents last, on the mesh as it now stands.
 */
#include "platform/navigation/NavigationWorld.h"

#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/PathAgent.h"
#include "platform/navigation/detail/Backend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// A moving obstacle is cut again once it has gone this far or turned this much since it was last cut,
// and exactly where it stands once it stops.
constexpr float RecarveDistance = 0.05f;
constexpr float RecarveDegrees = 3.0f;

// Bringing the polygons up to date after a change: a failure leaves the old ones, and says why.
void LogFailure(const core::Status& flushed) {
    if (!flushed) {
        Log::Error("navigation: " + flushed.ErrorMessage());
    }
}

bool SameBox(const NavBox& a, const NavBox& b) {
    // The source is not compared. The dot product is taken without its sign because a quaternion
    // and its negative are the same rotation.
    return a.walkableTop == b.walkableTop && glm::length(a.center - b.center) < 1e-4f &&
           glm::length(a.halfExtents - b.halfExtents) < 1e-4f &&
           std::abs(glm::dot(a.rotation, b.rotation)) > 0.999999f;
}

// Boxes without a source are told apart by their shape. The key is 64 bits wide on every target (a
// pointer is only 32 on some), so the shape hash keeps all its bits.
std::uint64_t KeyOf(const NavBox& box) {
    if (box.source != 0) {
        return box.source;
    }
    // The exact bits of all ten floats go in, so even the smallest move gives another key, and
    // Update sees one box gone and another come.
    std::uint64_t hash = 1469598103934665603ull;
    const float values[10] = {box.center.x,      box.center.y,      box.center.z,   box.halfExtents.x,
                              box.halfExtents.y, box.halfExtents.z, box.rotation.x, box.rotation.y,
                              box.rotation.z,    box.rotation.w};
    for (float value : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    // A shape key is made odd, while a collider's address is even through its alignment, so the
    // two kinds of key cannot meet.
    return hash | 1u;
}

NavBox ObstacleBox(const NavMeshObstacle::Box& box) {
    NavBox out;
    out.center = box.center;
    out.halfExtents = box.halfExtents;
    out.rotation = box.rotation;
    // An obstacle only blocks; its top never becomes ground.
    out.walkableTop = false;
    return out;
}

} // namespace

struct NavigationWorld::Impl {
    struct Known {
        NavBox box;
        int obstacle = -1; // carved into the tiles after the build, or -1: voxelised with them
        // The stamp of the last update that found this box; an entry left with an older one is
        // dropped.
        std::uint64_t seen = 0;
    };
    struct Carver {
        NavMeshObstacle* owner = nullptr;
        int handle = -1;
        bool refused = false; // too large to carve where it stood; tried again once it moves
        // The pose at the last cut, or the last attempt at one; `last` is the pose at the previous
        // step. Step needs both, to tell how far the obstacle has gone from its hole and whether
        // it has stopped.
        NavMeshObstacle::Box carved;
        NavMeshObstacle::Box last;
    };

    nav::TiledNavMesh mesh;
    nav::GridFrame frame;
    // Holds on to the mesh, so it must be declared after it: members are made in this order and
    // destroyed in reverse.
    nav::AgentCrowd agents{mesh};
    NavMeshSettings settings;
    bool built = false;
    std::unordered_map<std::uint64_t, Known> boxes;
    std::uint64_t stamp = 0;
    // Indexed by the slot each obstacle holds, so entries are emptied and reused but never
    // shifted.
    std::vector<std::unique_ptr<Carver>> carvers;
    std::vector<int> freeCarvers;
    bool carversChanged = false;
    Ref<NavMeshBuilder> builder;

    // Changes the mesh without flushing it; callers flush once after their last cut.
    void Recarve(Carver& carver, const NavMeshObstacle::Box& pose) {
        if (carver.handle >= 0) {
            mesh.RemoveObstacle(carver.handle);
            carver.handle = -1;
        }
        // Recorded even when the cut is refused, so that Step can tell when the obstacle has moved
        // and is worth another try.
        carver.carved = pose;
        carver.handle = mesh.AddObstacle(nav::MakeGridBox(ObstacleBox(pose), frame));
        // Warns on the first refusal only; the flag stays set through further refusals until a cut
        // succeeds or the mesh is built anew.
        if (carver.handle < 0 && !carver.refused) {
            Log::Warning("navigation: the obstacle on \"" + carver.owner->Object()->Path() +
                         "\" is too large to carve into the mesh; it blocks nothing");
        }
        carver.refused = carver.handle < 0;
    }

    void PlaceCarvers() {
        for (auto& carver : carvers) {
            if (carver) {
                // The handle belongs to the mesh before the build. Left in place, it would make
                // Recarve remove an obstacle by a number the new mesh did not give out.
                carver->handle = -1;
                carver->refused = false;
                if (!mesh.Empty()) {
                    Recarve(*carver, carver->owner->WorldBox());
                    carver->last = carver->carved;
                }
            }
        }
    }
};

NavigationWorld::NavigationWorld() : impl(std::make_unique<Impl>()) {}

NavigationWorld::~NavigationWorld() = default;

NavigationWorld* NavigationWorld::Current() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? &engine->RequireModule<NavigationWorld>() : nullptr;
}

core::Status NavigationWorld::Build(const std::vector<NavBox>& boxes, float gridYawDegrees,
                                    const NavMeshSettings& settings) {
    // The frame comes first because every box below is converted with it.
    impl->frame = nav::GridFrame(gridYawDegrees);
    impl->settings = settings;
    impl->boxes.clear();
    std::vector<nav::GridBox> grid;
    grid.reserve(boxes.size());
    for (const NavBox& box : boxes) {
        grid.push_back(nav::MakeGridBox(box, impl->frame));
        // Stamp 0 matches no update, since Update raises the counter before it uses it.
        impl->boxes[KeyOf(box)] = Impl::Known{box, -1, 0};
    }
    core::Status status = impl->mesh.Build(grid, settings);
    // Set even when the build failed, so that a later obstacle change still makes Step ask the
    // builder to try again.
    impl->built = true;
    if (!status) {
        // Boxes of a failed build are not in the tiles, so none may be taken for known.
        impl->boxes.clear();
        Log::Error("navigation: " + status.ErrorMessage());
    }
    impl->PlaceCarvers();
    // A failed flush is logged only; the returned status is that of the tile build.
    LogFailure(impl->mesh.Flush());
    impl->agents.MeshReplaced(impl->frame);
    return status;
}

// Sorts the boxes into unchanged and fresh, takes out old entries that were not seen, adds the
// fresh ones, then rebuilds the tiles under whatever could not be handled as a carved obstacle.
core::Status NavigationWorld::Update(const std::vector<NavBox>& boxes) {
    if (!impl->built || impl->mesh.Empty()) {
        return Build(boxes, impl->frame.YawDegrees(), impl->settings);
    }
    // Boxes seen unchanged are stamped; whatever is left unstamped went or moved.
    const std::uint64_t stamp = ++impl->stamp;
    std::vector<const NavBox*> fresh;
    for (const NavBox& box : boxes) {
        const auto known = impl->boxes.find(KeyOf(box));
        if (known != impl->boxes.end() && SameBox(known->second.box, box)) {
            known->second.seen = stamp;
        } else {
            // A collider that moved keeps its key but fails the comparison. It is therefore fresh
            // while its old entry stays unstamped, and it passes through both the removal and the
            // adding below.
            fresh.push_back(&box);
        }
    }
    // New ground beyond the tiles of the last build needs tiles of its own: the grid is laid anew.
    for (const NavBox* box : fresh) {
        if (box->walkableTop && !impl->mesh.Covers(nav::MakeGridBox(*box, impl->frame))) {
            return Build(boxes, impl->frame.YawDegrees(), impl->settings);
        }
    }
    nav::TiledNavMesh& mesh = impl->mesh;
    impl->agents.Settle();
    std::vector<nav::GridBox> changed;
    // Must run before the fresh boxes are stored: a moved box uses the same key again, and storing
    // it first would overwrite the old place and the obstacle handle needed to clear it.
    for (auto known = impl->boxes.begin(); known != impl->boxes.end();) {
        if (known->second.seen == stamp) {
            ++known;
            continue;
        }
        // Gone or moved: its old place is made again (its new one, if any, comes as fresh below).
        if (known->second.obstacle >= 0) {
            mesh.RemoveObstacle(known->second.obstacle);
        } else {
            changed.push_back(nav::MakeGridBox(known->second.box, impl->frame));
        }
        known = impl->boxes.erase(known);
    }
    for (const NavBox* box : fresh) {
        Impl::Known added{*box, -1, stamp};
        // A box that only blocks is carved into the existing tiles, which spares a rebuild. If the
        // mesh refuses it, the handle is negative and the box goes the way of new ground, through
        // the voxels.
        if (!box->walkableTop) {
            added.obstacle = mesh.AddObstacle(nav::MakeGridBox(*box, impl->frame));
        }
        if (added.obstacle < 0) {
            changed.push_back(nav::MakeGridBox(*box, impl->frame));
        }
        impl->boxes[KeyOf(*box)] = added;
    }
    core::Status status = core::Success();
    if (!changed.empty()) {
        // The rebuild gets all voxelised boxes, not just the changed ones, since unchanged
        // neighbours may stand on the same tiles. Carved boxes are left out because the mesh holds
        // them as obstacles.
        std::vector<nav::GridBox> voxelised;
        voxelised.reserve(impl->boxes.size());
        for (const auto& [key, known] : impl->boxes) {
            if (known.obstacle < 0) {
                voxelised.push_back(nav::MakeGridBox(known.box, impl->frame));
            }
        }
        status = mesh.RebuildTilesUnder(changed, voxelised);
    }
    // The flush runs even after a failed rebuild, but the earlier failure is the one reported.
    if (core::Status flushed = mesh.Flush(); status && !flushed) {
        status = flushed;
    }
    if (!status) {
        Log::Error("navigation: " + status.ErrorMessage());
    }
    return status;
}

// Frame, settings and carver slots survive. The obstacles are still registered under their slots,
// and the next build cuts them again.
void NavigationWorld::Clear() {
    impl->mesh.Clear();
    impl->boxes.clear();
    impl->built = false;
    for (auto& carver : impl->carvers) {
        if (carver) {
            carver->handle = -1;
        }
    }
    impl->agents.MeshReplaced(impl->frame);
}

bool NavigationWorld::HasMesh() const {
    return !impl->mesh.Empty();
}
bool NavigationWorld::IsBuilt() const {
    return impl->built;
}
float NavigationWorld::GridYawDegrees() const {
    return impl->frame.YawDegrees();
}
const NavMeshSettings& NavigationWorld::Settings() const {
    return impl->settings;
}
int NavigationWorld::TileCount() const {
    return impl->mesh.TileCount();
}
double NavigationWorld::WalkableArea() const {
    return impl->mesh.WalkableArea();
}
int NavigationWorld::PolygonCount() const {
    return impl->mesh.PolygonCount();
}
int NavigationWorld::AgentCount() const {
    return impl->agents.Count();
}
nav::AgentCrowd& NavigationWorld::Agents() {
    return impl->agents;
}

// The point is turned into the grid's frame but halfExtents is passed on unturned. When nothing is
// found, `nearest` keeps its value.
bool NavigationWorld::SamplePosition(const Vec3& point, const Vec3& halfExtents, Vec3& nearest) const {
    Vec3 found;
    if (!impl->mesh.Nearest(impl->frame.ToGrid(point), halfExtents, found)) {
        return false;
    }
    nearest = impl->frame.ToWorld(found);
    return true;
}

NavigationWorld::PathStatus NavigationWorld::CalculatePath(const Vec3& from, const Vec3& to,
                                                           std::vector<Vec3>& corners) const {
    const nav::PathResult result =
        impl->mesh.StraightPath(impl->frame.ToGrid(from), impl->frame.ToGrid(to), corners);
    // The corners arrive in the grid's frame and are turned to world space in place.
    for (Vec3& corner : corners) {
        corner = impl->frame.ToWorld(corner);
    }
    switch (result) {
    case nav::PathResult::Complete:
        return PathStatus::Complete;
    case nav::PathResult::Partial:
        return PathStatus::Partial;
    case nav::PathResult::Invalid:
        break;
    }
    return PathStatus::Invalid;
}

int NavigationWorld::AddAgent(PathAgent& agent) {
    return impl->agents.Add(agent);
}

int NavigationWorld::AddObstacle(NavMeshObstacle& obstacle) {
    auto carver = std::make_unique<Impl::Carver>();
    carver->owner = &obstacle;
    int slot;
    if (!impl->freeCarvers.empty()) {
        slot = impl->freeCarvers.back();
        impl->freeCarvers.pop_back();
        impl->carvers[static_cast<std::size_t>(slot)] = std::move(carver);
    } else {
        slot = static_cast<int>(impl->carvers.size());
        impl->carvers.push_back(std::move(carver));
    }
    Impl::Carver& added = *impl->carvers[static_cast<std::size_t>(slot)];
    // Without a mesh the obstacle is only registered; the next build cuts it.
    if (!impl->mesh.Empty()) {
        impl->agents.Settle();
        impl->Recarve(added, obstacle.WorldBox());
        added.last = added.carved;
        LogFailure(impl->mesh.Flush());
    }
    impl->carversChanged = true;
    return slot;
}

void NavigationWorld::RemoveObstacle(int slot) {
    // A slot out of range or already emptied is ignored, so removing twice does not list it as
    // free twice.
    if (slot < 0 || slot >= static_cast<int>(impl->carvers.size()) ||
        !impl->carvers[static_cast<std::size_t>(slot)]) {
        return;
    }
    Impl::Carver& carver = *impl->carvers[static_cast<std::size_t>(slot)];
    if (carver.handle >= 0) {
        impl->agents.Settle();
        impl->mesh.RemoveObstacle(carver.handle);
        LogFailure(impl->mesh.Flush());
    }
    impl->carvers[static_cast<std::size_t>(slot)].reset();
    // With slots 0, 1 and 2 in use, removing 1 leaves the others valid, and the next obstacle
    // takes 1.
    impl->freeCarvers.push_back(slot);
    impl->carversChanged = true;
}

void NavigationWorld::WatchBuilder(NavMeshBuilder& builder) {
    // The latest builder to build or update replaces the one before it.
    impl->builder = &builder;
}

void NavigationWorld::AfterUpdate() {
    Step(Time::DeltaTime());
}

void NavigationWorld::Step(float seconds) {
    // Carving obstacles decide which construction boxes are solid: when one came or went, the builder
    // looks at the scene again.
    if (impl->carversChanged) {
        // Several obstacles coming or going between two steps cost one update. The flag is dropped
        // even when there is no builder or no build yet, as a later build collects the boxes
        // itself.
        impl->carversChanged = false;
        if (impl->builder && impl->built) {
            static_cast<void>(impl->builder->UpdateNavMesh()); // an update logs its own failure
        }
    }
    if (!impl->mesh.Empty()) {
        for (auto& carver : impl->carvers) {
            if (!carver) {
                continue;
            }
            const NavMeshObstacle::Box pose = carver->owner->WorldBox();
            const auto differs = [](const NavMeshObstacle::Box& a, const NavMeshObstacle::Box& b,
                                    float distance, float degrees) {
                return glm::length(a.center - b.center) > distance ||
                       glm::length(a.halfExtents - b.halfExtents) > distance ||
                       Maths::Angle(a.rotation, b.rotation) > degrees;
            };
            // Resting means unmoved since the previous step, whatever the distance from the last
            // cut.
            const bool resting = !differs(pose, carver->last, 1e-5f, 0.001f);
            // An obstacle moving 0.02 a step is cut again on the third, at 0.06, past the 0.05
            // limit. If it halts 0.02 further on, the first step that finds it still cuts it
            // exactly there. A refused one is tried again only after leaving the pose that was
            // refused, not on every step.
            const bool stale =
                carver->refused
                    ? differs(pose, carver->carved, 1e-4f, 0.01f)
                    : (carver->handle < 0 || differs(pose, carver->carved, RecarveDistance, RecarveDegrees) ||
                       (resting && differs(pose, carver->carved, 1e-4f, 0.01f)));
            if (stale) {
                impl->agents.Settle();
                impl->Recarve(*carver, pose);
            }
            carver->last = pose;
        }
        // One flush serves all the obstacles cut in this step.
        LogFailure(impl->mesh.Flush());
    }
    impl->agents.Step(seconds);
}

void NavigationWorld::SceneUnloaded() {
    // Carvers stay registered here; each leaves through its own obstacle's OnDisable.
    Clear();
    impl->builder = nullptr;
}
