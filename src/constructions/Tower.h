#pragma once

#include "constructions/Defense.h"

// A defence that shoots at wild animals. Its detection volume (DefenseZone) keeps it pointed at the
// nearest living wild animal inside; while that target is within range the tower fires one missile a
// second at the point where the target's body stands at launch. A missile deals a tenth of the
// tower's full health, so every upgrade makes the missiles stronger along with the tower.
class Tower final : public Defense {
public:
    static constexpr const char* TemplatePath = "Construction/Defense/Tower/Tower";
    static constexpr const char* StructurePrefix = "Construction/Defense/Tower/Tower";
    static constexpr const char* ZonePath = "Construction/Defense/Tower/DefenseZone";
    static constexpr const char* MissilePath = "Construction/Defense/Tower/Missile";
    static constexpr float Range = 4.0f;         // a target farther from the structure is dropped
    static constexpr float ReloadSeconds = 1.0f; // one shot a second
    static constexpr float LaunchHeight = 2.0f;  // missiles leave from the top of the tower

    Ref<SceneObject> target; // the body collider object of the wild animal aimed at, or none

    // The shot: launches one missile at the target, then reloads for a second.
    Sequence Attack();

    void Spawn() override;
    void Upgrade() override;
    const char* Kind() const override { return "Tower"; }
    nlohmann::json DumpState() const override;

    bool IsAttacking() const { return isAttacking; }
    // The resources a tower and its missiles load.
    static std::vector<ResourceUse> ResourceUses();
    SceneObject* Zone() const { return defenseZone.Get(); }

protected:
    void Update() override;
    void OnEndDrag(PointerEvent& eventData) override;
    void UpgradeModel() override;

private:
    Sequence StructureSequence();

    Ref<SceneObject> defenseZone;
    bool isAttacking = false;
};
