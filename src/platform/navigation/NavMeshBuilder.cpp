#include "platform/navigation/NavMeshBuilder.h"

#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <cmath>
#include <typeinfo>
#include <unordered_map>

namespace {

constexpr float BinDegrees = 0.1f;

// The turn of an upright rotation about y, in degrees, 0 up to 90; negative for a tilted one.
float QuarterYaw(const Quat& rotation) {
    const Vec3 up = rotation * Maths::Up;
    if (up.y < 0.9999f) {
        return -1.0f;
    }
    const Vec3 forward = rotation * Maths::Forward;
    float yaw = std::atan2(forward.x, forward.z) * Maths::Rad2Deg;
    yaw = std::fmod(yaw, 90.0f);
    return yaw < 0.0f ? yaw + 90.0f : yaw;
}

} // namespace

void NavMeshBuilder::Start() {
    if (buildOnStart) {
        if (const core::Status built = BuildNavMesh(); !built) {
            Log::Error("NavMeshBuilder: no navigation mesh at start: " + built.ErrorMessage());
        }
    }
}

namespace {

// A node's placement in the world, composed down from its parent's (scale, then turn, then move, as
// every node is placed).
struct Pose {
    Vec3 position{0.0f};
    Quat rotation = Maths::Identity;
    Vec3 scale{1.0f};

    Pose Child(const SceneObject& node) const {
        return Pose{position + rotation * (scale * node.LocalPosition()), rotation * node.LocalRotation(),
                    scale * node.LocalScale()};
    }
};

// Walks the scene tree once, carrying each node's placement down from its parent, so that no box pays
// for its own walk up to the root.
struct BoxCollector {
    const NavMeshBuilder& rules;
    std::vector<NavBox>& out;

    // Whether the node or anything below it carries an obstacle.
    bool Visit(const SceneObject& node, const Pose& parent) {
        if (!node.ActiveSelf()) {
            // Nothing inactive is solid, but an obstacle switched off still shapes what holds it.
            return node.GetComponentInChildren<NavMeshObstacle>(true) != nullptr;
        }
        const Pose pose = parent.Child(node);
        bool obstacleBelow = false;
        for (int i = 0; i < node.ChildCount(); ++i) {
            obstacleBelow = Visit(*node.Child(i), pose) || obstacleBelow;
        }
        const std::size_t first = out.size();
        for (int i = 0; i < node.ComponentCount(); ++i) {
            const Component* component = node.ComponentAt(i);
            // Both kinds are final: comparing types is exact and much cheaper than a cast.
            if (typeid(*component) == typeid(NavMeshObstacle)) {
                obstacleBelow = true;
            } else if (typeid(*component) == typeid(BoxCollider) && component->IsEnabled()) {
                Add(node, *static_cast<const BoxCollider*>(component), pose);
            }
        }
        if (obstacleBelow) {
            out.resize(
                first); // shaped by its obstacles, enabled or not: a gate whose leaf is off stands open
        }
        return obstacleBelow;
    }

    void Add(const SceneObject& node, const BoxCollider& collider, const Pose& pose) {
        if (node.layer < 0 || node.layer >= Layers::Count) {
            return;
        }
        const unsigned bit = 1u << static_cast<unsigned>(node.layer);
        if ((rules.solidLayers & bit) == 0 || (collider.isTrigger && (rules.triggerSolidLayers & bit) == 0)) {
            return;
        }
        NavBox box;
        box.center = pose.position + pose.rotation * (pose.scale * collider.Center());
        box.halfExtents = glm::abs(collider.Size() * pose.scale) * 0.5f;
        box.rotation = glm::normalize(pose.rotation);
        box.walkableTop = (rules.walkableLayers & bit) != 0;
        box.source = reinterpret_cast<std::uintptr_t>(&collider);
        out.push_back(box);
    }
};

} // namespace

std::vector<NavBox> NavMeshBuilder::CollectBoxes() const {
    std::vector<NavBox> boxes;
    const SceneObject* self = Object();
    const Scene* scene = self != nullptr ? self->GetScene() : nullptr;
    if (scene == nullptr) {
        return boxes;
    }
    BoxCollector collector{*this, boxes};
    for (int i = 0; i < scene->RootCount(); ++i) {
        collector.Visit(*scene->Root(i), Pose{});
    }
    return boxes;
}

float NavMeshBuilder::DetectGridYaw(const std::vector<NavBox>& boxes) {
    const int bins = static_cast<int>(std::lround(90.0f / BinDegrees));
    std::unordered_map<int, int> counts;
    for (const NavBox& box : boxes) {
        const float yaw = QuarterYaw(box.rotation);
        if (yaw >= 0.0f) {
            ++counts[static_cast<int>(std::lround(yaw / BinDegrees)) % bins];
        }
    }
    int best = -1;
    int bestCount = 0;
    for (const auto& [bin, count] : counts) {
        if (count > bestCount || (count == bestCount && bin < best)) {
            best = bin;
            bestCount = count;
        }
    }
    if (best < 0) {
        return 0.0f;
    }
    // The mean of the turns in the winning bin, measured across the wrap from 90 back to 0.
    const float center = static_cast<float>(best) * BinDegrees;
    double sum = 0.0;
    int members = 0;
    for (const NavBox& box : boxes) {
        const float yaw = QuarterYaw(box.rotation);
        if (yaw < 0.0f) {
            continue;
        }
        float offset = yaw - center;
        offset -= 90.0f * std::round(offset / 90.0f);
        if (std::abs(offset) <= BinDegrees) {
            sum += offset;
            ++members;
        }
    }
    float yaw = center + static_cast<float>(sum / std::max(members, 1));
    yaw = std::fmod(yaw, 90.0f);
    return yaw < 0.0f ? yaw + 90.0f : yaw;
}

core::Status NavMeshBuilder::BuildNavMesh() {
    NavigationWorld* world = NavigationWorld::Current();
    if (world == nullptr) {
        return core::Fail("no engine runs, so there is no navigation mesh to build");
    }
    world->WatchBuilder(*this);
    const std::vector<NavBox> boxes = CollectBoxes();
    if (detectGridRotation) {
        gridYawDegrees = DetectGridYaw(boxes);
    }
    return world->Build(boxes, gridYawDegrees, settings);
}

core::Status NavMeshBuilder::UpdateNavMesh() {
    NavigationWorld* world = NavigationWorld::Current();
    if (world == nullptr) {
        return core::Fail("no engine runs, so there is no navigation mesh to update");
    }
    if (!world->HasMesh()) {
        return BuildNavMesh();
    }
    world->WatchBuilder(*this);
    return world->Update(CollectBoxes());
}
