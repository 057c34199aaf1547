// Which work the farmer takes on when a site waits, damage calls him or an upgrade is under way:
// no site is ever lost unpaid, auto-repair never pulls him off a site, a ruin stays a ruin, and a
// paused game holds him still.
#include "BuildRound.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

namespace {

// A free tile at least `distance` from the farmer and more than `apart` from `other`.
SceneObject* TileApart(BuildRound& round, float distance, const SceneObject* other, float apart) {
    for (SceneObject* tile : round.FreeTilesNear(round.Body()->Position())) {
        if (Maths::Distance(tile->Position() + Vec3(0, 1, 0), round.Body()->Position()) >= distance &&
            Maths::Distance(tile->Position() + Vec3(0, 1, 0), other->Position()) > apart) {
            return tile;
        }
    }
    return nullptr;
}

float OffBy(const BuildRound& round, const SceneObject* target) {
    return Maths::Angle(round.Body()->Forward(), target->Position() - round.Body()->Position());
}

} // namespace

TEST(WorkOrder, ASiteLeftForOtherWorkIsRefundedWhetherATapOrAutoRepairCalls) {
    struct Case {
        const char* what;
        bool autoRepair;
    };
    for (const Case& c : {Case{"a tap on damage refunds the waiting site", false},
                          Case{"auto-repair leaves him on the site", true}}) {
        SCOPED_TRACE(c.what);
        BuildRound round;
        ASSERT_TRUE(round.started);
        Player& farmer = *round.farmer;
        Wall* built = round.Build<Wall>(BuildRound::WallItem, round.TileAway(1.5f));
        ASSERT_NE(built, nullptr);
        if (c.autoRepair) {
            ASSERT_TRUE(round.ui.PressButton("Player/Interface/RepairButton"));
        }
        // A site farther away than the wall, then damage at the wall.
        SceneObject* far = TileApart(round, 3.5f, built->Object(), 2.5f);
        ASSERT_NE(far, nullptr);
        round.DropOn(BuildRound::WallItem, far);
        ASSERT_EQ(round.Placed().size(), 2u);
        const Ref<SceneObject> site(round.Placed().back()->Object());
        ASSERT_EQ(farmer.target.Get(), site.Get());
        const int paid = farmer.currentGold;
        built->ApplyDamage(40.0f);
        round.world.Frames(2);

        if (c.autoRepair) {
            EXPECT_EQ(farmer.target.Get(), site.Get()) << "the site keeps him";
            EXPECT_EQ(farmer.currentGold, paid);
            ASSERT_TRUE(round.world.StepUntil([&] { return farmer.target.Get() != site.Get(); }, 10.0));
            EXPECT_TRUE(site && site->GetComponent<Construction>()->buildingStructure) << "it was built";
            round.world.Frames(2);
            EXPECT_EQ(farmer.target.Get(), built->Object()) << "then the damage calls him";
        } else {
            EXPECT_EQ(farmer.target.Get(), site.Get()) << "damage waits for a tap while the switch is off";
            farmer.SelectConstruction(built->Object());
            EXPECT_FALSE(site) << "the waiting site goes";
            EXPECT_EQ(farmer.currentGold, paid + 20) << "and its price comes back";
            EXPECT_EQ(farmer.target.Get(), built->Object());
            EXPECT_EQ(round.Placed().size(), 1u);
        }
    }
}

TEST(WorkOrder, ADefenceDestroyedDuringItsUpgradeStaysDestroyed) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    Wall* wall = round.Build<Wall>(BuildRound::WallItem, round.TileAway(2.5f));
    ASSERT_NE(wall, nullptr);
    const Ref<SceneObject> placed(wall->Object());
    farmer.GoldUpdate(1000);
    wall->UpgradeButton();
    round.world.GameSeconds(1.0);
    wall->ApplyDamage(1000.0f);
    ASSERT_TRUE(wall->isDestroyed);
    round.world.GameSeconds(2.2); // past the end of the upgrade step
    ASSERT_TRUE(placed);
    EXPECT_EQ(wall->level, 1);
    EXPECT_FLOAT_EQ(wall->currentHealth, 0.0f);
    EXPECT_FLOAT_EQ(wall->fullHealth, 100.0f);
    EXPECT_FALSE(wall->buildingStructure);
    EXPECT_FALSE(wall->repair && wall->repair->ActiveSelf()) << "no repair badge over a ruin";
    round.world.GameSeconds(1.0);
    EXPECT_FALSE(placed) << "removed three seconds after its destruction";
}

TEST(WorkOrder, TheTurnTowardsWorkFollowsGameTime) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    SceneObject* tile = nullptr;
    for (SceneObject* candidate : round.FreeTilesNear(round.Body()->Position())) {
        const float distance =
            Maths::Distance(candidate->Position() + Vec3(0, 1, 0), round.Body()->Position());
        if (distance > 1.0f && distance < 1.4f) {
            tile = candidate;
            break;
        }
    }
    ASSERT_NE(tile, nullptr);
    const Vec3 to = tile->Position() + Vec3(0, 1, 0) - round.Body()->Position();
    round.Body()->SetRotation(Maths::Euler(0.0f, std::atan2(to.x, to.z) * Maths::Rad2Deg + 90.0f, 0.0f));
    round.DropOn(BuildRound::WallItem, tile);
    ASSERT_TRUE(round.farmer->target);
    const SceneObject* site = round.farmer->target.Get();

    Time::SetTimeScale(0.0f);
    const float before = OffBy(round, site);
    round.world.Frames(10);
    EXPECT_NEAR(OffBy(round, site), before, 0.01f) << "a paused game holds him still";

    // At full speed he turns 6 degrees in a frame of 1/60 s; a frame three times as long turns him
    // three times as far.
    Time::SetTimeScale(1.0f);
    round.world.Frames(1);
    EXPECT_NEAR(before - OffBy(round, site), 6.0f, 0.5f);
    const float now = OffBy(round, site);
    round.world.Frames(1, 3.0 / 60.0);
    EXPECT_NEAR(now - OffBy(round, site), std::min(18.0f, now), 0.5f);
}
