// The pet: made beside the farmer when he wears one, following him at his gait, crying now and then,
// sharing his poses, and gone with his body.
#include "animals/Pet.h"

#include "core/AnimationFlags.h"
#include "platform/navigation/PathAgent.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "player/movement/FarmerRound.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A round whose farmer wears `worn` (held through the data folder's profile, as the shop saves it).
struct PetRound : FarmerRound {
    explicit PetRound(const std::string& worn)
        : FarmerRound(1, 1, [worn](UserData& profile) {
              if (auto* entry = FindEntry(*profile.equippedItems, "Pet")) {
                  *entry = worn;
              }
          }) {
        if (started) {
            world.Frames(3); // the pet's two spawn frames
            if (farmer->pet) {
                pet = farmer->pet->GetComponent<Pet>();
            }
        }
    }

    float Distance() const { return Maths::Distance(pet->animalCharacter->Position(), Body()->Position()); }

    Pet* pet = nullptr;
};

} // namespace

TEST(Pet, AWornPetStandsAUnitInFrontOfTheFarmerAndNoPetMakesNone) {
    {
        PetRound none("NoPet");
        ASSERT_TRUE(none.started);
        EXPECT_FALSE(none.farmer->pet);
        EXPECT_TRUE(none.world.GetScene().FindComponents<Pet>().empty());
    }

    PetRound round("Cat");
    ASSERT_NE(round.pet, nullptr);
    EXPECT_EQ(round.pet->type, "Cat");
    EXPECT_EQ(round.pet->Object()->Parent(), round.gameplay->tames.Get());
    ASSERT_TRUE(round.pet->animalCharacter);
    EXPECT_EQ(round.pet->animalCharacter->Parent(), round.pet->Object());
    EXPECT_FALSE(round.pet->isStopped);
    EXPECT_NEAR(round.Distance(), 1.0f, 0.05f);
    EXPECT_EQ(round.pet->pathAgent->speed, Pet::WalkSpeed);
}

TEST(Pet, FollowsBeyondTwoUnitsAtTheFarmersGaitAndStaysPutNearHim) {
    PetRound round("Dog");
    ASSERT_NE(round.pet, nullptr);
    // Near a standing farmer it stays as it is.
    round.world.GameSeconds(2.0);
    EXPECT_LE(round.Distance(), Pet::FollowDistance);
    EXPECT_EQ(round.pet->CurrentFlag(), "");

    // He walks off: more than 2 units away the pet walks after him at 3.
    round.HoldAxes(0.0f, 1.0f);
    ASSERT_TRUE(round.world.StepUntil([&] { return round.pet->CurrentFlag() == "IsWalking"; }, 4.0));
    EXPECT_EQ(round.pet->pathAgent->speed, Pet::WalkSpeed);

    // He runs: the pet runs too, at 4.5.
    const Vec2 runButton = round.CentreOf("Player/Interface/RunButton");
    round.ui.TouchDown(4, runButton);
    ASSERT_TRUE(round.world.StepUntil([&] { return round.pet->CurrentFlag() == "IsRunning"; }, 4.0));
    EXPECT_EQ(round.pet->pathAgent->speed, Pet::RunSpeed);
    round.ui.TouchUp(4, runButton);
    round.HoldAxes(0.0f, 0.0f);

    // Within 2 units nothing changes: a pet stood beside the farmer keeps its flag and stays put.
    round.world.GameSeconds(0.5);
    round.pet->pathAgent->Warp(round.Body()->Position() + Vec3(1.0f, 0.0f, 0.0f));
    round.pet->pathAgent->SetVelocity(Vec3(0.0f)); // no path left to walk
    round.pet->AnimationUpdate("IsWalking");
    const Vec3 stood = round.pet->animalCharacter->Position();
    round.world.GameSeconds(1.5);
    EXPECT_EQ(round.pet->CurrentFlag(), "IsWalking");
    EXPECT_LT(Maths::Distance(round.pet->animalCharacter->Position(), stood), 0.01f);
}

TEST(Pet, CriesEveryFourToSixSecondsUntilItIsPosed) {
    PetRound round("Dog");
    ASSERT_NE(round.pet, nullptr);
    // The first cry came on the first frame after the spawn; each next one 4 to 6 s later.
    for (int cry = 0; cry < 4; ++cry) {
        const float wait = round.pet->AudioTime();
        EXPECT_GE(wait, 0.0f);
        EXPECT_LE(wait, 6.0f);
        round.world.GameSeconds(wait + 0.05);
        EXPECT_GE(round.pet->AudioTime(), 3.9f) << "cry " << cry;
        EXPECT_LE(round.pet->AudioTime(), 6.0f) << "cry " << cry;
    }
    round.pet->Win();
    EXPECT_EQ(round.pet->CurrentFlag(), "IsWinning");
    const float left = round.pet->AudioTime();
    round.world.GameSeconds(7.0);
    EXPECT_FLOAT_EQ(round.pet->AudioTime(), left) << "a posed pet does not cry";
}

TEST(Pet, DiesWithTheFarmerAndStaysInItsPose) {
    PetRound round("Cat");
    ASSERT_NE(round.pet, nullptr);
    const Vec3 where = round.pet->animalCharacter->Position();
    round.farmer->ApplyDamage(round.farmer->currentHealth + 10.0f);
    round.world.Frames(2);
    EXPECT_TRUE(round.pet->isStopped);
    EXPECT_EQ(round.pet->CurrentFlag(), "IsDying");
    round.world.GameSeconds(2.5);
    ASSERT_TRUE(round.pet->animalCharacter);
    EXPECT_LT(Maths::Distance(round.pet->animalCharacter->Position(), where), 0.05f) << "it stays in place";

    // Set following again (as the shop's pose buttons do), a dying pet follows once more.
    round.pet->isStopped = false;
    round.pet->AnimationUpdate("");
    EXPECT_EQ(round.pet->CurrentFlag(), "");
}

TEST(Pet, ItsBodyGoesTheFrameAfterTheFarmersBody) {
    PetRound round("Dog");
    ASSERT_NE(round.pet, nullptr);
    ASSERT_TRUE(round.pet->animalCharacter);
    DestroyImmediate(round.Body());
    round.world.Frames(1);
    EXPECT_FALSE(round.pet->animalCharacter);
    EXPECT_NE(round.pet->Object(), nullptr) << "the root stays with its container";
}

TEST(Pet, StrikesTheVictoryPoseWithTheFarmer) {
    PetRound round("Dog");
    ASSERT_NE(round.pet, nullptr);
    round.farmer->GoldUpdate(round.gameplay->fullGold);
    round.world.Frames(2);
    EXPECT_TRUE(round.pet->isStopped);
    EXPECT_EQ(round.pet->CurrentFlag(), "IsWinning");
}
