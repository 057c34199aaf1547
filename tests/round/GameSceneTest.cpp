// The scene "Game" as the round controller and the menu find it.
#include "menu/Menu.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/render/Rendering.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiScript.h"
#include "round/Daylight.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.LoadScene("Game");
        world.Frames(2);
        gameplay = world.GetScene().FindComponent<Gameplay>();
        ASSERT_NE(gameplay, nullptr);
    }
    HeadlessWorld world;
    Gameplay* gameplay = nullptr;
};

TEST_F(GameSceneTest, TheRoundControllerFindsEverythingItBinds) {
    EXPECT_EQ(gameplay->Object()->Name(), "Gameplay");
    EXPECT_TRUE(gameplay->userInterface);
    EXPECT_TRUE(gameplay->resultBackground);
    EXPECT_FALSE(gameplay->resultBackground->ActiveSelf()); // hidden when the scene starts
    EXPECT_TRUE(gameplay->resultText);
    EXPECT_TRUE(gameplay->adsButton);
    EXPECT_TRUE(gameplay->adsText);
    EXPECT_TRUE(gameplay->rewardText);
    EXPECT_TRUE(gameplay->adsRewardText);
    EXPECT_TRUE(gameplay->menuBackground);
    EXPECT_EQ(gameplay->roundText->text, "Round 1");
    EXPECT_TRUE(gameplay->navigationBuilder);
    EXPECT_TRUE(gameplay->sun && gameplay->sun->GetComponent<Light>() != nullptr);
    EXPECT_TRUE(gameplay->sunAudio);
    ASSERT_TRUE(gameplay->gameAudio);
    EXPECT_NE(gameplay->gameAudio->clip, nullptr);
    EXPECT_FALSE(gameplay->gameAudio->IsPlaying());
    ASSERT_TRUE(gameplay->menuReference);
    ASSERT_TRUE(gameplay->menuReference->menuAudio);
    EXPECT_TRUE(gameplay->menuReference->menuAudio->IsPlaying()); // the menu's music from the start
    // The farmer, cloned at the origin once per scene.
    ASSERT_TRUE(gameplay->player);
    EXPECT_EQ(gameplay->player->Position(), Vec3(0.0f));
    EXPECT_EQ(world.GetScene().FindComponents<Gameplay>().size(), 1u);
}

TEST_F(GameSceneTest, ButtonsCallTheirOperations) {
    const Scene& scene = world.GetScene();
    struct Case {
        const char* operation;
        const char* path;
    };
    const Case cases[] = {
        {"Gameplay.StartRound", "UserInterface/MenuBackground/StartButton"},
        {"Menu.ShopButton", "UserInterface/ShopBackground/ShopButton"},
        {"Menu.Quit", "UserInterface/QuitButton"},
    };
    for (const Case& c : cases) {
        const Button* button = UiScript::FindButtonBoundTo(scene, c.operation);
        ASSERT_NE(button, nullptr) << c.operation;
        EXPECT_EQ(button->Object()->Path(), c.path);
    }
    const Button* menu = UiScript::FindButton(scene, "UserInterface/ResultBackground/MenuButton");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->onClick.IsBoundTo("Gameplay.ShowMenu"));
}

TEST_F(GameSceneTest, TheOpeningAnimationPlaysToItsEnd) {
    Menu* menu = gameplay->menuReference;
    ASSERT_NE(menu, nullptr);
    world.Frames(200);
    EXPECT_TRUE(menu->isStopped); // the doors reached x = -1600 exactly
    EXPECT_EQ(menu->loadingImageLeft->LocalPosition().x, -1600.0f);
    EXPECT_EQ(menu->loadingImageRight->LocalPosition().x, 1600.0f);
    EXPECT_EQ(menu->gameText->fontSize, 200); // grown to 250 and back
    EXPECT_TRUE(menu->fullSize);
    // The menu's start button is not covered once the doors have gone.
    const Button* start = UiScript::FindButtonBoundTo(world.GetScene(), "Gameplay.StartRound");
    EXPECT_EQ(UiScript::WhyNotPressable(*start), "");
}

TEST_F(GameSceneTest, TheSunIsWarmByDayAndBlueVioletByNight) {
    SceneObject* sun = gameplay->sun;
    const Daylight* daylight = sun->GetComponent<Daylight>();
    const Light* light = sun->GetComponent<Light>();
    EXPECT_GT(daylight->Elevation(), 0.5f); // 45 degrees up when the scene starts
    world.Frames(1);
    const Color day = light->color;
    EXPECT_GT(day.r, day.b);
    // Half a day on: the sun is under the horizon.
    sun->Rotate(Vec3(Gameplay::SunDegreesPerSecond * 72.0f, 0.0f, 0.0f));
    world.Frames(1);
    EXPECT_LT(daylight->Elevation(), -0.5f);
    EXPECT_GT(light->color.b, light->color.r);
    EXPECT_LT(light->intensity, 0.5f);
}

} // namespace

// In the scene's first frames nothing is drawn or takes taps before its owner has bound it: the
// farmer's display and build menus and the result screen stay out of sight behind the loading
// doors, and the start button can be pressed at once.
TEST(GameSceneFirstFrames, ShowOnlyTheMenuUntilEachOwnerHasBoundItsPart) {
    HeadlessWorld world;
    world.LoadScene("Game");
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        world.Frames(1);
        const Scene& scene = world.GetScene();
        EXPECT_FALSE(scene.Find("UserInterface/ResultBackground")->ActiveSelf());
        if (const SceneObject* farmer = scene.Find("Player")) {
            EXPECT_FALSE(farmer->Find("Interface")->GetComponent<Canvas>()->IsEnabled());
            EXPECT_FALSE(farmer->Find("CameraMovement/WorldInterface")->GetComponent<Canvas>()->IsEnabled());
        }
        const Button* start = scene.Find("UserInterface/MenuBackground/StartButton")->GetComponent<Button>();
        EXPECT_EQ(UiScript::WhyNotPressable(*start), "");
    }
}
