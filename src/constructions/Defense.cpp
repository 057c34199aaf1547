/*
 * Carries an upgradable construction from drop through upgrades to removal. DropNew configures a
 * template, clones it and sends the farmer to build it. An upgrade runs as two sequences side by
 * side: UpgradeSequence takes the gold, hides the panel interface and raises dust, while
 * UpgradeStep, started by the kind's own Upgrade, waits and then changes level, health and model.
 * The isUpgrading flag spans both and turns further presses away.
 */
#include "constructions/Defense.h"

#include "core/Random.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "player/Player.h"

#include <string>

// The first upgrade costs three times the building price, and UpgradeStep multiplies that by four
// for the second: a cost of 100 gives 300, then 1200.
void Defense::Initialization(float newFullHealth, int newCost, float newHeight) {
    fullHealth = newFullHealth;
    isItem = false;
    cost = newCost;
    upgradeCost = newCost * 3;
    height = newHeight;
}

void Defense::UpgradeButton() {
    // The button hides during an upgrade and for good at the last level; a press that still comes
    // (a script, a second finger in the same frame) cannot take a defence past it.
    if (level >= MaximumLevel || isUpgrading) {
        return;
    }
    // The flag goes up before the sequences start, so a second press during the upgrade returns
    // early and the price is taken once.
    if (thisOwner && thisOwner->currentGold >= upgradeCost) {
        isUpgrading = true;
        Upgrade();
    }
}

void Defense::Upgrade() {
    StartSequence(UpgradeSequence());
}

SceneObject* Defense::PanelInterface() const {
    return information ? information->Find("WorldUserInterface")
                       : Object()->Find("Information/WorldUserInterface");
}

Sequence Defense::UpgradeSequence() {
    if (upgradeButton) {
        upgradeButton->SetActive(false);
    }
    if (SceneObject* panel = PanelInterface()) {
        panel->SetActive(false);
    }
    KeepSelected();
    if (thisOwner) {
        thisOwner->GoldUpdate(thisOwner->currentGold - upgradeCost);
    }
    // Forty puffs 0.05 s apart take about 2 s, so the dust is over before the level changes at 3
    // s. Each puff lands in the upper half of the structure: with a height of 2, y is 1 to 2 above
    // the object.
    for (int i = 0; i < DustPuffs; ++i) {
        if (SceneObject* dust = Resources::LoadTemplate(DustPath)) {
            const float x = Random::Range(-0.75f, 0.75f);
            const float y = Random::Range(0.0f, height * 0.5f);
            const float z = Random::Range(-0.75f, 0.75f);
            dust->SetPosition(Object()->Position() + Vec3(0.0f, height * 0.5f, 0.0f) + Vec3(x, y, z));
            Instantiate(dust);
        }
        co_await WaitForSeconds(DustInterval);
    }
}

Sequence Defense::UpgradeStep() {
    co_await WaitForSeconds(UpgradeSeconds);
    if (isDestroyed) {
        // Destroyed meanwhile: a ruin stays a ruin until it is removed.
        isUpgrading = false;
        co_return;
    }
    ++level;
    // Only the step to level 2 brings the button back, with the new price. At level 3 it stays as
    // UpgradeSequence left it, hidden.
    if (level == 2) {
        upgradeCost *= 4;
        ShowUpgradePrice();
        if (upgradeButton) {
            upgradeButton->SetActive(true);
        }
    }
    const float oldFull = fullHealth;
    // The missing health carries over unscaled: 70 of 100 becomes 370 of 400.
    fullHealth = 4.0f * fullHealth;
    currentHealth = fullHealth - (oldFull - currentHealth);
    UpgradeModel();
    if (SceneObject* panel = PanelInterface()) {
        panel->SetActive(true);
    }
    isUpgrading = false;
}

void Defense::ShowUpgradePrice() {
    if (!upgradeButton) {
        return;
    }
    if (SceneObject* label = upgradeButton->Find("Text")) {
        if (auto* text = label->GetComponent<Text>()) {
            text->text = std::to_string(upgradeCost) + "$";
        }
    }
}

void Defense::Destroy() {
    Construction::Destroy();
    StartSequence(RemovalSequence());
}

Sequence Defense::RemovalSequence() {
    co_await WaitForSeconds(RemovalSeconds);
    DestroyImmediate(Object());
}

void Defense::DropNew(const char* templatePath) {
    Player* owner = thisOwner.Get();
    SceneObject* templ = Resources::LoadTemplate(templatePath);
    if (owner == nullptr || templ == nullptr) {
        return;
    }
    // Gold is taken only once both the owner and the template are known to exist, so a failed load
    // costs nothing.
    owner->GoldUpdate(owner->currentGold - cost);
    templ->SetPosition(Object()->Position());
    if (auto* placed = templ->GetComponent<Defense>()) {
        placed->Initialization(fullHealth, cost, ItemHalfHeight());
    }
    SceneObject* clone = Instantiate(templ);
    PutUnderConstructions(clone);
    owner->StartBuild(clone);
}

std::vector<ResourceUse> Defense::ResourceUses() {
    std::vector<ResourceUse> uses = Construction::ResourceUses();
    uses.push_back(ResourceUse::Template(DustPath));
    return uses;
}
