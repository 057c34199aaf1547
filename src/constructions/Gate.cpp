/*
 * Completes, aligns, upgrades and drops a gate. Spawn starts StructureSequence, which creates the
 * level's model, lines it up with the walls, runs the common completion at the end of the frame
 * and then fits the animator controller, the obstacle leaf and the GateWorking opener. The opener
 * reads animationController and gateObstacle from the gate, so both are set before it is added.
 */
#include "constructions/Gate.h"

#include "constructions/GateWorking.h"
#include "constructions/Wall.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Skinning.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "player/Player.h"

#include <array>
#include <string>

bool Gate::Compare(const Vec3& a, const Vec3& b) {
    return Wall::Compare(a, b);
}

void Gate::RotateButton() {
    Rotate(90.0f);
    KeepSelected();
}

void Gate::UpdateGate() {
    // One flag for each entry of Wall::NeighbourOffsets, set when one of the owner's walls stands
    // at that offset from the gate.
    std::array<bool, 4> filled{};
    if (thisOwner) {
        const Vec3 here = Object()->Position();
        for (const Ref<Wall>& wall : thisOwner->walls) {
            if (!wall) {
                continue;
            }
            for (std::size_t i = 0; i < filled.size(); ++i) {
                if (Compare(wall->Object()->Position() - here, Wall::NeighbourOffsets[i])) {
                    filled[i] = true;
                }
            }
        }
    }
    // The gate turns only when slots 0 and 2 are filled and 1 and 3 are empty. Any other pattern,
    // such as a corner at 0 and 1, keeps the rotation it has.
    if (filled[0] && filled[2] && !filled[1] && !filled[3]) {
        Rotate(90.0f);
    }
}

void Gate::Spawn() {
    StartSequence(StructureSequence());
}

Sequence Gate::StructureSequence() {
    if (SceneObject* templ = Resources::LoadTemplate(StructurePrefix + std::to_string(level))) {
        templ->SetPosition(Object()->Position());
        buildingStructure = Instantiate(templ);
    }
    // Rotate turns the building structure, so the model has to exist before the gate is aligned.
    UpdateGate();
    co_await WaitForEndOfFrame();
    Construction::Spawn();
    SceneObject* structure = buildingStructure.Get();
    if (structure == nullptr) {
        co_return;
    }
    animationController = structure->GetComponent<Animator>();
    if (animationController) {
        animationController->SetController(std::string_view(AnimationPath));
    }
    if (SceneObject* obstacle = Resources::LoadTemplate(ObstaclePath)) {
        SceneObject* leaf = Instantiate(obstacle, structure);
        // Zero offset and identity rotation are the closed placement that GateWorking moves the
        // leaf from and back to.
        leaf->SetLocalPosition(Vec3(0.0f));
        leaf->SetLocalRotation(Maths::Identity);
        leaf->SetLocalScale(Vec3(1.0f));
        gateObstacle = leaf;
    }
    structure->AddComponent<GateWorking>();
}

void Gate::Upgrade() {
    // The base call starts payment and dust; UpgradeStep runs beside it and calls UpgradeModel
    // after raising the level, so the path there names the new model.
    Defense::Upgrade();
    StartSequence(UpgradeStep());
}

void Gate::UpgradeModel() {
    SceneObject* structure = buildingStructure.Get();
    const SceneObject* templ = Resources::LoadTemplate(StructurePrefix + std::to_string(level));
    if (structure == nullptr || templ == nullptr) {
        return; // destroyed during the upgrade, or a content error already reported by the store
    }
    // Only the leaf changes; the frame's posts, the opener, its controller and its obstacle stay.
    ReplaceModelMesh(structure->Find("Gate"), templ->Find("Gate"));
}

void Gate::OnEndDrag(PointerEvent& eventData) {
    if (!isItem) {
        return;
    }
    // DropNew places the gate at the item's current position, so it runs before the base class
    // ends the drag.
    if (canBuild) {
        DropNew(TemplatePath);
    }
    Construction::OnEndDrag(eventData);
}

std::vector<ResourceUse> Gate::ResourceUses() {
    std::vector<ResourceUse> uses = Defense::ResourceUses();
    uses.push_back(ResourceUse::Template(TemplatePath));
    uses.push_back(ResourceUse::Template(ObstaclePath));
    uses.push_back(ResourceUse::Of<AnimatorController>(AnimationPath, "animation controller"));
    for (int level = 1; level <= MaximumLevel; ++level) {
        uses.push_back(ResourceUse::Template(StructurePrefix + std::to_string(level)));
    }
    return uses;
}
