// Pickups on the field and the icons that float over barns, in a running round of the game scene:
// spin and life, who may collect and how often, each kind's gift, the rise, and the end of the round.
#include "core/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "player/GameReward.h"
#include "player/GoldReward.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#if __has_include("constructions/Barn.h")
#include "constructions/Barn.h"
// Guards the one test that creates Barn components, so the rest of this file still compiles in a
// tree without constructions/Barn.h.
#define WILDACRE_TEST_HAS_BARNS 1
#endif

namespace {

// A round under way with its day held still (no income, speed steps or pickups of its own), so that
// every pickup and every change of gold is the test's.
class PickupTest : public ::testing::Test {
protected:
    // Starts from a saved profile, because the scene takes its round from there: only currentRound
    // differs from a default profile. StartRound is called directly instead of through the menu,
    // and the wait ends once the controller clears isStopped.
    void PlayRound(int round) {
        previousSink = Log::SetSink([](Log::Level, std::string_view) {});
        UserData profile;
        profile.currentRound = round;
        ASSERT_TRUE(SaveSystem::Save(profile).Ok());
        world.LoadScene("Game");
        world.Frames(3);
        gameplay = world.GetScene().FindComponent<Gameplay>();
        gameplay->StartRound();
        ASSERT_TRUE(world.StepUntil([this] { return !gameplay->isStopped; }, 10.0));
        // Stopping the round again right after it starts is what holds the day still. The loop
        // below then clears what the start has already dropped, so a later search finds only the
        // test's own pickups.
        gameplay->isStopped = true;
        world.Frames(1);
        for (GameReward* dropped : world.GetScene().FindComponents<GameReward>()) {
            DestroyImmediate(dropped->Object()); // the first speed step's
        }
        farmer = gameplay->player->GetComponent<Player>();
        ASSERT_TRUE(farmer->playerCharacter);
    }
    // Runs even when an assertion ends the test early, so the silent sink does not stay on for the
    // tests that follow. previousSink is filled only by PlayRound, so each test of this fixture
    // has to call that first.
    void TearDown() override { Log::SetSink(previousSink); }

    Vec3 FarmerFeet() const { return farmer->playerCharacter->Position(); }

    // Position and life are written to the template before it is cloned, so the pickup has them
    // from its first frame. Both are set on each call, so nothing carries over from an earlier
    // drop. The default of 60 seconds outlasts the tests that use it: a pickup that vanishes there
    // did not run out of time. The returned Ref turns false once the pickup is destroyed.
    Ref<GameReward> Drop(const std::string& kind, const Vec3& position, float timeLive = 60.0f) {
        SceneObject* pickupTemplate = Resources::LoadTemplate("Player/Reward/" + kind + "Reward");
        EXPECT_NE(pickupTemplate, nullptr) << kind;
        pickupTemplate->SetPosition(position);
        pickupTemplate->GetComponent<GameReward>()->timeLive = timeLive;
        return Ref<GameReward>(Instantiate(pickupTemplate)->GetComponent<GameReward>());
    }

    // A body on an animal's layer, as the animals' own: a trigger box under a frozen rigid body.
    void PutBody(int layer, const Vec3& position) {
        SceneObject* body = SceneObject::Create("Body");
        body->layer = layer;
        body->SetPosition(position);
        auto* box = body->AddComponent<BoxCollider>();
        // A unit cube raised by half its height, so it stands on the given position and reaches
        // from 0 to 1 above it.
        box->SetSize(Vec3(1.0f));
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
        box->isTrigger = true;
        body->AddComponent<RigidBody>();
    }

    HeadlessWorld world;
    // Null until PlayRound has loaded the scene, as is the farmer below.
    Gameplay* gameplay = nullptr;
    Player* farmer = nullptr;
    Log::Sink previousSink;
};

TEST_F(PickupTest, ARoundThreePickupSpinsForEighteenSecondsAndVanishes) {
    PlayRound(3);
    // The round's own drop, on a tile far from the farmer.
    std::vector<Ref<SceneObject>> far;
    // Only tiles more than 3 units away qualify, so the farmer cannot collect the pickup while its
    // life is being timed.
    for (const Ref<SceneObject>& land : gameplay->lands) {
        if (land && Maths::Distance(land->Position(), FarmerFeet()) > 3.0f) {
            far.push_back(land);
        }
    }
    ASSERT_FALSE(far.empty());
    // With a single tile left in the list, the drop has one possible place and its position can be
    // checked exactly.
    gameplay->lands = {far.front()};
    gameplay->GenerateReward();
    const std::vector<GameReward*> dropped = world.GetScene().FindComponents<GameReward>();
    ASSERT_EQ(dropped.size(), 1u);
    const Ref<GameReward> pickup(dropped.front());
    EXPECT_EQ(pickup->timeLive, 18.0f);
    EXPECT_EQ(pickup->Object()->Position(), far.front()->Position() + Vec3(0.0f, 1.0f, 0.0f));

    world.Frames(1);
    const SceneObject* spinning = pickup->Object()->Find("Material");
    ASSERT_NE(spinning, nullptr);
    const Vec3 face = spinning->Forward();
    world.GameSeconds(0.25);
    EXPECT_NEAR(Maths::Angle(face, spinning->Forward()), 90.0f, 2.0f); // a turn a second
    EXPECT_NEAR(spinning->Forward().y, 0.0f, 1e-4f);                   // about the vertical

    // About 17.87 seconds have passed after this step (one frame, 0.25 and 17.6), just short of
    // 18. The next 0.2 take it to about 18.07, past the end.
    world.GameSeconds(17.6);
    EXPECT_TRUE(pickup);
    world.GameSeconds(0.2);
    EXPECT_FALSE(pickup);
}

TEST_F(PickupTest, OnlyTheFarmerCollectsAndOnlyOnce) {
    PlayRound(3);
    // Six units keep the farmer out of reach, so only the two animal bodies touch this first
    // pickup.
    const Vec3 aside = FarmerFeet() + Vec3(6.0f, 0.0f, 0.0f);
    PutBody(Layers::WildAnimal, aside);
    PutBody(Layers::TameAnimal, aside);
    const Ref<GameReward> passedBy = Drop("Gold", aside);
    world.GameSeconds(0.5);
    ASSERT_TRUE(passedBy);
    EXPECT_FALSE(passedBy->IsComplete());

    const int gold = farmer->currentGold;
    const Vec3 start = FarmerFeet();
    const Ref<GameReward> pickup = Drop("Gold", start);
    world.Frames(2);
    ASSERT_TRUE(pickup);
    EXPECT_TRUE(pickup->IsComplete());
    EXPECT_EQ(farmer->currentGold, gold + 18); // round 3: 3 x 6, no barns

    // Touched again while it rises: it gives nothing more, and rises on to 3 units up.
    pickup->Object()->SetPosition(start + Vec3(0.0f, 0.1f, 5.0f));
    // Two frames at 5 units away end the contact, so moving the pickup back to the feet makes a
    // fresh touch and not a continued one.
    world.Frames(2);
    pickup->Object()->SetPosition(start);
    world.Frames(2);
    EXPECT_EQ(farmer->currentGold, gold + 18);
    const float height = pickup->Object()->Position().y;
    world.GameSeconds(0.3);
    ASSERT_TRUE(pickup);
    EXPECT_NEAR(pickup->Object()->Position().y, height + 1.5f, 0.05f); // 5 units a second
    EXPECT_EQ(pickup->Target(), start + Vec3(0.0f, 3.0f, 0.0f));
    // Seconds left at 5 units a second: with 1.35 units to go, for example, that is 0.27. The two
    // checks sit 0.03 before and 0.03 after that moment, so vanishing early or late both fail.
    const float left = (start.y + 3.0f - pickup->Object()->Position().y) / 5.0f;
    world.GameSeconds(left - 0.03);
    EXPECT_TRUE(pickup);
    world.GameSeconds(0.06);
    EXPECT_FALSE(pickup);
    EXPECT_EQ(farmer->currentGold, gold + 18);
}

TEST_F(PickupTest, EachKindGivesItsGiftNeverAboveFull) {
    PlayRound(3);
    struct Case {
        const char* kind;
        float health, energy;
        float healthAfter, energyAfter;
    };
    // Health gives 10 and energy 20, each capped at 100: 95 + 10 and 90 + 20 both end at 100. A
    // farmer already at full health still uses the pickup up, and gold leaves both values alone.
    const Case cases[] = {
        {"Health", 50.0f, 50.0f, 60.0f, 50.0f},   {"Health", 95.0f, 50.0f, 100.0f, 50.0f},
        {"Health", 100.0f, 50.0f, 100.0f, 50.0f}, {"Energy", 50.0f, 50.0f, 50.0f, 70.0f},
        {"Energy", 50.0f, 90.0f, 50.0f, 100.0f},  {"Gold", 50.0f, 50.0f, 50.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " at health " + std::to_string(c.health) + ", energy " +
                     std::to_string(c.energy));
        farmer->currentHealth = c.health;
        farmer->currentEnergy = c.energy;
        const int gold = farmer->currentGold;
        const Ref<GameReward> pickup = Drop(c.kind, FarmerFeet());
        world.Frames(2);
        ASSERT_TRUE(pickup && pickup->IsComplete());
        // Exact comparisons, so nothing but the pickup may change health or energy during these
        // two frames. The round being held still matters here.
        EXPECT_EQ(farmer->currentHealth, c.healthAfter);
        EXPECT_EQ(farmer->currentEnergy, c.energyAfter);
        EXPECT_EQ(farmer->currentGold, gold + (std::string(c.kind) == "Gold" ? 18 : 0));
        // The rise takes 3 / 5 = 0.6 seconds. Waiting 0.7 makes sure that no old pickup is left at
        // the feet when the next case drops its own.
        world.GameSeconds(0.7); // risen and gone
        EXPECT_FALSE(pickup);
    }
}

TEST(GoldPickup, PaysTheLargerOfSixPerRoundAndThreeSalesOfEveryBarn) {
    struct Case {
        int round;
        long long barnsEarnGold;
        int gold;
    };
    // In round 5 the floor is 5 x 6 = 30. Barns earning 9 offer only 27, so 30 stands; 11 offers
    // 33 and wins; 100 offers 300. INT_MAX rounds would pay more than an int holds, so the amount
    // stops at INT_MAX.
    const Case cases[] = {
        {1, 0, 6}, {5, 0, 30}, {5, 9, 30}, {5, 11, 33}, {5, 40 + 60, 300}, {INT_MAX, 0, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GoldReward::Amount(c.round, c.barnsEarnGold), c.gold) << c.round << ", " << c.barnsEarnGold;
    }
}

#ifdef WILDACRE_TEST_HAS_BARNS
TEST_F(PickupTest, TheGoldOfAFarmerWithTwoBarnsInRoundFive) {
    PlayRound(5);
    for (const int earnGold : {40, 60}) {
        Barn* barn = SceneObject::Create("Barn")->AddComponent<Barn>();
        barn->earnGold = earnGold;
        // The barns are entered in the farmer's list by hand, without building them on a tile.
        // Their sum counts: 3 x (40 + 60) = 300, where the larger one alone would give 180 and the
        // round's floor 30.
        farmer->barns.emplace_back(barn);
    }
    const int gold = farmer->currentGold;
    Drop("Gold", FarmerFeet());
    world.Frames(2);
    EXPECT_EQ(farmer->currentGold, gold + 300);
}
#endif

TEST_F(PickupTest, EndingTheRoundTakesThePickupsNextFrameButARiseFinishes) {
    PlayRound(3);
    const Ref<GameReward> rising = Drop("Energy", FarmerFeet());
    world.Frames(2);
    ASSERT_TRUE(rising && rising->IsComplete());
    // Out of the farmer's reach, so it is still uncollected when the round ends, while the other
    // is already rising.
    const Ref<GameReward> waiting = Drop("Health", FarmerFeet() + Vec3(6.0f, 0.0f, 0.0f));
    world.Frames(1);

    gameplay->EndRound();
    world.Frames(1);
    EXPECT_FALSE(waiting);
    EXPECT_TRUE(rising);
    // A full rise takes 0.6 seconds and this one began before the round ended, so it must be over
    // by now.
    world.GameSeconds(0.6);
    EXPECT_FALSE(rising);
}

TEST(FloatingIcons, RiseTwoUnitsInFourTenthsOfASecondAndVanish) {
    HeadlessWorld world;
    for (const char* path : {"Construction/Barn/GoldEarn", "Construction/Barn/FullBarn"}) {
        SCOPED_TRACE(path);
        SceneObject* iconTemplate = Resources::LoadTemplate(path);
        ASSERT_NE(iconTemplate, nullptr);
        iconTemplate->SetPosition(Vec3(1.0f, 2.0f, 3.0f));
        const Ref<SceneObject> icon(Instantiate(iconTemplate));
        world.Frames(1); // started
        world.GameSeconds(0.2);
        ASSERT_TRUE(icon);
        // Two units in 0.4 seconds are 5 a second, so after 0.2 the icon has gone from 2 to 3. The
        // tolerance of 0.1 leaves room for one frame's step of about 0.08.
        EXPECT_NEAR(icon->Position().y, 3.0f, 0.1f);
        EXPECT_FLOAT_EQ(icon->Position().x, 1.0f);
        // Brings the total to 0.42 seconds, just past the 0.4 of the rise.
        world.GameSeconds(0.22);
        EXPECT_FALSE(icon);
    }
}

TEST(FieldTemplates, PickupsAndIconsLieWhereRayCastsAndAnimalsIgnoreThem) {
    HeadlessWorld world;
    for (const char* path :
         {"Player/Reward/GoldReward", "Player/Reward/HealthReward", "Player/Reward/EnergyReward",
          "Construction/Barn/GoldEarn", "Construction/Barn/FullBarn"}) {
        SCOPED_TRACE(path);
        const SceneObject* root = Resources::LoadTemplate(path);
        ASSERT_NE(root, nullptr);
        // A stack of nodes still to visit, so children at any depth are checked too: the layer is
        // held by each object separately, and a right one on the root says nothing about the rest.
        std::vector<const SceneObject*> open = {root};
        while (!open.empty()) {
            const SceneObject* node = open.back();
            open.pop_back();
            EXPECT_EQ(node->layer, Layers::IgnoreRaycast) << node->Name();
            for (int i = 0; i < node->ChildCount(); ++i) {
                open.push_back(node->Child(i));
            }
        }
    }
}

} // namespace
