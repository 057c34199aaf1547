/*
 * Walks the three tutorial pages through the Player and checks what finishing or closing them does
 * to the pause, the panels and the save. The page to show next is kept in tutorialID, so a
 * tutorial closed midway can go on later and a finished one starts over. Finishing during a first
 * run also clears isFirstTime in the farmer's copy of the profile, in the round controller's copy
 * and on disk, and resumes the game. The tutorial is opened from the pause menu, so MenuButton has
 * to come before TutorialButton.
 */
#include "FarmerWorld.h"
#include "platform/scene/Storage.h"
#include "platform/scene/Time.h"
#include "profile/SaveSystem.h"
#include "support/UiDriver.h"

#include <gtest/gtest.h>

namespace {

// The pages must be the tutorial's first three children, in the order they are shown. Its
// CloseButton is a child too and has to come after them.
std::string PagePath(const Player& p, int page) {
    return p.tutorial->Child(page)->Path();
}

// Which tutorial page shows, or -1 for none.
int ShownPage(const Player& p) {
    // A page's own flag can be set while the tutorial around it is hidden, so callers check the
    // tutorial's flag separately.
    int shown = -1;
    for (int page = 0; page < 3; ++page) {
        if (p.tutorial->Child(page)->ActiveSelf()) {
            EXPECT_EQ(shown, -1) << "two pages show at once";
            shown = page;
        }
    }
    return shown;
}

// The round start of a first run: the round controller pauses on the first page.
void PauseOnTheTutorial(FarmerWorld& farm) {
    // A failed ASSERT leaves just this helper, and the calling test would run on without a spawned
    // farmer.
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    farm.world.GameSeconds(3.5);
    farm.player->MenuButton();
    farm.player->TutorialButton();
}

} // namespace

TEST(FarmerTutorial, ThreeNextPressesWalkThePagesAndResumeTheFirstRun) {
    FarmerWorld farm;
    PauseOnTheTutorial(farm);
    Player& p = *farm.player;
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(p.tutorial->ActiveInHierarchy());
    EXPECT_EQ(ShownPage(p), 0);
    for (SceneObject* panel : {p.barnBackground.Get(), p.defenseBackground.Get(), p.worldBarnBackground.Get(),
                               p.worldDefenseBackground.Get()}) {
        EXPECT_TRUE(panel->ActiveSelf()) << panel->Name() << " opens with the tutorial";
    }

    UiDriver ui(farm.world);
    ASSERT_TRUE(ui.PressButton(PagePath(p, 0) + "/NextButton"));
    EXPECT_EQ(ShownPage(p), 1);
    ASSERT_TRUE(ui.PressButton(PagePath(p, 1) + "/NextButton"));
    EXPECT_EQ(ShownPage(p), 2);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    ASSERT_TRUE(ui.PressButton(PagePath(p, 2) + "/NextButton"));

    EXPECT_FALSE(p.tutorial->ActiveSelf());
    // Back at 0 after the last page, so the next opening begins with the first one.
    EXPECT_EQ(p.tutorialID, 0);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(p.pauseBackground->ActiveSelf());
    EXPECT_FALSE(p.menuBackground->ActiveSelf());
    // The flag lives in three places. If one were missed, the tutorial could come up again or a
    // later save could bring the old value back.
    EXPECT_FALSE(p.userData.isFirstTime);
    EXPECT_FALSE(farm.gameplay->userData.isFirstTime);
    EXPECT_FALSE(SaveSystem::Load().isFirstTime);
    EXPECT_TRUE(p.barnBackground->ActiveSelf()) << "the build panels stay open";
}

TEST(FarmerTutorial, FirstRunSaveKeepsWhatTheRoundControllerSaved) {
    FarmerWorld farm;
    PauseOnTheTutorial(farm);
    // Saved by the round controller after the farmer loaded his copy.
    farm.gameplay->userData.gold = 77;
    farm.gameplay->userData.currentRound = 5;
    farm.gameplay->userData.highestRound = 4;
    ASSERT_TRUE(SaveSystem::Save(farm.gameplay->userData).Ok());
    // The farmer's copy is out of date by now: it has 0 gold where the file has 77. Saving it
    // whole would wipe the gold and the rounds, so finishing must change the first-run flag alone.
    ASSERT_EQ(farm.player->userData.gold, 0);

    for (int press = 0; press < 3; ++press) {
        farm.player->TutorialNextButton();
    }
    const UserData saved = SaveSystem::Load();
    EXPECT_FALSE(saved.isFirstTime);
    EXPECT_EQ(saved.gold, 77);
    EXPECT_EQ(saved.currentRound, 5);
    EXPECT_EQ(saved.highestRound, 4);
}

TEST(FarmerTutorial, ClosingMidwayContinuesFromTheNextPage) {
    FarmerWorld farm;
    PauseOnTheTutorial(farm);
    Player& p = *farm.player;
    p.TutorialNextButton(); // page 1
    UiDriver ui(farm.world);
    ASSERT_TRUE(ui.PressButton(p.tutorial->Path() + "/CloseButton"));
    EXPECT_FALSE(p.tutorial->ActiveSelf());
    // Page 1 was showing when it closed, and the id already names page 2.
    EXPECT_EQ(p.tutorialID, 2);

    // From the pause menu's button the tutorial opens again on the page after the one seen last.
    ASSERT_TRUE(ui.PressButton(p.menuBackground->Path() + "/TutorialButton"));
    EXPECT_TRUE(p.tutorial->ActiveSelf());
    EXPECT_EQ(ShownPage(p), 2);
}

TEST(FarmerTutorial, FinishingOnceTheFirstRunIsOverOnlyHidesIt) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(2, 300));
    farm.world.GameSeconds(3.5);
    Player& p = *farm.player;
    // Changed in memory only, so no save file exists before the presses and the check for one
    // below tells whether finishing wrote it.
    p.userData.isFirstTime = false;
    p.MenuButton(); // the pause menu
    p.TutorialButton();
    for (int press = 0; press < 3; ++press) {
        p.TutorialNextButton();
    }
    EXPECT_FALSE(p.tutorial->ActiveSelf());
    EXPECT_TRUE(p.menuBackground->ActiveSelf()) << "the pause menu stays open";
    // The pause belongs to the menu that was opened first, so the third press leaves time halted
    // here, while in a first run it sets the scale back to 1.
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_FALSE(Storage::FileExists(SaveSystem::SavePath())) << "nothing to save";
    p.MenuButton();
}
