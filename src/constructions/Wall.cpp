/*
 * Builds wall pieces and joins them to their neighbours. A completed wall looks up the pieces
 * around it in its owner's list, picks its own shape, then makes each neighbour pick again without
 * passing the update on, so a change spreads a single step. rotationFix remembers the turn that
 * goes with the current shape, which lets a re-join undo it before applying the next.
 */
#include "constructions/Wall.h"

#include "platform/animation/Skinning.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "player/Player.h"

#include <algorithm>
#include <string>

// Each offset is one unit long, as 0.70710677 is half the square root of two. Slots 0 and 2 lie
// opposite each other, as do 1 and 3, and ChooseWall depends on that order.
const std::array<Vec3, 4> Wall::NeighbourOffsets = {
    Vec3(-0.70710677f, 0.0f, -0.70710677f),
    Vec3(-0.70710677f, 0.0f, 0.70710677f),
    Vec3(0.70710677f, 0.0f, 0.70710677f),
    Vec3(0.70710677f, 0.0f, -0.70710677f),
};

// Compares squared distances, which saves a root. Points 0.005 apart match (0.000025 against
// 0.0001), points 0.02 apart do not (0.0004).
bool Wall::Compare(const Vec3& a, const Vec3& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz <= 0.01 * 0.01;
}

std::array<Wall*, 4> Wall::FindNeighbours() const {
    std::array<Wall*, 4> slots{};
    if (!thisOwner) {
        return slots;
    }
    const Vec3 here = Object()->Position();
    // This wall may be in the list too, but its offset from itself is zero and fits no slot.
    for (const Ref<Wall>& other : thisOwner->walls) {
        if (!other) {
            continue;
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (Compare(other->Object()->Position() - here, NeighbourOffsets[i])) {
                slots[i] = other.Get();
            }
        }
    }
    return slots;
}

SceneObject* Wall::ChooseWall(const std::array<Wall*, 4>& wall) {
    // A straight segment needs exactly two opposite neighbours. A corner, a lone neighbour, three
    // or four all give the post, which leaves rotationFix as it was.
    const bool along02 = wall[0] != nullptr && wall[2] != nullptr && wall[1] == nullptr && wall[3] == nullptr;
    const bool along13 = wall[1] != nullptr && wall[3] != nullptr && wall[0] == nullptr && wall[2] == nullptr;
    if (along02) {
        rotationFix = true;
        return Resources::LoadTemplate(SegmentPrefix + std::to_string(level));
    }
    if (along13) {
        rotationFix = false;
        return Resources::LoadTemplate(SegmentPrefix + std::to_string(level));
    }
    return Resources::LoadTemplate(PostPrefix + std::to_string(level));
}

void Wall::UpdateWall(bool isBase) {
    const std::array<Wall*, 4> slots = FindNeighbours();
    if (isBase) {
        // Holds the template for the moment; StructureSequence positions it and then stores the
        // instance in its place.
        buildingStructure = ChooseWall(slots);
        for (Wall* neighbour : slots) {
            if (neighbour != nullptr) {
                neighbour->UpdateWall(false);
            }
        }
        return;
    }
    // A re-join keeps the structure object and changes only its mesh and heading.
    Rotate(rotationFix ? -90.0f : 0.0f);
    // ChooseWall may change rotationFix, so the old turn has to come off before this call and the
    // new one go on after it. Going from slots 0 and 2 to slots 1 and 3 gives -90, then 0.
    const SceneObject* chosen = ChooseWall(slots);
    if (SceneObject* structure = buildingStructure.Get(); chosen != nullptr && structure != nullptr) {
        ReplaceModelMesh(structure, chosen);
    }
    Rotate(rotationFix ? 90.0f : 0.0f);
}

void Wall::Spawn() {
    StartSequence(StructureSequence());
}

Sequence Wall::StructureSequence() {
    UpdateWall(true);
    SceneObject* chosen = buildingStructure.Get();
    if (chosen != nullptr) {
        chosen->SetPosition(Object()->Position());
        buildingStructure = Instantiate(chosen);
    }
    // A new wall has no earlier turn to undo, so only the chosen one is applied.
    Rotate(rotationFix ? 90.0f : 0.0f);
    co_await WaitForEndOfFrame();
    Construction::Spawn();
}

void Wall::Destroy() {
    if (thisOwner) {
        auto& walls = thisOwner->walls;
        // Leaving the list before the base teardown keeps later neighbour searches from finding
        // this wall.
        walls.erase(std::remove_if(walls.begin(), walls.end(),
                                   [this](const Ref<Wall>& w) { return w.Get() == this; }),
                    walls.end());
    }
    Defense::Destroy();
}

void Wall::Upgrade() {
    Defense::Upgrade();
    StartSequence(UpgradeStep());
}

void Wall::OnEndDrag(PointerEvent& eventData) {
    if (!isItem) {
        return;
    }
    if (canBuild) {
        DropNew(TemplatePath);
    }
    Construction::OnEndDrag(eventData);
}

std::vector<ResourceUse> Wall::ResourceUses() {
    std::vector<ResourceUse> uses = Defense::ResourceUses();
    uses.push_back(ResourceUse::Template(TemplatePath));
    for (int level = 1; level <= MaximumLevel; ++level) {
        uses.push_back(ResourceUse::Template(SegmentPrefix + std::to_string(level)));
        uses.push_back(ResourceUse::Template(PostPrefix + std::to_string(level)));
    }
    return uses;
}
