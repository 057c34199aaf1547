#pragma once

#include "constructions/Construction.h"

// The upgradable constructions: walls, gates and towers. Two upgrades at most, each 3 s long with a
// dust cloud, raise the level, quadruple the full health (keeping the damage taken) and change the
// model; a destroyed defence is removed 3 s after its destruction began.
class Defense : public Construction {
public:
    static constexpr int MaximumLevel = 3;
    static constexpr int DustPuffs = 40;
    static constexpr float DustInterval = 0.05f;
    static constexpr float UpgradeSeconds = 3.0f;
    static constexpr float RemovalSeconds = 3.0f;
    static constexpr const char* DustPath = "Material/Dust";

    int level = 1;
    int upgradeCost = 0;
    Ref<SceneObject> upgradeButton; // "Information/WorldUserInterface/UpgradeButton", with "Text"

    // Makes the defence a placed construction with these values.
    void Initialization(float newFullHealth, int newCost, float newHeight);
    // Upgrades when the owner can pay for it (bound to the panel's upgrade button).
    void UpgradeButton();
    // The common upgrade sequence; each kind starts its own upgrade step beside it.
    virtual void Upgrade();
    void Destroy() override;

    // Every resource path a defence loads, with its kind: a construction's and the upgrade's dust.
    static std::vector<ResourceUse> ResourceUses();

protected:
    Sequence UpgradeSequence();
    // The kind's upgrade step: after 3 s the level, price, health and model change.
    Sequence UpgradeStep();
    // The model of the new level; the building structure may be gone by then.
    virtual void UpgradeModel() {}
    Sequence RemovalSequence();
    void ShowUpgradePrice();
    SceneObject* PanelInterface() const; // "Information/WorldUserInterface"
    // Creates the placed construction of a drop: `templatePath` configured with this item's values,
    // cloned under the construction container, and the farmer sent to build it.
    void DropNew(const char* templatePath);

private:
    bool isUpgrading = false; // from the press until the new level stands
};
