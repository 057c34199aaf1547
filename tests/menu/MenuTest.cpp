/*
 * Runs the menu in a headless world and checks what it does to the scene over counted frames: the
 * numbers in its labels, the title's growing and shrinking, and the slide of the loading images.
 * MenuWorld saves the profile first, if there is one, then loads a small scene with the object
 * paths that the tests read back. The scene's builder takes its sizes and positions from the
 * global sceneSettings, so these must be set before the load.
 */
#include "menu/Menu.h"

#include "platform/audio/Audio.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Storage.h"
#include "platform/ui/Text.h"
#include "profile/SaveSystem.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The menu's part of the game scene: the labels and loading images it binds, and its own object.
struct MenuScene {
    // The title changes by 5 a frame, so a start of 200 lands exactly on the full size of 250.
    int titleSize = 200;
    Vec3 leftImage{-1000.0f, 0.0f, 0.0f};
    Vec3 rightImage{1000.0f, 0.0f, 0.0f};
};

MenuScene sceneSettings;

class MenuWorld {
public:
    // The members are built before this body runs, so the headless world is already up when the
    // profile is saved. A null profile writes no save, which is how a new player looks to the
    // menu.
    explicit MenuWorld(const UserData* profile = nullptr, MenuScene settings = {}) {
        if (profile != nullptr) {
            EXPECT_TRUE(SaveSystem::Save(*profile).Ok());
        }
        sceneSettings = settings;
        SceneManager::Register("MenuTest", [](Scene&) {
            SceneObject* ui = SceneObject::Create("UserInterface");
            SceneObject::Create("GameText", ui)->AddComponent<Text>()->fontSize = sceneSettings.titleSize;
            SceneObject* shop = SceneObject::Create("ShopBackground", ui);
            SceneObject::Create("Text", SceneObject::Create("GoldBackground", shop))->AddComponent<Text>();
            SceneObject::Create("Text", SceneObject::Create("DiamondBackground", shop))->AddComponent<Text>();
            SceneObject* score = SceneObject::Create("ScoreBackground", ui);
            SceneObject::Create("ScoreText", SceneObject::Create("BestBackground", score))
                ->AddComponent<Text>();
            SceneObject::Create("ScoreText", score)->AddComponent<Text>();
            SceneObject::Create("LoadingImageLeft", ui)->SetLocalPosition(sceneSettings.leftImage);
            SceneObject::Create("LoadingImageRight", ui)->SetLocalPosition(sceneSettings.rightImage);
            // Added last, so that the labels and images it binds already exist.
            SceneObject::Create("Menu")->AddComponent<Menu>();
        });
        world.LoadScene("MenuTest");
        menu = world.GetScene().Find("Menu")->GetComponent<Menu>();
    }

    // The path starts below UserInterface and must lead to an object with a Text, since the lookup
    // is not checked here.
    std::string Label(const std::string& path) {
        return world.GetScene().Find("UserInterface/" + path)->GetComponent<Text>()->text;
    }
    int TitleSize() {
        return world.GetScene().Find("UserInterface/GameText")->GetComponent<Text>()->fontSize;
    }
    Vec3 Left() { return world.GetScene().Find("UserInterface/LoadingImageLeft")->LocalPosition(); }
    Vec3 Right() { return world.GetScene().Find("UserInterface/LoadingImageRight")->LocalPosition(); }

    HeadlessWorld world;
    // Points to a component that the loaded scene owns, so it is good only while that scene stays
    // loaded.
    Menu* menu = nullptr;
};

} // namespace

TEST(Menu, ShowsTheProfilesNumbers) {
    struct Case {
        const char* what;
        int gold, diamond, highest, current;
        const char* goldText;
        const char* diamondText;
        const char* bestText;
        const char* scoreText;
    };
    // The score label shows one less than currentRound, so 8 gives "7". Gold and diamonds are
    // grouped with commas, while round numbers are not: 1000 stays "1000".
    const Case cases[] = {
        {"a new profile", -1, 0, 0, 1, "0", "0", "0", "0"},
        {"rich and far", 10000000, 100, 1000, 1001, "10,000,000", "100", "1000", "1000"},
        {"round 8 next", 1500, 2500, 7, 8, "1,500", "2,500", "7", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserData profile;
        // A gold of -1 marks the row that has no save; its other numbers are not written anywhere.
        const bool fresh = c.gold < 0;
        if (!fresh) {
            profile.gold = c.gold;
            profile.diamond = c.diamond;
            profile.highestRound = c.highest;
            profile.currentRound = c.current;
        }
        MenuWorld world(fresh ? nullptr : &profile);
        world.world.Frames(1);
        EXPECT_EQ(world.Label("ShopBackground/GoldBackground/Text"), c.goldText);
        EXPECT_EQ(world.Label("ShopBackground/DiamondBackground/Text"), c.diamondText);
        EXPECT_EQ(world.Label("ScoreBackground/BestBackground/ScoreText"), c.bestText);
        EXPECT_EQ(world.Label("ScoreBackground/ScoreText"), c.scoreText);
        if (fresh) {
            EXPECT_FALSE(Storage::FileExists(SaveSystem::SavePath())) << "the menu never saves";
        }
    }
}

TEST(Menu, TitleGrowsToFullSizeAndSettles) {
    MenuWorld world;
    world.world.Frames(9);
    // Nine steps of 5 give 200 + 45 = 245, one step short of full size.
    EXPECT_EQ(world.TitleSize(), 245);
    EXPECT_FALSE(world.menu->fullSize);
    world.world.Frames(1); // reaches 250 and already shrinks
    // This frame adds 5 and takes 5 away again, so the size is the same as a frame ago and only
    // the flag tells them apart.
    EXPECT_EQ(world.TitleSize(), 245);
    EXPECT_TRUE(world.menu->fullSize);
    world.world.Frames(9);
    EXPECT_EQ(world.TitleSize(), 200);
    world.world.Frames(50);
    EXPECT_EQ(world.TitleSize(), 200);
}

TEST(Menu, TitleThatMissesFullSizeStopsGrowingAndNeverShrinks) {
    MenuWorld world(nullptr, MenuScene{202, {-1000, 0, 0}, {1000, 0, 0}});
    world.world.Frames(30);
    // From 202 the steps reach 247 and then 252, passing 250 without equalling it. Growth ends
    // there, but the flag that lets the title shrink stays unset.
    EXPECT_EQ(world.TitleSize(), 252);
    EXPECT_FALSE(world.menu->fullSize);
}

TEST(Menu, LoadingImagesPartSinkAndTurnUntilTheEnd) {
    MenuWorld world;
    world.world.Frames(1);
    EXPECT_FALSE(world.menu->isStopped);
    world.world.Frames(59);
    // 60 frames of (-10, -5) and (10, -5) take the left image from -1000 to -1600.
    EXPECT_EQ(world.Left(), Vec3(-1600.0f, -300.0f, 0.0f));
    EXPECT_EQ(world.Right(), Vec3(1600.0f, -300.0f, 0.0f));
    EXPECT_TRUE(world.menu->isStopped);
    const Vec3 turned = world.world.GetScene().Find("UserInterface/LoadingImageLeft")->LocalEulerAngles();
    EXPECT_NEAR(turned.z, 15.0f, 1e-3f);
    world.world.Frames(10);
    EXPECT_EQ(world.Left(), Vec3(-1600.0f, -300.0f, 0.0f));
    EXPECT_EQ(world.menu->DumpState().at("isStopped"), true);
}

TEST(Menu, ImagesOffTheStepsPassTheEndWithoutStopping) {
    MenuWorld world(nullptr, MenuScene{200, {-1005, 0, 0}, {1005, 0, 0}});
    world.world.Frames(80);
    // From -1005, steps of 10 give -1595 and then -1605, so -1600 is never hit. The movement has
    // ended, as 80 full steps would have led to -1805, but isStopped needs the exact position.
    EXPECT_EQ(world.Left().x, -1605.0f);
    EXPECT_FALSE(world.menu->isStopped);
}
