/*
 * Checks the farmer's numbers and how the display follows them: health, energy and gold, damage
 * and death, victory and the state dump. The tests call the Player's methods directly, then
 * compare both his fields and the bars and labels found by path, so a value that changes without
 * its display is caught. Methods such as UpdatePerSecond are called by hand to get exactly one
 * step, while the removal after death needs game time to pass. Death and victory both stop him and
 * write into the shared message panel, and whichever comes first decides how the round ends.
 */
#include "FarmerWorld.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// A missing node gives -1, which no bar is expected to show, so a wrong path fails the comparison
// instead of crashing on a null pointer.
float Fill(FarmerWorld& farm, const std::string& path) {
    SceneObject* node = farm.Node(path);
    return node != nullptr ? node->GetComponent<Image>()->fillAmount : -1.0f;
}

// Puts the path into the returned text when the node is missing, so the failure message names what
// was not found.
std::string Label(FarmerWorld& farm, const std::string& path) {
    SceneObject* node = farm.Node(path);
    return node != nullptr ? node->GetComponent<Text>()->text : "<missing " + path + ">";
}

// The paths start below the farmer's own node, as farm.Node takes them. The gold label is a child
// of the gold bar, so moving the bar in the scene changes both paths.
const std::string HealthBar = "Interface/InfoBackground/HealthBarBackground/HealthBar";
const std::string EnergyBar = "Interface/InfoBackground/EnergyBarBackground/EnergyBar";
const std::string GoldBar = "Interface/GoldBarBackground/GoldBar";
const std::string GoldText = "Interface/GoldBarBackground/GoldBar/Text";
const std::string PausePanel = "Interface/PauseBackground";
const std::string EventText = "Interface/PauseBackground/EventText";

} // namespace

// Looks at the farmer before any Spawn: his base numbers are set and the display is bound, but he
// is stopped and both canvases are switched off.
TEST(FarmerVitals, StartSetsTheBaseNumbersAndBindsTheDisplay) {
    FarmerWorld farm;
    ASSERT_NE(farm.player, nullptr);
    Player& p = *farm.player;
    EXPECT_EQ(p.level, 2);
    EXPECT_FLOAT_EQ(p.playerMovementSpeed, 3.0f);
    EXPECT_FLOAT_EQ(p.fullHealth, 100.0f);
    EXPECT_FLOAT_EQ(p.fullEnergy, 100.0f);
    EXPECT_TRUE(p.isStopped);
    EXPECT_EQ(p.gameplayReference.Get(), farm.gameplay);
    // Every node of the display is bound, and the panels start hidden.
    struct Binding {
        const char* name;
        bool bound;
    };
    // Handles are turned into plain bools beside their names, so one run reports all the unbound
    // ones by name. A new display handle on the Player needs a row here to be covered.
    const Binding bindings[] = {
        {"playerCamera", bool(p.playerCamera)},
        {"playerCameraMovement", bool(p.playerCameraMovement)},
        {"playerInterface", bool(p.playerInterface)},
        {"joystick", bool(p.joystick)},
        {"healthBar", bool(p.healthBar)},
        {"energyBar", bool(p.energyBar)},
        {"goldBar", bool(p.goldBar)},
        {"goldText", bool(p.goldText)},
        {"runButton", bool(p.runButton)},
        {"cancelButton", bool(p.cancelButton)},
        {"repairButton", bool(p.repairButton)},
        {"audioButton", bool(p.audioButton)},
        {"barnBackground", bool(p.barnBackground)},
        {"defenseBackground", bool(p.defenseBackground)},
        {"pauseBackground", bool(p.pauseBackground)},
        {"menuBackground", bool(p.menuBackground)},
        {"homeBackground", bool(p.homeBackground)},
        {"eventText", bool(p.eventText)},
        {"barnText", bool(p.barnText)},
        {"wildText", bool(p.wildText)},
        {"wildRageBar", bool(p.wildRageBar)},
        {"tutorial", bool(p.tutorial)},
        {"playerWorldInterface", bool(p.playerWorldInterface)},
        {"worldBarnBackground", bool(p.worldBarnBackground)},
        {"worldDefenseBackground", bool(p.worldDefenseBackground)},
    };
    for (const Binding& binding : bindings) {
        EXPECT_TRUE(binding.bound) << binding.name;
    }
    EXPECT_FALSE(p.pauseBackground->ActiveSelf());
    EXPECT_FALSE(p.tutorial->ActiveSelf());
    EXPECT_FALSE(p.cancelButton->Object()->ActiveSelf());
    EXPECT_FALSE(p.playerInterface->IsEnabled());
    EXPECT_FALSE(p.playerWorldInterface->IsEnabled());
}

TEST(FarmerVitals, RegenerationStopsAtTheMaxima) {
    struct Case {
        const char* what;
        float health, energy;
        float healthAfter, energyAfter;
    };
    // One tick adds 1 point and is cut at the full value of 100: 99.5 would become 100.5 and ends
    // at 100, while 30 becomes 31. Health and energy are capped separately.
    const Case cases[] = {
        {"half a point below full health", 99.5f, 30.0f, 100.0f, 31.0f},
        {"full energy stays full", 50.0f, 100.0f, 51.0f, 100.0f},
        {"both full", 100.0f, 100.0f, 100.0f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case keeps the numbers and timers of one from reaching the next.
        FarmerWorld farm;
        ASSERT_TRUE(farm.SpawnForRound(1, 200));
        Player& p = *farm.player;
        p.currentHealth = c.health;
        p.currentEnergy = c.energy;
        p.UpdatePerSecond();
        EXPECT_FLOAT_EQ(p.currentHealth, c.healthAfter);
        EXPECT_FLOAT_EQ(p.currentEnergy, c.energyAfter);
        EXPECT_FLOAT_EQ(Fill(farm, HealthBar), c.healthAfter / 100.0f);
        EXPECT_FLOAT_EQ(Fill(farm, EnergyBar), c.energyAfter / 100.0f);
    }
}

TEST(FarmerVitals, EarnsTheRoundNumberEverySecondButNothingOnceDead) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(3, 600));
    Player& p = *farm.player;
    // Round 3 starts with 300 gold, and each tick then adds the round number, giving 303.
    EXPECT_EQ(p.currentGold, 300);
    EXPECT_EQ(Label(farm, GoldText), "300");
    p.UpdatePerSecond();
    EXPECT_EQ(p.currentGold, 303);
    EXPECT_EQ(Label(farm, GoldText), "303");

    // Health alone marks him as dead here, since isStopped is not touched. Energy is set below its
    // maximum so that a wrong regeneration would show.
    p.currentHealth = 0.0f;
    p.currentEnergy = 40.0f;
    p.UpdatePerSecond();
    EXPECT_FLOAT_EQ(p.currentHealth, 0.0f);
    EXPECT_FLOAT_EQ(p.currentEnergy, 40.0f);
    EXPECT_EQ(p.currentGold, 303);
}

TEST(FarmerVitals, GoldBarMovesInWholePercentSteps) {
    struct Case {
        int gold, target;
        float fill;
        const char* text;
    };
    // The fill is the whole percent, rounded down: 199 of 200 is 99.5 % and shows 0.99, and 1 of
    // 300 shows 0. 58 of 200 is exactly 29 % and must not slip to 28 through float rounding. Gold
    // above the target is not capped, so 12345 of 4800 gives 2.57. The label groups thousands with
    // commas.
    const Case cases[] = {
        {150, 200, 0.75f, "150"}, {199, 200, 0.99f, "199"},
        {1, 300, 0.0f, "1"},      {58, 200, 0.29f, "58"},
        {200, 200, 1.0f, "200"},  {12345, 4800, 2.57f, "12,345"},
        {0, 200, 0.0f, "0"},      {1000000, 5000000, 0.2f, "1,000,000"},
    };
    FarmerWorld farm;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gold) + " of " + std::to_string(c.target));
        // The target has to be in place before GoldUpdate, which works out the bar from it.
        farm.gameplay->fullGold = c.target;
        // GoldUpdate takes the new total, not an amount to add, unlike HealthUpdate and
        // EnergyUpdate. It also works before a spawn, as here.
        farm.player->GoldUpdate(c.gold);
        EXPECT_EQ(farm.player->currentGold, c.gold);
        EXPECT_FLOAT_EQ(Fill(farm, GoldBar), c.fill);
        EXPECT_EQ(Label(farm, GoldText), c.text);
    }
}

TEST(FarmerVitals, PickupsAddUpToTheMaxima) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    Player& p = *farm.player;
    p.currentHealth = 95.0f;
    // 95 plus 10 would be 105 and is held at 100. The energy pickup below stays under the maximum,
    // so its full 20 points count.
    p.HealthUpdate(10);
    EXPECT_FLOAT_EQ(p.currentHealth, 100.0f);
    p.currentEnergy = 50.0f;
    p.EnergyUpdate(20);
    EXPECT_FLOAT_EQ(p.currentEnergy, 70.0f);
    EXPECT_FLOAT_EQ(Fill(farm, EnergyBar), 0.7f);
}

TEST(FarmerVitals, LethalDamageShowsGameOverLosesAndRemovesTheBody) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    farm.world.GameSeconds(3.5); // past the "START" message
    Player& p = *farm.player;
    // Set by hand so that the check for a stopped round after the lethal hit has a change to see.
    farm.gameplay->isStopped = false; // the round runs

    // A hit he survives comes first: 100 less 30 leaves 70, the bar follows and he keeps going.
    p.ApplyDamage(30.0f);
    EXPECT_FLOAT_EQ(p.currentHealth, 70.0f);
    EXPECT_FLOAT_EQ(Fill(farm, HealthBar), 0.7f);
    EXPECT_FALSE(p.isStopped);

    p.ApplyDamage(500.0f);
    // The hit is far larger than the 70 points left, and health must end at 0 rather than at -430.
    EXPECT_FLOAT_EQ(p.currentHealth, 0.0f);
    EXPECT_TRUE(p.isStopped);
    EXPECT_TRUE(farm.Node(PausePanel)->ActiveSelf());
    Text* event = farm.Node(EventText)->GetComponent<Text>();
    EXPECT_EQ(event->text, "GAME\nOVER");
    EXPECT_EQ(event->color, Color::FromBytes(239, 82, 81, 255));
    EXPECT_TRUE(p.animationController->GetBool(AnimationFlags::IsDying));
    EXPECT_EQ(p.playerAudio->clip, Resources::Load<AudioClip>("Player/Farmers/DyingAudio"));
    EXPECT_TRUE(farm.gameplay->isStopped) << "the loss has started";

    // Removal is timed from the lethal hit, so the body is still there for the dying animation and
    // sound checked above.
    farm.world.GameSeconds(3.1);
    EXPECT_FALSE(p.playerCharacter) << "the body is removed 3 s after death";
    EXPECT_FALSE(p.playerInterface->IsEnabled());
    EXPECT_FALSE(p.playerWorldInterface->IsEnabled());
}

TEST(FarmerVitals, VictoryShowsItsMessageAndALaterHitDoesNotLoseTheRound) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    farm.world.GameSeconds(3.5);
    Player& p = *farm.player;

    // Winning stops him, and this is what later keeps the hit from running the full death
    // sequence.
    p.Win();
    EXPECT_TRUE(p.isStopped);
    EXPECT_TRUE(farm.Node(PausePanel)->ActiveSelf());
    Text* event = farm.Node(EventText)->GetComponent<Text>();
    EXPECT_EQ(event->text, "VICTORY");
    EXPECT_EQ(event->color, Color::FromBytes(251, 193, 44, 255));
    EXPECT_TRUE(p.animationController->GetBool(AnimationFlags::IsWinning));
    EXPECT_EQ(p.playerAudio->clip, Resources::Load<AudioClip>("Player/Farmers/WinningAudio"));

    // A hit after the win toggles the panel off again and writes into the hidden label, but the
    // death sequence stops there: no loss, and the body stays for the round's end to remove.
    p.ApplyDamage(1000.0f);
    EXPECT_FALSE(farm.Node(PausePanel)->ActiveSelf());
    EXPECT_EQ(event->text, "GAME\nOVER");
    EXPECT_EQ(p.playerAudio->clip, Resources::Load<AudioClip>("Player/Farmers/DyingAudio"));
    EXPECT_FALSE(p.animationController->GetBool(AnimationFlags::IsDying))
        << "stopped farmers keep their flags";
    // Longer than the 3 s after which a dead farmer is removed, so a body still present proves
    // that no removal was started.
    farm.world.GameSeconds(3.5);
    EXPECT_TRUE(p.playerCharacter);

    // The round's end removes it; a second removal only hides again.
    p.Remove();
    EXPECT_FALSE(p.playerCharacter);
    // Remove must bear being called with no body left, since the farmer's death and the round's
    // end can both lead to it.
    p.Remove();
    EXPECT_FALSE(p.playerInterface->IsEnabled());
}

TEST(FarmerVitals, DumpListsTheNumbersFlagsAndTexts) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(2, 300));
    const nlohmann::json state = farm.player->DumpState();
    // at() throws when a key is missing, so a renamed field fails the test instead of comparing
    // with an empty value.
    EXPECT_EQ(state.at("currentGold"), 200);
    EXPECT_EQ(state.at("isStopped"), false);
    EXPECT_EQ(state.at("level"), 2);
    EXPECT_EQ(state.at("fullHealth"), 100.0);
    // For these fields just the presence of the key is checked, so their values may change without
    // touching this test, but renaming one will break it.
    for (const char* field :
         {"isAutoRepair", "buildingTime", "dustTime", "playerMovementSpeed", "currentHealth",
          "healthRegeneration", "fullEnergy", "currentEnergy", "energyRegeneration", "tutorialID"}) {
        EXPECT_TRUE(state.contains(field)) << field;
    }
}
