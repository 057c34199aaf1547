#pragma once

#include "constructions/Defense.h"

class Animator;

// A gate in a line of walls: it lines up with the walls once, when completed, and its leaf swings
// open for the farmer (forward or backward by the side he comes from) and closes when he leaves.
class Gate final : public Defense {
public:
    static constexpr const char* TemplatePath = "Construction/Defense/Gate/Gate";
    static constexpr const char* StructurePrefix = "Construction/Defense/Gate/Gate";
    static constexpr const char* AnimationPath = "Construction/Defense/Gate/GateAnimation";
    static constexpr const char* ObstaclePath = "Construction/Defense/Gate/GateObstacle";

    // Every resource path a gate loads, with its kind: a defence's, the gate and each level's model.
    static std::vector<ResourceUse> ResourceUses();

    Ref<Animator> animationController;
    Ref<SceneObject> gateObstacle;

    // Turns the gate by 90 degrees and keeps its panel up (bound to the rotate button).
    void RotateButton();
    // Lines the gate up with walls at its neighbour slots; used once, at completion.
    void UpdateGate();
    static bool Compare(const Vec3& a, const Vec3& b);

    void Spawn() override;
    void Upgrade() override;

protected:
    void OnEndDrag(PointerEvent& eventData) override;
    void UpgradeModel() override;

private:
    Sequence StructureSequence();
};
