#include "platform/navigation/NavMeshBuilder.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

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
        BuildNavMesh();
    }
}

std::vector<NavBox> NavMeshBuilder::CollectBoxes() const {
    std::vector<NavBox> boxes;
    const SceneObject* self = Object();
    const Scene* scene = self != nullptr ? self->GetScene() : nullptr;
    if (scene == nullptr) {
        return boxes;
    }
    // Everything that holds a carving obstacle, on itself or below, is shaped by it instead.
    std::unordered_set<const SceneObject*> carved;
    for (const NavMeshObstacle* obstacle : scene->FindComponents<NavMeshObstacle>()) {
        for (const SceneObject* node = obstacle->Object(); node != nullptr; node = node->Parent()) {
            if (!carved.insert(node).second) {
                break;
            }
        }
    }
    const std::vector<BoxCollider*> colliders = scene->FindComponents<BoxCollider>();
    boxes.reserve(colliders.size());
    for (const BoxCollider* collider : colliders) {
        const SceneObject* holder = collider->Object();
        if (holder->layer < 0 || holder->layer >= Layers::Count) {
            continue;
        }
        const unsigned bit = 1u << static_cast<unsigned>(holder->layer);
        if ((solidLayers & bit) == 0 || (collider->isTrigger && (triggerSolidLayers & bit) == 0) ||
            carved.count(holder) != 0) {
            continue;
        }
        const Mat4 toWorld = holder->LocalToWorld();
        NavBox box;
        box.center = Vec3(toWorld * Vec4(collider->Center(), 1.0f));
        const Vec3 scale(glm::length(Vec3(toWorld[0])), glm::length(Vec3(toWorld[1])),
                         glm::length(Vec3(toWorld[2])));
        box.halfExtents = glm::abs(collider->Size() * scale) * 0.5f;
        box.rotation = holder->Rotation();
        box.walkableTop = (walkableLayers & bit) != 0;
        box.source = reinterpret_cast<std::uintptr_t>(collider);
        boxes.push_back(box);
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
