// The round loop in the game scene: targets, the day's schedule, pausing, and how a round ends.
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Odd rounds start from 200 and even rounds from 300, and each series doubles on its own: rounds
// 1, 3, 5 give 200, 400, 800 and rounds 2, 4, 6 give 300, 600, 1200.
TEST(RoundTargets, DoubleEveryTwoRoundsUpToTheCap) {
    const int targets[] = {200, 300, 400, 600, 800, 1200, 1600, 2400, 3200, 4800};
    for (int round = 1; round <= 10; ++round) {
        EXPECT_EQ(Gameplay::GoldTarget(round), targets[round - 1]) << round;
    }
    // Round 30 is the last one under the cap: 300 doubled 14 times is 4915200. Round 31 would be
    // 200 doubled 15 times, 6553600, so from there on the target stays at 5000000, even for a
    // round as large as INT_MAX.
    EXPECT_EQ(Gameplay::GoldTarget(30), 4915200);
    for (int round : {31, 32, 40, 157, 1000, 100000, INT_MAX}) {
        EXPECT_EQ(Gameplay::GoldTarget(round), 5000000) << round;
    }
}

// SetUpRound needs no scene, so a bare Gameplay is enough. One object serves all the cases, so
// each call must replace the levels the case before left.
TEST(RoundTargets, DifficultyOfHugeRoundsIsCappedNotWrapped) {
    Gameplay gameplay;
    struct Case {
        int round;
        int difficulty;
    };
    // The difficulty is the round itself up to 10, twice the round at 16 and five times at 40. For
    // round 1000000 any multiple from 2148 up no longer fits an int, so the result must stop at
    // INT_MAX.
    const Case cases[] = {
        {1, 1}, {8, 8}, {10, 10}, {16, 32}, {40, 200}, {INT_MAX, INT_MAX}, {1000000, INT_MAX}};
    for (const Case& c : cases) {
        gameplay.round = c.round;
        gameplay.SetUpRound();
        EXPECT_EQ(gameplay.difficultLevel, c.difficulty) << c.round;
        EXPECT_EQ(gameplay.currentDifficultLevel, c.difficulty) << c.round;
    }
}

// The game scene with a saved profile, started and waiting on its menu.
class RoundTest : public ::testing::Test {
public:
    // The profile has to be on disk before the scene loads, because the game takes its round from
    // the save. A failed ASSERT here leaves only this helper, and the calling test carries on.
    void OpenGame(int profileRound, bool firstTime = false, int bestRound = 0) {
        UserData profile;
        profile.currentRound = profileRound;
        profile.isFirstTime = firstTime;
        profile.highestRound = bestRound;
        ASSERT_TRUE(SaveSystem::Save(profile).Ok());
        world.LoadScene("Game");
        world.Frames(3);
        gameplay = world.GetScene().FindComponent<Gameplay>();
        ASSERT_NE(gameplay, nullptr);
        ASSERT_TRUE(gameplay->player);
    }

    // Starts the round and runs until it is under way.
    void PlayRound() {
        gameplay->StartRound();
        ASSERT_TRUE(world.StepUntil([this] { return !gameplay->isStopped; }, 10.0));
    }

    // Valid only after OpenGame has found the gameplay and its player; nothing is checked here.
    Player& Farmer() { return *gameplay->player->GetComponent<Player>(); }
    // The path starts at the scene's root. A missing node or one without a Text gives "(none)", so
    // a wrong path shows up as a failed comparison instead of a crash.
    std::string TextAt(const std::string& path) {
        const SceneObject* node = world.GetScene().Find(path);
        return node != nullptr && node->GetComponent<Text>() != nullptr ? node->GetComponent<Text>()->text
                                                                        : "(none)";
    }
    // Unlike in TextAt, the path starts below UserInterface. A node counts as shown only if its
    // parents are active too, and a missing node counts as hidden.
    bool Shown(const std::string& path) {
        const SceneObject* node = world.GetScene().Find("UserInterface");
        const SceneObject* target = node != nullptr ? node->Find(path) : nullptr;
        return target != nullptr && target->ActiveInHierarchy();
    }

    HeadlessWorld world;
    Gameplay* gameplay = nullptr;
};

TEST_F(RoundTest, TheDayStepsEveryTwelveSecondsAndEndsWithAThirteenthStep) {
    OpenGame(10); // long enough not to be won within a day
    PlayRound();
    // The day's wild animals bite a farmer who stands still: he outlasts them here.
    Farmer().fullHealth = Farmer().currentHealth = 1e9f;
    // The first running frame takes a step at once.
    world.Frames(1);
    EXPECT_EQ(gameplay->updateSpeedTime, 1);
    EXPECT_FLOAT_EQ(Farmer().wildRageBar->fillAmount, 0.1f);
    // Taken before the day ends, since the day's end raises the level.
    const int firstDifficulty = gameplay->difficultLevel;

    int steps = 1;
    float lastTime = gameplay->time;
    while (true) {
        const int before = gameplay->updateSpeedTime;
        world.Frames(1);
        // The clock only runs backwards when a new day resets it. This test must come before
        // lastTime is updated, or the drop would be lost.
        if (gameplay->time < lastTime) {
            break; // the day ended in this frame
        }
        lastTime = gameplay->time;
        if (gameplay->updateSpeedTime != before) {
            ++steps;
            // A step is taken in the frame whose clock first reaches the next twelve seconds.
            EXPECT_GE(gameplay->time, 12.0f * static_cast<float>(before)) << before;
            // One frame earlier the clock was still short of the mark. With before = 1, the second
            // step needs a time of at least 12 and a previous frame below 12.
            EXPECT_LT(gameplay->time - Time::DeltaTime(), 12.0f * static_cast<float>(before)) << before;
        }
        // These two asserts keep the loop finite: a day that never ends runs into the step limit,
        // and a stopped round is caught before it can leave the clock standing.
        ASSERT_LT(steps, 20);
        ASSERT_FALSE(gameplay->isStopped) << "the round ended before the day did";
    }
    // The frame that reached 144 s stepped once more, to 13, before the day ended.
    EXPECT_EQ(steps + 1, 13);
    // Each step is worth 0.1 of the bar, and the thirteenth takes it past full. The value outlives
    // the reset of the step count until the next day's first step.
    EXPECT_FLOAT_EQ(Farmer().wildRageBar->fillAmount, 1.3f);
    EXPECT_EQ(gameplay->updateSpeedTime, 0);
    EXPECT_EQ(gameplay->updateDifficultLevelTime, 1);
    EXPECT_EQ(gameplay->difficultLevel, firstDifficulty + Gameplay::DifficultyStep(10));
    // The field's weight is back at the new level in this same frame, although a wave brings its
    // animals out one a frame.
    EXPECT_EQ(gameplay->currentDifficultLevel, gameplay->difficultLevel);
    // The new day's first step follows one frame later.
    world.Frames(1);
    EXPECT_EQ(gameplay->updateSpeedTime, 1);
    EXPECT_FLOAT_EQ(Farmer().wildRageBar->fillAmount, 0.1f);
}

TEST_F(RoundTest, ThePausedDayStandsStillButTheWinTestRuns) {
    OpenGame(3);
    PlayRound();
    world.Frames(90);
    // The 90 frames before this move the clock off its start, so values that stand still differ
    // from values never set. The comparisons below are exact because a paused frame may add
    // nothing at all.
    Time::SetTimeScale(0.0f);
    const float time = gameplay->time;
    const float second = gameplay->second;
    const float dayTime = gameplay->dayTime;
    const int steps = gameplay->updateSpeedTime;
    const int gold = Farmer().currentGold;
    world.Frames(300);
    EXPECT_EQ(gameplay->time, time);
    EXPECT_EQ(gameplay->second, second);
    EXPECT_EQ(gameplay->dayTime, dayTime);
    EXPECT_EQ(gameplay->updateSpeedTime, steps);
    EXPECT_EQ(Farmer().currentGold, gold);
    EXPECT_FALSE(gameplay->isStopped);

    Farmer().GoldUpdate(gameplay->fullGold);
    world.Frames(1);
    EXPECT_TRUE(gameplay->isStopped); // won, though no time passes
}

TEST_F(RoundTest, AWinPaysATenthOfTheTargetAndSavesTheNextRound) {
    OpenGame(7);
    PlayRound();
    EXPECT_EQ(gameplay->fullGold, 1600);
    // Starting a round already saves the loss, 7 / 2 = 3, so a game closed halfway keeps the
    // halved round. Only a win writes a higher one.
    EXPECT_EQ(SaveSystem::Load().currentRound, 3); // halved when the round started
    Farmer().GoldUpdate(1600);
    world.Frames(1);
    ASSERT_TRUE(gameplay->isStopped);
    EXPECT_EQ(SaveSystem::Load().currentRound, 8); // saved at once
    // The result screen comes about three seconds after the win. The save is checked before this
    // wait because it must not depend on the screen being reached.
    world.GameSeconds(3.1);

    const UserData saved = SaveSystem::Load();
    EXPECT_EQ(saved.currentRound, 8);
    EXPECT_EQ(saved.highestRound, 7);
    EXPECT_EQ(saved.gold, 160);
    EXPECT_FALSE(gameplay->map);
    EXPECT_EQ(TextAt("UserInterface/ResultBackground/Text"), "VICTORY");
    EXPECT_EQ(TextAt("UserInterface/ResultBackground/RewardBackground/RewardText"),
              "Round Reward:\n160 Gold");
    EXPECT_EQ(TextAt("UserInterface/MenuBackground/RoundText"), "Round 8");
    EXPECT_EQ(TextAt("UserInterface/ScoreBackground/ScoreText"), "7");
    EXPECT_EQ(TextAt("UserInterface/ScoreBackground/BestBackground/ScoreText"), "7");
    EXPECT_EQ(TextAt("UserInterface/ShopBackground/GoldBackground/Text"), "160");
    EXPECT_TRUE(Shown("ResultBackground/AdsBackground/AdsButton"));
    EXPECT_TRUE(Shown("ResultBackground"));
    EXPECT_FALSE(Shown("MenuBackground"));

    // The result screen stays up until the menu is asked for; the two are never shown together
    // here.
    gameplay->ShowMenu();
    EXPECT_FALSE(Shown("ResultBackground"));
    EXPECT_TRUE(Shown("MenuBackground"));
}

// The score still shows the round just won, 7, while the best stays at 12 both on screen and in
// the save.
TEST_F(RoundTest, AWinBelowTheBestRoundKeepsTheBest) {
    OpenGame(7, false, 12);
    PlayRound();
    Farmer().GoldUpdate(gameplay->fullGold);
    world.Frames(1);
    ASSERT_TRUE(gameplay->isStopped);
    world.GameSeconds(3.1);

    const UserData saved = SaveSystem::Load();
    EXPECT_EQ(saved.currentRound, 8);
    EXPECT_EQ(saved.highestRound, 12);
    EXPECT_EQ(TextAt("UserInterface/ScoreBackground/ScoreText"), "7");
    EXPECT_EQ(TextAt("UserInterface/ScoreBackground/BestBackground/ScoreText"), "12");
}

TEST_F(RoundTest, TheVideoOfferBlinksOnceASecondOnTheResultScreen) {
    OpenGame(2);
    PlayRound();
    Farmer().GoldUpdate(gameplay->fullGold);
    world.GameSeconds(3.5);
    const Text* offer = gameplay->adsText;
    const Image* image = offer->Object()->GetComponentInChildren<Image>(true);
    ASSERT_NE(image, nullptr);
    const Color orange{1.0f, 0.5f, 0.0f, 1.0f};
    const Color yellow = Color::FromBytes(255, 235, 4, 255);
    Color previous = offer->color;
    // Samples a second apart must differ each time, which one change a second gives. Two changes a
    // second would bring back the same colour and fail.
    for (int i = 0; i < 4; ++i) {
        world.GameSeconds(1.0);
        EXPECT_TRUE(offer->color == orange || offer->color == yellow);
        EXPECT_FALSE(offer->color == previous);
        EXPECT_TRUE(image->color == offer->color);
        previous = offer->color;
    }
}

TEST(RoundLoss, TellsHowManyRoundsTheHalvingTook) {
    struct Case {
        int profileRound;
        const char* reward;
        const char* roundText;
    };
    // The loss is the round less its half, rounded down but at least 1: 9 - 4 = 5, 2 - 1 = 1, and
    // 1 - 1 = 0. The plural starts at two.
    const Case cases[] = {
        {1, "You lost 0 round", "Round 1"},
        {2, "You lost 1 round", "Round 1"},
        {9, "You lost 5 rounds", "Round 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profileRound);
        // The fixture is built by hand so that each case gets a new world. TestBody is pure
        // virtual in the test base class and needs an empty body before an object can be made.
        struct Fixture : RoundTest {
            void TestBody() override {}
        } test;
        test.OpenGame(c.profileRound);
        test.PlayRound();
        test.Farmer().GiveUpButton();
        EXPECT_TRUE(test.gameplay->isStopped);
        // The wait for the result screen counts game time, which stands still at a time scale of
        // zero.
        Time::SetTimeScale(1.0f); // the surrender comes from the pause menu
        test.world.GameSeconds(3.1);
        EXPECT_EQ(test.TextAt("UserInterface/ResultBackground/Text"), "FINISH");
        EXPECT_TRUE(test.gameplay->resultText->color == Color::FromBytes(239, 82, 81, 255));
        EXPECT_EQ(test.TextAt("UserInterface/ResultBackground/RewardBackground/RewardText"), c.reward);
        EXPECT_EQ(test.TextAt("UserInterface/ResultBackground/AdsBackground/AdsRewardText"),
                  "No Reward Video");
        EXPECT_FALSE(test.Shown("ResultBackground/AdsBackground/AdsButton"));
        EXPECT_EQ(test.TextAt("UserInterface/MenuBackground/RoundText"), c.roundText);
        EXPECT_FALSE(test.gameplay->map);
        // Nothing is saved by a loss: the file keeps the halved round.
        EXPECT_EQ(SaveSystem::Load().currentRound, std::max(1, c.profileRound / 2));
    }
}

} // namespace
