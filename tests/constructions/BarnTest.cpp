/*
 * Plays barns through a started round: a barn is dropped from the build menu, paid for, built, and
 * then breeds animals that earn gold when sold. BarnTowerRound supplies the world, the farmer and
 * the tiles, and each test makes its own, so no state passes between them. Time moves only when a
 * test steps the world, which lets the checks sit just before and just after a moment. Gold, label
 * and barn list are read from the farmer, the animals from the barn.
 */
#include "constructions/BarnTowerRound.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The barn's animals, living and counted by the barn.
int Living(const Barn& barn) {
    int count = 0;
    for (const Ref<Animal>& animal : barn.animals) {
        // A Ref turns false once its object is gone, so entries that outlived their animal are not
        // counted.
        count += animal ? 1 : 0;
    }
    return count;
}

// The turn about the vertical axis in degrees. The structure must already stand, so callers check
// for it first.
float Heading(const Barn& barn) {
    return barn.buildingStructure->LocalEulerAngles().y;
}

} // namespace

TEST(Barn, EarnsATenthOfItsCostRoundedDown) {
    BarnTowerRound round;
    ASSERT_TRUE(round.started);
    for (const auto& [cost, earn] : {std::pair{95, 9}, std::pair{100, 10}, std::pair{50, 5}}) {
        auto& item = dynamic_cast<Barn&>(round.Item(BarnTowerRound::BarnItem("Chicken").c_str()));
        item.cost = cost;
        // Each pass starts from 1000 gold whatever the one before left, so a cost of 95 must leave
        // 905.
        round.farmer->GoldUpdate(1000);
        round.DropBarn("Chicken", round.TileAway(2.5f));
        auto* site = dynamic_cast<Barn*>(round.Placed().back());
        ASSERT_NE(site, nullptr);
        // Read on the site just dropped, before any building work. A tenth of 95 is 9.5, which
        // must become 9.
        EXPECT_EQ(site->earnGold, earn) << "cost " << cost;
        EXPECT_EQ(round.farmer->currentGold, 1000 - cost);
        round.farmer->CancelBuild(); // refunded, the site gone
        round.world.Frames(1);
    }
}

TEST(Barn, BreedsEveryTwoSecondsUpToThreeAndSellsForItsEarnGold) {
    BarnTowerRound round;
    ASSERT_TRUE(round.started);
    round.farmer->GoldUpdate(100);
    Barn* barn = round.BuildBarn("Chicken", round.TileAway(2.5f));
    ASSERT_NE(barn, nullptr);
    EXPECT_EQ(round.farmer->currentGold, 50);
    EXPECT_EQ(round.farmer->barnText->text, "1/5");
    // Animals held where they are born, so that none grows up and comes home to be sold meanwhile.
    const auto wait = [&](double seconds) {
        // Adding 0.5 rounds to the nearest frame at 60 a second, so a product just under a whole
        // number does not lose one.
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0 + 0.5); ++frame) {
            round.world.Frames(1);
            for (const Ref<Animal>& animal : barn->animals) {
                if (animal) {
                    // Repeated after every frame, since an animal may be born in any of them.
                    animal->isStopped = true;
                }
            }
        }
    };
    // The structure stands at the end of the frame the work ended in.
    wait(1.0 / 60.0);
    ASSERT_TRUE(barn->buildingStructure);
    // Brackets the birth: nothing 1.9 s after the structure, one animal at 2.05 s. The waits that
    // follow land at 4.05 and 6.05 s, just past the second and third births.
    wait(1.9);
    EXPECT_EQ(Living(*barn), 0);
    wait(0.15);
    EXPECT_EQ(Living(*barn), 1) << "the first animal 2 s after the structure";
    wait(2.0);
    EXPECT_EQ(Living(*barn), 2);
    wait(2.0);
    EXPECT_EQ(Living(*barn), 3);
    // This plain pointer is used again after the 4 s wait below, which works because the held
    // animals cannot walk home and be sold.
    Animal* first = barn->animals.front().Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->barn.Get(), barn);
    EXPECT_FALSE(first->IsWild());
    EXPECT_EQ(first->level, 1);
    EXPECT_EQ(first->Object()->Parent(), round.gameplay->tames.Get());
    wait(4.0);
    EXPECT_EQ(Living(*barn), 3) << "a full barn breeds no more";

    // A full barn that sells gets the next animal exactly 2 s later.
    const int gold = round.farmer->currentGold;
    barn->Sell(first);
    EXPECT_EQ(round.farmer->currentGold, gold + barn->earnGold);
    // No frame has run since the sale, so the animal must leave the count at once.
    EXPECT_EQ(Living(*barn), 2);
    wait(1.95);
    EXPECT_EQ(Living(*barn), 2);
    wait(0.1);
    EXPECT_EQ(Living(*barn), 3);

    // Not full, the countdown keeps running from where it was: a sale 0.8 s into it breeds 1.2 s later.
    barn->Sell(barn->animals.back().Get());
    wait(0.8);
    // Two animals live at this point, so the barn is not full and the sale must leave the
    // countdown alone: 2.0 - 0.8 = 1.2 s remain.
    barn->Sell(barn->animals.back().Get());
    EXPECT_EQ(Living(*barn), 1);
    // The tolerance is a little over one frame, which lasts about 0.017 s.
    EXPECT_NEAR(barn->GenerateTime(), 1.2f, 0.02f);
    wait(1.15);
    EXPECT_EQ(Living(*barn), 1);
    wait(0.1);
    EXPECT_EQ(Living(*barn), 2);
}

TEST(Barn, ItsGrownAnimalsWalkHomeAndAreSold) {
    BarnTowerRound round;
    ASSERT_TRUE(round.started);
    // Exactly the price of one barn, so any gold seen later has come from a sale.
    round.farmer->GoldUpdate(50);
    Barn* barn = round.BuildBarn("Chicken", round.TileAway(2.5f));
    ASSERT_NE(barn, nullptr);
    EXPECT_EQ(round.farmer->currentGold, 0);
    // Born at 2 s, grown at 6 s, home soon after: every sale pays exactly 5.
    ASSERT_TRUE(round.world.StepUntil([&] { return round.farmer->currentGold > 0; }, 20.0));
    EXPECT_EQ(round.farmer->currentGold, 5);
    ASSERT_TRUE(round.world.StepUntil([&] { return round.farmer->currentGold > 5; }, 10.0));
    EXPECT_EQ(round.farmer->currentGold, 10);
}

TEST(Barn, AFifthBarnBuildsAndASixthShowsTheFullBarnIconAndCostsNothing) {
    BarnTowerRound round;
    ASSERT_TRUE(round.started);
    round.farmer->GoldUpdate(10000);
    std::vector<SceneObject*> tiles = round.FreeTilesNear(round.Body()->Position());
    int built = 0;
    // Takes every third tile of a list gathered before the first barn stands. A tile where
    // building fails is passed over, so five barns need at least 16 tiles in the list.
    for (std::size_t i = 3; i < tiles.size() && built < 5; i += 3) {
        if (round.BuildBarn("Chicken", tiles[i]) != nullptr) {
            ++built;
        }
    }
    ASSERT_EQ(built, 5);
    EXPECT_EQ(round.farmer->barns.size(), 5u);
    EXPECT_EQ(round.farmer->barnText->text, "5/5");
    const int gold = round.farmer->currentGold;
    const std::size_t placed = round.Placed().size();
    round.DropBarn("Chicken", round.TileAway(3.0f));
    EXPECT_EQ(round.farmer->currentGold, gold);
    EXPECT_EQ(round.Placed().size(), placed);
    EXPECT_NE(round.world.GetScene().Find("FullBarn"), nullptr)
        << "the full-barn icon shows where it was dropped";
}

TEST(Barn, ADestroyedBarnLowersTheLabelAtOnceAndGoesWithItsAnimalsThreeSecondsLater) {
    BarnTowerRound round;
    ASSERT_TRUE(round.started);
    round.farmer->GoldUpdate(100);
    Barn* barn = round.BuildBarn("Chicken", round.TileAway(2.5f));
    ASSERT_NE(barn, nullptr);
    // Births at 2, 4 and 6 s make three. These animals are not held, so the check has to come
    // before the first one, grown at 6 s, gets home.
    round.world.GameSeconds(6.2);
    ASSERT_EQ(Living(*barn), 3);
    // A copy of the list, because the barn and its own list are gone by the last checks.
    std::vector<Ref<Animal>> animals = barn->animals;
    const Ref<SceneObject> object = barn->Object();

    // Five more than the barn can take, to show that health stops at 0 and does not go to -5.
    barn->ApplyDamage(barn->fullHealth + 5.0f);
    EXPECT_EQ(barn->currentHealth, 0.0f);
    EXPECT_EQ(round.farmer->barnText->text, "0/5");
    EXPECT_TRUE(round.farmer->barns.empty());
    for (const Ref<Animal>& animal : animals) {
        ASSERT_TRUE(animal);
        EXPECT_EQ(animal->CurrentFlag(), "IsDying");
    }
    // 2.9 s and then 3.1 s after the damage, either side of the 3 s.
    round.world.GameSeconds(2.9);
    EXPECT_TRUE(object);
    round.world.GameSeconds(0.2);
    EXPECT_FALSE(object) << "the barn goes 3 s after its destruction began";
    for (const Ref<Animal>& animal : animals) {
        EXPECT_FALSE(animal) << "its animals died before it";
    }
}

TEST(Barn, FourTurnsBringItBackAndTheBreedFallsBackToTheKind) {
    BarnTowerRound round;
    ASSERT_TRUE(round.started);
    // A hand-edited profile naming a breed the game has no barn for builds the kind's own barn.
    if (auto* worn = FindEntry(*round.farmer->userData.equippedItems, "Chicken")) {
        *worn = std::string("NoSuchChicken");
    }
    round.farmer->GoldUpdate(100);
    Barn* barn = round.BuildBarn("Chicken", round.TileAway(2.5f));
    ASSERT_NE(barn, nullptr);
    round.world.Frames(1);
    ASSERT_TRUE(barn->buildingStructure);
    EXPECT_EQ(barn->buildingStructure->Name(), "ChickenBarn");
    const float start = Heading(*barn);
    for (int turn = 1; turn <= 4; ++turn) {
        barn->RotateButton();
        EXPECT_TRUE(barn->IsSelected());
        // Adding 720 keeps the difference positive before the remainder is taken. From 270
        // degrees, a turn to 0 gives -270 + 720 = 450, which leaves 90.
        const float turned = std::fmod(Heading(*barn) - start + 720.0f, 360.0f);
        EXPECT_NEAR(turned, turn == 4 ? 0.0f : 90.0f * static_cast<float>(turn), 0.05f) << "turn " << turn;
    }
}
