// The shop's start and its previews: the eight start frames, the dressed farmer and the tame
// beside him, the pose and skin buttons, scrolling by buttons and by swipe, the tame panel's
// arrows and the way home.
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/navigation/PathAgent.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/Dust.h"
#include "round/Gameplay.h"
#include "shop/ShopWorld.h"

#include <gtest/gtest.h>

namespace {

// Counts the pieces that exist, not the map's entries, because a part can be listed with nothing
// on it, as the empty left hand is.
int Pieces(const ShopManager& shop) {
    int count = 0;
    for (const auto& [part, piece] : shop.equippedItems) {
        count += piece ? 1 : 0;
    }
    return count;
}

// A missing character, child or renderer gives null, so a preview that was not built fails the
// comparison instead of crashing.
const Mesh* BodyMesh(const SceneObject* character, const std::string& child) {
    const SceneObject* body = character != nullptr ? character->Find(child) : nullptr;
    const SkinnedMeshRenderer* renderer =
        body != nullptr ? body->GetComponent<SkinnedMeshRenderer>() : nullptr;
    return renderer != nullptr ? renderer->mesh : nullptr;
}

TEST(ShopStart, BuildsThePreviewsOnePieceAFrameAndTheCatalogueLast) {
    ShopWorld shop;
    ShopManager& manager = *shop.shop;
    // Frame by frame: the step reached, the clothing worn, the agents and the tame preview.
    const int piecesAfter[] = {1, 2, 3, 3, 4, 4, 4}; // Head, Torso, Hip, no left-hand item, RightHand
    for (int frame = 1; frame <= 7; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        shop.world.Frames(1);
        // The step matches the frame up to 6, then the seventh frame takes two steps and ends at
        // 8.
        EXPECT_EQ(manager.StartStep(), frame == 7 ? 8 : frame);
        ASSERT_TRUE(manager.playerCharacter);
        EXPECT_EQ(Pieces(manager), piecesAfter[frame - 1]);
        // The farmer's agent and the tame preview arrive on the same frame; the tame's own agent
        // follows one frame later, once there is a character to carry it.
        EXPECT_EQ(static_cast<bool>(manager.pathAgent), frame >= 6);
        EXPECT_EQ(static_cast<bool>(manager.tameCharacter), frame >= 6);
        EXPECT_EQ(static_cast<bool>(manager.pathAgentOfTame), frame >= 7);
        // No card may appear while the previews are still being built; the full list is checked
        // after Open.
        EXPECT_EQ(shop.Shown(), 0);
    }
    ASSERT_TRUE(shop.Open());
    EXPECT_EQ(shop.Shown(), 59);
}

TEST(ShopStart, ANewProfileShowsTheDressedFarmerAndAChickenBesideHim) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    ShopManager& manager = *shop.shop;
    const SceneObject* farmer = manager.playerCharacter.Get();
    ASSERT_NE(farmer, nullptr);
    EXPECT_EQ(farmer->Name(), "PlayerCharacter");
    // Angles are held as a rotation and converted back, so a small tolerance is allowed.
    EXPECT_NEAR(farmer->EulerAngles().y, 135.0f, 0.01f);
    const std::pair<const char*, const char*> worn[] = {
        {"Head", "BlueHat"}, {"Torso", "RedShirt"}, {"Hip", "BluePant"}, {"RightHand", "WoodHammer"}};
    for (const auto& [part, name] : worn) {
        ASSERT_TRUE(manager.equippedItems[part]) << part;
        EXPECT_TRUE(manager.equippedItems[part]->IsChildOf(farmer)) << part;
    }
    EXPECT_FALSE(manager.equippedItems["LeftHand"]);
    // He has an agent from the start but stands still until a pose button gives it a speed; the
    // tame beside him starts with a speed of its own.
    EXPECT_EQ(manager.pathAgent->speed, 0.0f);
    EXPECT_EQ(manager.animationController->Controller(),
              Resources::Load<AnimatorController>("Player/Farmers/Animation"));

    const SceneObject* tame = manager.tameCharacter.Get();
    ASSERT_NE(tame, nullptr);
    EXPECT_EQ(tame->Name(), "TameCharacter");
    EXPECT_NEAR(tame->Position().x, -1.0f, 1e-3f);
    EXPECT_NEAR(tame->Position().z, 0.0f, 1e-3f);
    // The template is the shared resource, so equal mesh pointers mean the very same model.
    EXPECT_EQ(BodyMesh(tame, "Chicken"),
              BodyMesh(Resources::LoadTemplate("Animal/Tame/Chicken/Chicken3"), "Chicken"));
    EXPECT_EQ(manager.pathAgentOfTame->speed, 1.5f);
    EXPECT_FALSE(manager.petCharacter);

    EXPECT_EQ(manager.goldText->text, "0");
    EXPECT_EQ(manager.diamondText->text, "0");
    EXPECT_FALSE(manager.pauseBackground->ActiveSelf());
    EXPECT_FALSE(manager.buyBackground->ActiveSelf());
}

TEST(ShopStart, CountersShowTheProfilesMoneyGrouped) {
    UserData profile = NewProfile();
    profile.gold = 10000000;
    profile.diamond = 1234;
    ShopWorld shop(&profile);
    ASSERT_TRUE(shop.Open());
    EXPECT_EQ(shop.shop->goldText->text, "10,000,000");
    EXPECT_EQ(shop.shop->diamondText->text, "1,234");
}

TEST(ShopPreview, RunningWandersWithDustAndStandingStopsWithEveryFlagOff) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    ShopManager& manager = *shop.shop;
    ASSERT_TRUE(shop.ui.PressButton("Interface/PoseBackground/RunButton"));
    EXPECT_EQ(manager.pathAgent->speed, 4.5f);
    EXPECT_TRUE(manager.animationController->GetBool("IsRunning"));
    EXPECT_FALSE(manager.animationController->GetBool("IsWalking"));

    const Vec3 start = manager.playerCharacter->Position();
    // The highest number seen on any one frame, because the count on the last frame alone could
    // miss puffs that had come and gone.
    int mostPuffs = 0;
    for (int frame = 0; frame < 90; ++frame) {
        shop.world.Frames(1);
        mostPuffs =
            std::max(mostPuffs, static_cast<int>(shop.world.GetScene().FindComponents<Dust>().size()));
    }
    EXPECT_GT(Maths::Distance(manager.playerCharacter->Position(), start), 1.0f);
    EXPECT_GT(mostPuffs, 1) << "a puff every 0.5 / 4.5 s while running";
    // The timer must not run past one interval, about 0.11 s at the running speed of 4.5.
    EXPECT_LE(manager.dustTime, 0.5f / 4.5f);
    // The camera rig has closed in on him.
    EXPECT_LT(Maths::Distance(manager.playerCameraMovement->Position(), manager.playerCharacter->Position()),
              1.0f);

    ASSERT_TRUE(shop.ui.PressButton("Interface/PoseBackground/StandButton"));
    EXPECT_EQ(manager.pathAgent->speed, 0.0f);
    // Walks over every parameter the controller declares, so a pose added later is covered without
    // changing the test.
    for (const std::string& flag : manager.animationController->ParameterNames()) {
        EXPECT_FALSE(manager.animationController->GetBool(flag)) << flag;
    }
    // Ten frames let him come to rest before the position is taken; after that he may drift by no
    // more than a thousandth in thirty frames.
    shop.world.Frames(10);
    const Vec3 stopped = manager.playerCharacter->Position();
    shop.world.Frames(30);
    EXPECT_LT(Maths::Distance(manager.playerCharacter->Position(), stopped), 1e-3f);
}

TEST(ShopPreview, ASkinButtonGivesTheFarmerThatSkinsBody) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    ASSERT_TRUE(shop.ui.PressButton("Interface/SkinBackground/Skin3"));
    EXPECT_EQ(BodyMesh(shop.shop->playerCharacter.Get(), "Farmer"),
              BodyMesh(Resources::LoadTemplate("Player/Farmers/Farmer3"), "Farmer"));
    // A second press replaces a skin that was itself chosen, not just the one he started with. The
    // body node stays called Farmer each time.
    ASSERT_TRUE(shop.ui.PressButton("Interface/SkinBackground/Skin8"));
    EXPECT_EQ(BodyMesh(shop.shop->playerCharacter.Get(), "Farmer"),
              BodyMesh(Resources::LoadTemplate("Player/Farmers/Farmer8"), "Farmer"));
}

TEST(ShopScrolling, ButtonsAndSwipesStayBetweenTheFirstAndTheLastCard) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    ShopManager& manager = *shop.shop;
    // With 59 cards and 4 in the window, 55 steps remain: 55 * 191 + 477.5 = 10,982.5.
    const float bottom = 55.0f * 191.0f + 477.5f;
    ASSERT_EQ(manager.bottomPosition, bottom);

    // Already at the top, so a move of -50 is cut back to 477.5; the move of 50 at the bottom is
    // held in the same way.
    manager.RollButton(-50.0f);
    EXPECT_EQ(manager.currentPosition, 477.5f);
    ASSERT_TRUE(shop.ui.PressButton("Interface/ShopBackground/ScrollButtons/DownButton"));
    EXPECT_EQ(manager.currentPosition, 477.5f + 191.0f);
    EXPECT_EQ(manager.itemSlots->LocalPosition().y, 477.5f + 191.0f);
    ASSERT_TRUE(shop.ui.PressButton("Interface/ShopBackground/ScrollButtons/BottomButton"));
    EXPECT_EQ(manager.currentPosition, bottom);
    manager.RollButton(50.0f);
    EXPECT_EQ(manager.currentPosition, bottom);
    ASSERT_TRUE(shop.ui.PressButton("Interface/ShopBackground/ScrollButtons/UpButton"));
    EXPECT_EQ(manager.currentPosition, bottom - 191.0f);
    ASSERT_TRUE(shop.ui.PressButton("Interface/ShopBackground/ScrollButtons/TopButton"));
    EXPECT_EQ(manager.currentPosition, 477.5f);

    // A finger pushing the list up shows cards further down, by about as far as it moved.
    const Vec2 middle{1422.0f, 454.0f}; // the card window's middle, in reference pixels
    // The finger travels 300 upwards in three legs of 100. The list has to follow by more than 200
    // and at most 300, so a little may be lost at the start of the drag.
    shop.ui.Drag(
        {middle + Vec2(0, -150), middle + Vec2(0, -50), middle + Vec2(0, 50), middle + Vec2(0, 150)});
    EXPECT_GT(manager.currentPosition, 477.5f + 200.0f);
    EXPECT_LE(manager.currentPosition, 477.5f + 300.0f);
    EXPECT_EQ(manager.itemSlots->LocalPosition().y, manager.currentPosition);
    // Pulled down past the first card, it stops at the top.
    shop.ui.Drag({middle + Vec2(0, 300), middle + Vec2(0, 0), middle + Vec2(0, -300)});
    EXPECT_EQ(manager.currentPosition, 477.5f);

    // Four cards or fewer do not scroll at all.
    ASSERT_TRUE(shop.ui.PressButton("Interface/ShopBackground/Tabs/PetsTab"));
    // Three cards are fewer than the window's four, so the lower limit equals the upper one and
    // every move is clamped back to it.
    EXPECT_EQ(manager.bottomPosition, 477.5f);
    ASSERT_TRUE(shop.ui.PressButton("Interface/ShopBackground/ScrollButtons/DownButton"));
    EXPECT_EQ(manager.currentPosition, 477.5f);
    shop.ui.Drag({middle + Vec2(0, -200), middle, middle + Vec2(0, 200)});
    EXPECT_EQ(manager.currentPosition, 477.5f);
}

TEST(ShopTamePanel, TheArrowsWrapBetweenTheFirstAndTheLastKind) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    ShopManager& manager = *shop.shop;
    ASSERT_TRUE(shop.ui.PressButton("Interface/TameBackground/LeftArrow"));
    // Stepping left from 0 lands on 9, the last of ten kinds, and one step right from there
    // returns to 0.
    EXPECT_EQ(manager.currentTameIndex, 9);
    EXPECT_EQ(BodyMesh(manager.tameCharacter.Get(), "Chicken"),
              BodyMesh(Resources::LoadTemplate("Animal/Tame/Bison/Bison3"), "Bison"));
    const SceneObject* outline = shop.world.GetScene().Find("Interface/TameBackground/TameSlot/ItemOutline");
    ASSERT_NE(outline, nullptr);
    // The chicken's outline must be removed when the bison's is put in, or they would pile up with
    // every press.
    EXPECT_EQ(shop.world.GetScene().Find("Interface/TameBackground/TameSlot")->ChildCount(), 1);
    EXPECT_EQ(outline->Find("ItemWindow/ItemBackground/ItemImage")->GetComponent<Image>()->sprite,
              shop.Card("Bison")->itemImage->sprite);
    // Equipping again saves the profile as it was.
    EXPECT_EQ(SaveSystem::Load(), manager.userData);

    ASSERT_TRUE(shop.ui.PressButton("Interface/TameBackground/RightArrow"));
    EXPECT_EQ(manager.currentTameIndex, 0);
    EXPECT_EQ(BodyMesh(manager.tameCharacter.Get(), "Chicken"),
              BodyMesh(Resources::LoadTemplate("Animal/Tame/Chicken/Chicken3"), "Chicken"));
    // An ordinary step from 0 to 1, to show that the wrap has left the arrows working normally.
    ASSERT_TRUE(shop.ui.PressButton("Interface/TameBackground/RightArrow"));
    EXPECT_EQ(manager.currentTameIndex, 1);
}

TEST(ShopTamePanel, AKindWhoseWornBreedHasNoCardIsPassedOver) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    ShopManager& manager = *shop.shop;
    // As a hand-edited profile leaves it: the duck's worn breed is one the shop does not sell.
    manager.equippedItemsScript.erase("Duck");
    ASSERT_TRUE(shop.ui.PressButton("Interface/TameBackground/RightArrow"));
    // From 0 the arrow passes over 1 and stops at 2; going left it passes over 1 again and returns
    // to 0, so the skip works both ways.
    EXPECT_EQ(manager.currentTameIndex, 2);
    ASSERT_TRUE(shop.ui.PressButton("Interface/TameBackground/LeftArrow"));
    EXPECT_EQ(manager.currentTameIndex, 0);
}

TEST(ShopScene, TheHomeButtonLoadsTheGame) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    ASSERT_TRUE(shop.ui.PressButton("Interface/HomeButton"));
    // The change of scene takes effect as frames pass. The scene is fetched afresh afterwards, and
    // references into the old shop must not be used from here on.
    shop.world.Frames(2);
    EXPECT_NE(shop.world.GetScene().FindComponent<Gameplay>(), nullptr);
    // Finding the game is not enough: the shop's manager must be gone too, so the new scene
    // replaced the old one and was not added to it.
    EXPECT_EQ(shop.world.GetScene().FindComponent<ShopManager>(), nullptr);
}

} // namespace
