#include "constructions/Gate.h"

#include <array>
#include <string>

#include "constructions/GateWorking.h"
#include "constructions/Wall.h"
#include "platform/Rendering.h"
#include "platform/Resources.h"
#include "platform/SceneObject.h"
#include "platform/animation/Animator.h"
#include "player/Player.h"

bool Gate::Compare(const Vec3& a, const Vec3& b) { return Wall::Compare(a, b); }

void Gate::RotateButton() {
    Rotate(90.0f);
    KeepSelected();
}

void Gate::UpdateGate() {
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
    if (filled[0] && filled[2] && !filled[1] && !filled[3]) {
        Rotate(90.0f);
    }
}

void Gate::Spawn() { StartSequence(StructureSequence()); }

Sequence Gate::StructureSequence() {
    if (SceneObject* templ = Resources::LoadTemplate(StructurePrefix + std::to_string(level))) {
        templ->SetPosition(Object()->Position());
        buildingStructure = Instantiate(templ);
    }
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
        leaf->SetLocalPosition(Vec3(0.0f));
        leaf->SetLocalRotation(Maths::Identity);
        leaf->SetLocalScale(Vec3(1.0f));
        gateObstacle = leaf;
    }
    structure->AddComponent<GateWorking>();
}

void Gate::Upgrade() {
    Defense::Upgrade();
    StartSequence(UpgradeStep());
}

void Gate::UpgradeModel() {
    SceneObject* structure = buildingStructure.Get();
    SceneObject* templ = Resources::LoadTemplate(StructurePrefix + std::to_string(level));
    if (structure == nullptr || templ == nullptr) {
        return;
    }
    SceneObject* leaf = structure->Find("Gate");
    SceneObject* source = templ->Find("Gate");
    if (leaf == nullptr || source == nullptr) {
        return;
    }
    auto* target = leaf->GetComponent<SkinnedMeshRenderer>();
    const auto* model = source->GetComponent<SkinnedMeshRenderer>();
    if (target != nullptr && model != nullptr) {
        target->mesh = model->mesh;
    }
}

void Gate::OnEndDrag(PointerEvent& eventData) {
    if (!isItem) {
        return;
    }
    if (canBuild) {
        DropNew(TemplatePath);
    }
    Construction::OnEndDrag(eventData);
}
