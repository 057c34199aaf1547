// A built defence's life: selection by a tap, two upgrades, damage and destruction, and repairs by
// hand or by the auto-repair switch.
#include "BuildRound.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/Physics.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UserInterface.h"
#include "player/Dust.h"

#include <gtest/gtest.h>

namespace {

// Taps a built construction where the camera sees its structure and no panel covers it (a shown
// panel's buttons lie over the middle of the structure).
void TapOn(BuildRound& round, const Construction& construction) {
    const SceneObject* structure = construction.buildingStructure.Get();
    ASSERT_NE(structure, nullptr);
    for (const float up : {0.5f, 0.8f, 0.3f, 0.95f, 0.15f, 0.05f}) {
        for (const float aside : {0.0f, 0.25f, -0.25f, 0.4f, -0.4f}) {
            const Vec2 at = round.ScreenOf(structure->Position() + Vec3(aside, up, 0.0f));
            RaycastHit hit;
            Physics::SyncTransforms();
            if (!UserInterface::Current()->IsPointerOverInterface(at) &&
                Physics::RaycastFromScreen(round.FarmerCamera(), at, hit) && hit.object == structure) {
                round.ui.TapAt(at);
                return;
            }
        }
    }
    ADD_FAILURE() << "the camera sees no uncovered part of the structure";
}

bool Shown(const Ref<SceneObject>& node) {
    return node && node->ActiveSelf();
}

const Mesh* ModelOf(const Defense& defense) {
    if (const auto* gate = dynamic_cast<const Gate*>(&defense)) {
        const SceneObject* leaf = gate->buildingStructure->Find("Gate");
        return leaf != nullptr ? leaf->GetComponent<SkinnedMeshRenderer>()->mesh : nullptr;
    }
    return defense.buildingStructure->GetComponent<MeshRenderer>()->mesh;
}

const Mesh* ModelOfLevel(const Defense& defense, int level) {
    const std::string suffix = std::to_string(level);
    return Resources::Load<Mesh>(dynamic_cast<const Gate*>(&defense) != nullptr
                                     ? "Construction/Defense/Gate/Meshes/Gate" + suffix
                                     : "Construction/Defense/Wall/Meshes/BaseWall" + suffix);
}

} // namespace

TEST(DefenseLife, ATapShowsThePanelForOneAndAHalfSecondsAndSendsTheFarmerToDamage) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    Wall* wall = round.Build<Wall>(BuildRound::WallItem, round.TileAway(2.5f));
    ASSERT_NE(wall, nullptr);

    // At full health a tap only selects it.
    TapOn(round, *wall);
    EXPECT_EQ(farmer.selectedObject.Get(), wall->Object());
    EXPECT_TRUE(wall->IsSelected());
    EXPECT_TRUE(Shown(wall->information));
    EXPECT_FALSE(farmer.target);
    round.world.GameSeconds(1.4);
    EXPECT_TRUE(Shown(wall->information));
    // A second selection keeps it up 1.5 s from then. (The shown panel now covers the structure,
    // so a finger would land on its buttons: the selection is made as a tap makes it.)
    farmer.SelectConstruction(wall->Object());
    round.world.GameSeconds(1.4);
    EXPECT_TRUE(Shown(wall->information));
    round.world.GameSeconds(0.3);
    EXPECT_FALSE(Shown(wall->information));

    // A tap on the ground changes nothing.
    const SceneObject* ground = round.TileAway(1.5f);
    round.ui.TapAt(round.AimAt(ground) + Vec2(0.0f, 135.0f));
    EXPECT_EQ(farmer.selectedObject.Get(), wall->Object());
    EXPECT_FALSE(farmer.target);

    // Damaged, a tap (the mouse this time) sends the farmer to repair it.
    wall->ApplyDamage(30.0f);
    round.world.Frames(1);
    EXPECT_TRUE(Shown(wall->repair)) << "the repair indicator shows while it is damaged";
    const SceneObject* structure = wall->buildingStructure.Get();
    Vec2 at = round.ScreenOf(structure->Position() + Vec3(0.0f, 0.5f, 0.0f));
    round.ui.ClickAt(at);
    EXPECT_EQ(farmer.target.Get(), wall->Object());
    EXPECT_TRUE(farmer.cancelButton->Object()->ActiveSelf());
    ASSERT_TRUE(round.world.StepUntil([&] { return !farmer.target; }, 5.0));
    EXPECT_FLOAT_EQ(wall->currentHealth, 100.0f);
    EXPECT_FALSE(Shown(wall->repair));
}

TEST(DefenseLife, AnUpgradeCostsThreeThenTwelveTimesThePriceQuadruplesHealthAndKeepsTheDamage) {
    struct Case {
        const char* what;
        const char* item;
        int cost;
    };
    for (const Case& c :
         {Case{"a wall", BuildRound::WallItem, 20}, Case{"a gate", BuildRound::GateItem, 40}}) {
        SCOPED_TRACE(c.what);
        BuildRound round;
        ASSERT_TRUE(round.started);
        Player& farmer = *round.farmer;
        Defense* defense = round.Build<Defense>(c.item, round.TileAway(2.5f));
        ASSERT_NE(defense, nullptr);
        round.CloseDefenseMenu();
        const std::string button = defense->upgradeButton->Path();
        SceneObject* panel = defense->information->Find("WorldUserInterface");

        // Short of the price the button does nothing.
        farmer.GoldUpdate(3 * c.cost - 1);
        TapOn(round, *defense);
        ASSERT_TRUE(round.ui.PressButton(button));
        EXPECT_EQ(defense->level, 1);
        EXPECT_EQ(farmer.currentGold, 3 * c.cost - 1);

        const Animator* animator = nullptr;
        Ref<SceneObject> obstacle;
        if (auto* gate = dynamic_cast<Gate*>(defense)) {
            animator = gate->animationController.Get();
            obstacle = gate->gateObstacle;
        }
        const SceneObject* structure = defense->buildingStructure.Get();
        struct Step {
            int gold;  // paid at the press
            int level; // after the 3 s
            float full;
            int nextCost; // shown on the button, or 0 when it stays hidden
        };
        const Step steps[] = {{3 * c.cost, 2, 400.0f, 12 * c.cost}, {12 * c.cost, 3, 1600.0f, 0}};
        for (const Step& step : steps) {
            SCOPED_TRACE(step.level);
            farmer.GoldUpdate(5000);
            // A tap on a damaged defence sends the farmer to repair it: he is called off at once, from
            // far enough away that he has not begun, so that the damage stays. He stands a little in
            // front of it (nearer the camera), so that it shows mid-screen.
            const std::vector<SceneObject*> near =
                round.FreeTilesNear(defense->Object()->Position() - Vec3(0, 1, 2.5f));
            round.Agent().Warp(near.front()->Position() + Vec3(0.0f, 1.0f, 0.0f));
            round.world.GameSeconds(1.0); // the camera catches up with him
            TapOn(round, *defense);
            if (farmer.target) {
                ASSERT_TRUE(round.ui.PressButton("Player/Interface/CancelButton"));
                round.world.GameSeconds(0.5);
            }
            ASSERT_TRUE(round.ui.PressButton(button));
            int elapsed = 0; // frames since the press
            // The same tap goes on into the world and may send him to the damaged defence again.
            if (farmer.target) {
                ASSERT_TRUE(round.ui.PressButton("Player/Interface/CancelButton"));
                elapsed += 2;
            }
            EXPECT_EQ(farmer.currentGold, 5000 - step.gold);
            if (step.level == 2) {
                defense->ApplyDamage(30.0f); // taken during the upgrade, and kept by it
            }
            EXPECT_FALSE(defense->upgradeButton->ActiveSelf());
            EXPECT_FALSE(panel->ActiveSelf());
            EXPECT_TRUE(Shown(defense->information));

            // 40 puffs of dust round the structure over two seconds (each lives half a second, so
            // looking every frame sees them all), then the new level three seconds after the press.
            std::vector<Ref<SceneObject>> puffs;
            for (; elapsed < 175; ++elapsed) {
                for (const Dust* dust : round.world.GetScene().FindComponents<Dust>()) {
                    const Vec3 offset = dust->Object()->Position() - defense->Object()->Position();
                    const bool around = std::abs(offset.x) <= 0.75f && std::abs(offset.z) <= 0.75f &&
                                        offset.y >= 0.5f - 1e-4f && offset.y <= 1.0f + 1e-4f;
                    const bool seen = std::any_of(puffs.begin(), puffs.end(), [&](const Ref<SceneObject>& p) {
                        return p.Get() == dust->Object();
                    });
                    if (around && !seen) {
                        puffs.emplace_back(dust->Object());
                    }
                }
                round.world.Frames(1);
            }
            EXPECT_EQ(puffs.size(), 40u);
            EXPECT_EQ(defense->level, step.level - 1);
            round.world.Frames(10);
            EXPECT_EQ(defense->level, step.level);
            EXPECT_FLOAT_EQ(defense->fullHealth, step.full);
            EXPECT_FLOAT_EQ(defense->currentHealth, step.full - 30.0f) << "an upgrade does not heal";
            EXPECT_TRUE(panel->ActiveSelf());
            EXPECT_EQ(defense->upgradeButton->ActiveSelf(), step.nextCost != 0);
            if (step.nextCost != 0) {
                EXPECT_EQ(defense->upgradeCost, step.nextCost);
                EXPECT_EQ(defense->upgradeButton->Find("Text")->GetComponent<Text>()->text,
                          std::to_string(step.nextCost) + "$");
            }
            // The model of the new level, on the same structure (a gate keeps its opener's parts).
            EXPECT_EQ(defense->buildingStructure.Get(), structure);
            EXPECT_EQ(ModelOf(*defense), ModelOfLevel(*defense, step.level));
            if (step.level == 3) {
                // Two upgrades at most, even for a press the hidden button cannot give.
                defense->UpgradeButton();
                round.world.GameSeconds(3.2);
                EXPECT_EQ(defense->level, 3);
                EXPECT_EQ(farmer.currentGold, 5000 - step.gold);
            }
            if (auto* gate = dynamic_cast<Gate*>(defense)) {
                EXPECT_EQ(gate->animationController.Get(), animator);
                EXPECT_TRUE(obstacle);
                EXPECT_EQ(gate->gateObstacle.Get(), obstacle.Get());
            }
        }
    }
}

TEST(DefenseLife, DamageBeyondTheHealthDestroysItAtOnceAndRemovesItThreeSecondsLater) {
    for (const char* item : {BuildRound::WallItem, BuildRound::GateItem}) {
        SCOPED_TRACE(item);
        BuildRound round;
        ASSERT_TRUE(round.started);
        SceneObject* tile = round.TileAway(2.5f);
        Defense* defense = round.Build<Defense>(item, tile);
        ASSERT_NE(defense, nullptr);
        const Ref<SceneObject> placed(defense->Object());
        const Ref<SceneObject> structure(defense->buildingStructure);
        const Vec3 top = tile->Position() + Vec3(0.0f, 1.0f, 0.0f);
        Vec3 nearest;
        const bool isWall = dynamic_cast<Wall*>(defense) != nullptr;
        if (isWall) {
            EXPECT_FALSE(NavigationWorld::Current()->SamplePosition(top, Vec3(0.1f, 0.3f, 0.1f), nearest))
                << "a wall's tile is off the mesh";
        }

        defense->ApplyDamage(60.0f);
        EXPECT_FLOAT_EQ(defense->currentHealth, 40.0f);
        EXPECT_FALSE(defense->isDestroyed);
        defense->ApplyDamage(150.0f);
        EXPECT_FLOAT_EQ(defense->currentHealth, 0.0f);
        EXPECT_TRUE(defense->isDestroyed);
        EXPECT_FALSE(structure) << "the structure goes at once";
        EXPECT_TRUE(round.farmer->walls.empty());
        round.world.Frames(2);
        EXPECT_FALSE(Shown(defense->repair)) << "nothing to repair at 0";
        EXPECT_TRUE(NavigationWorld::Current()->SamplePosition(top, Vec3(0.1f, 0.3f, 0.1f), nearest))
            << "the way over its tile is open again";

        round.world.GameSeconds(2.8);
        EXPECT_TRUE(placed);
        round.world.GameSeconds(0.25);
        EXPECT_FALSE(placed) << "removed three seconds after its destruction";
    }
}

TEST(DefenseLife, AutoRepairSendsTheFarmerToTheNearestDamageAndRepairsAFifthASecond) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    Wall* first = round.Build<Wall>(BuildRound::WallItem, round.TileAway(2.0f));
    ASSERT_NE(first, nullptr);
    SceneObject* secondTile = nullptr;
    for (SceneObject* tile : round.FreeTilesNear(round.Body()->Position())) {
        if (Maths::Distance(tile->Position(), first->Object()->Position()) > 2.5f &&
            Maths::Distance(tile->Position() + Vec3(0, 1, 0), round.Body()->Position()) > 1.8f) {
            secondTile = tile;
            break;
        }
    }
    ASSERT_NE(secondTile, nullptr);
    Wall* second = round.Build<Wall>(BuildRound::WallItem, secondTile);
    ASSERT_NE(second, nullptr);
    first->ApplyDamage(50.0f);
    second->ApplyDamage(50.0f);
    round.world.Frames(1);
    EXPECT_TRUE(Shown(first->repair));
    EXPECT_TRUE(Shown(second->repair));
    EXPECT_FALSE(farmer.target) << "no call for repair while the switch is off";

    ASSERT_TRUE(round.ui.PressButton("Player/Interface/RepairButton"));
    EXPECT_TRUE(farmer.isAutoRepair);
    EXPECT_EQ(farmer.repairButton->Object()->Find("Text")->GetComponent<Text>()->text, "Auto\nRepair:\nON");
    EXPECT_EQ(farmer.repairButton->Object()->GetComponent<Image>()->sprite,
              Image::FromSheet("Material/UISource", 1));

    // The nearer one first: he has just built the second.
    const Vec3 body = round.Body()->Position();
    Wall* nearer = Maths::Distance(body, first->Object()->Position()) <
                           Maths::Distance(body, second->Object()->Position())
                       ? first
                       : second;
    Wall* farther = nearer == first ? second : first;
    EXPECT_EQ(farmer.target.Get(), nearer->Object());
    ASSERT_TRUE(round.world.StepUntil(
        [&] { return farmer.animationController->GetBool(AnimationFlags::IsBuilding); }, 5.0));
    const float start = nearer->currentHealth;
    round.world.Frames(30);
    EXPECT_NEAR(nearer->currentHealth - start, 100.0f / 5.0f * 0.5f, 0.01f);
    ASSERT_TRUE(round.world.StepUntil([&] { return farmer.target.Get() != nearer->Object(); }, 5.0));
    EXPECT_FLOAT_EQ(nearer->currentHealth, 100.0f) << "repairs stop exactly at full health";
    EXPECT_FALSE(Shown(nearer->repair));

    // Then the other one, from 50 to 100 in two and a half seconds of work.
    round.world.Frames(1);
    EXPECT_EQ(farmer.target.Get(), farther->Object());
    ASSERT_TRUE(round.world.StepUntil(
        [&] { return farmer.animationController->GetBool(AnimationFlags::IsBuilding); }, 5.0));
    int frames = 1;
    while (farmer.target && frames < 400) {
        round.world.Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 150, 2);
    EXPECT_FLOAT_EQ(farther->currentHealth, 100.0f);

    // Off again: damage waits for a tap.
    ASSERT_TRUE(round.ui.PressButton("Player/Interface/RepairButton"));
    EXPECT_EQ(farmer.repairButton->Object()->Find("Text")->GetComponent<Text>()->text, "Auto\nRepair:\nOFF");
    EXPECT_EQ(farmer.repairButton->Object()->GetComponent<Image>()->sprite,
              Image::FromSheet("Material/UISource", 0));
    first->ApplyDamage(10.0f);
    round.world.Frames(3);
    EXPECT_FALSE(farmer.target);
}
