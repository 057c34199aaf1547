#include "constructions/BarnTowerRound.h"
#include "constructions/DefenseZone.h"
#include "constructions/Missile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A built tower on a free tile a few steps away, with full health `health` (its missiles deal a tenth).
struct TowerRound : BarnTowerRound {
    Tower* tower = nullptr;

    explicit TowerRound(float health = 250.0f) {
        if (!started) {
            return;
        }
        farmer->GoldUpdate(1000);
        tower = Build<Tower>(TowerItem, TileAway(3.0f));
        if (tower != nullptr) {
            tower->fullHealth = health;
            tower->currentHealth = health;
        }
        CloseDefenseMenu();
    }

    Vec3 Base() const { return tower->buildingStructure->Position(); }

    // A point `distance` from the structure, on the ground plane, away from the farmer.
    Vec3 Away(float distance) const {
        Vec3 out = Base() - Body()->Position();
        out.y = 0.0f;
        return Base() + Maths::Normalize(out) * distance;
    }

    std::vector<Missile*> Missiles() { return world.GetScene().FindComponents<Missile>(); }
};

} // namespace

TEST(Tower, FiresOnlyAtALivingWildAnimalWithinFourUnits) {
    TowerRound round;
    ASSERT_NE(round.tower, nullptr);
    ASSERT_TRUE(round.tower->Zone() != nullptr) << "the detection volume stands in the structure";
    round.world.GameSeconds(2.0);
    EXPECT_FALSE(round.tower->target);
    EXPECT_TRUE(round.Missiles().empty()) << "nothing in range, nothing fired";

    // A tame animal in range is no target.
    SceneObject* templ = Resources::LoadTemplate("Animal/Animal");
    templ->SetPosition(round.Away(2.0f));
    templ->GetComponent<Animal>()->Initialization(false, "Chicken", 1);
    SceneObject* tame = Instantiate(templ);
    tame->SetParent(round.gameplay->tames.Get(), true);
    round.world.Frames(3);
    round.Hold(*tame->GetComponent<Animal>(), round.Away(2.0f));
    round.world.GameSeconds(1.0);
    EXPECT_FALSE(round.tower->target);

    // A wild one at exactly 4 units is fired at; a little beyond it is dropped.
    Animal* wild = round.MakeWild("Small", 1, round.Away(3.0f));
    round.world.Frames(2);
    ASSERT_EQ(round.tower->target.Get(), BarnTowerRound::BodyOf(*wild));
    round.Hold(*wild, round.Away(4.0f));
    // Over the next 1.2 s (a reload and a little), a new missile leaves for the animal at 4 units.
    // Held by reference: a new missile may take the memory of one that is gone.
    const std::vector<Missile*> flying = round.Missiles();
    const std::vector<Ref<Missile>> before(flying.begin(), flying.end());
    bool fired = false;
    for (int frame = 0; frame < 72 && !fired; ++frame) {
        round.world.Frames(1);
        for (Missile* missile : round.Missiles()) {
            fired = fired || std::none_of(before.begin(), before.end(), [missile](const Ref<Missile>& old) {
                        return old.Get() == missile;
                    });
        }
    }
    EXPECT_TRUE(fired) << "still in range at 4 units";
    EXPECT_EQ(round.tower->target.Get(), BarnTowerRound::BodyOf(*wild));
    round.Hold(*wild, round.Away(4.3f));
    round.world.GameSeconds(1.1);
    EXPECT_FALSE(round.tower->target) << "dropped beyond 4 units";
}

TEST(Tower, TakesTheNearerAnimalKeepsItsTargetAtEqualDistanceAndNeverChoosesADeadOne) {
    TowerRound round;
    ASSERT_NE(round.tower, nullptr);
    Animal* far = round.MakeWild("Small", 1, round.Away(3.0f));
    round.world.Frames(2);
    ASSERT_EQ(round.tower->target.Get(), BarnTowerRound::BodyOf(*far));
    Animal* near = round.MakeWild("Small", 1, round.Away(1.5f));
    round.world.Frames(2);
    EXPECT_EQ(round.tower->target.Get(), BarnTowerRound::BodyOf(*near)) << "a strictly nearer animal";
    round.Hold(*far, round.Away(1.5f));
    round.world.Frames(3);
    EXPECT_EQ(round.tower->target.Get(), BarnTowerRound::BodyOf(*near)) << "equal distances keep the target";

    // A dead animal is never chosen, however near.
    round.tower->target = nullptr;
    near->currentHealth = 0.0f;
    round.Hold(*near, round.Away(0.8f));
    round.world.Frames(2);
    EXPECT_EQ(round.tower->target.Get(), BarnTowerRound::BodyOf(*far));
}

TEST(Tower, AMissileDamagesEveryWildAnimalOnItsWayByATenthOfTheTowersFullHealth) {
    for (const auto& [health, damage] : {std::pair{25.0f, 2}, std::pair{99.0f, 9}, std::pair{250.0f, 25},
                                         std::pair{100.0f, 10}, std::pair{400.0f, 40}}) {
        TowerRound round(health);
        ASSERT_NE(round.tower, nullptr);
        // Two animals in a line from the tower: the missile aimed at the far one passes the near one.
        // One shot at the farther one (left to itself the tower would take the nearer).
        round.tower->SetEnabled(false);
        Animal* nearer = round.MakeWild("Huge", 4, round.Away(1.5f));
        Animal* farther = round.MakeWild("Huge", 4, round.Away(3.0f));
        nearer->currentHealth = farther->currentHealth = 1000.0f;
        round.tower->target = BarnTowerRound::BodyOf(*farther);
        round.tower->StartSequence(round.tower->Attack());
        ASSERT_FALSE(round.Missiles().empty());
        EXPECT_EQ(round.Missiles().front()->Damage(), damage) << "full health " << health;
        round.world.GameSeconds(0.9);
        EXPECT_FLOAT_EQ(farther->currentHealth, 1000.0f - static_cast<float>(damage)) << "health " << health;
        EXPECT_FLOAT_EQ(nearer->currentHealth, 1000.0f - static_cast<float>(damage)) << "health " << health;
    }
}

TEST(Tower, AMissileFliesToWhereItsTargetStoodAndOutlivesItsTower) {
    TowerRound round;
    ASSERT_NE(round.tower, nullptr);
    Animal* wild = round.MakeWild("Small", 1, round.Away(3.5f));
    wild->currentHealth = 100.0f;
    round.world.Frames(2);
    ASSERT_FALSE(round.Missiles().empty());
    const Vec3 aim = round.Missiles().front()->TargetPoint();
    // The animal runs off: the missile reaches the launch-time point and vanishes, doing no harm.
    round.Hold(*wild, round.Away(3.5f) + Vec3(0.0f, 0.0f, 2.5f));
    round.tower->target = nullptr;
    round.tower->SetEnabled(false);
    round.world.GameSeconds(1.0);
    EXPECT_TRUE(round.Missiles().empty());
    EXPECT_FLOAT_EQ(wild->currentHealth, 100.0f);
    EXPECT_GT(Maths::Distance(aim, BarnTowerRound::BodyOf(*wild)->Position()), 1.0f);

    // A missile in flight when its tower is destroyed still damages.
    round.tower->SetEnabled(true);
    round.Hold(*wild, round.Away(3.5f));
    round.tower->target = BarnTowerRound::BodyOf(*wild);
    round.world.Frames(1);
    ASSERT_FALSE(round.Missiles().empty());
    const Ref<SceneObject> towerObject = round.tower->Object();
    DestroyImmediate(towerObject.Get());
    round.world.GameSeconds(1.0);
    EXPECT_FLOAT_EQ(wild->currentHealth, 75.0f);
}

TEST(Tower, UpgradesTakeTheNewLookAndStrongerMissiles) {
    TowerRound round;
    ASSERT_NE(round.tower, nullptr);
    round.farmer->GoldUpdate(100000);
    const Mesh* first = ModelMesh(round.tower->buildingStructure.Get());
    round.tower->UpgradeButton();
    round.world.GameSeconds(3.2);
    EXPECT_EQ(round.tower->level, 2);
    EXPECT_FLOAT_EQ(round.tower->fullHealth, 1000.0f);
    EXPECT_NE(ModelMesh(round.tower->buildingStructure.Get()), first) << "the level-2 look";
    Animal* wild = round.MakeWild("Huge", 4, round.Away(2.0f));
    wild->currentHealth = 1000.0f;
    round.world.Frames(2);
    ASSERT_FALSE(round.Missiles().empty());
    EXPECT_EQ(round.Missiles().front()->Damage(), 100);
    EXPECT_NE(round.Missiles().front()->Object()->Find("Missile2"), nullptr) << "the level-2 missile";
}
