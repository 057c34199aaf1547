// The rewarded video in the game scene: the result screen's video button, the reel it shows, the
// reward paid once more, the controller's log, failed and early-closed videos, and the controller
// that outlives a second load of the scene.
#include "ads/AdsManager.h"
#include "platform/ads/HouseAds.h"
#include "platform/ads/HouseReel.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"
#include "support/UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test plays the real game scene headlessly: a profile is saved, the scene loaded, a round
// won, the video button pressed and the reel closed. The outcome is then read from the saved gold,
// the label texts and the captured log lines. The helpers build on each other: OpenGame finds the
// gameplay that WinRound uses, WinRound brings up the button that PressVideoButton needs, and
// WatchAndClose needs a reel on show. HouseAds supplies the videos, with load time and failure set
// per test, so no ad network is involved.
const std::string AdsBackground = "UserInterface/ResultBackground/AdsBackground/";

// All members are public because the first test builds a fixture by hand and uses its helpers from
// outside the class.
class RewardedVideoTest : public ::testing::Test {
public:
    void SetUp() override {
        // The sink gets a string_view, so each line is copied into `log` to outlive the call.
        // Lines written while `world` was being built came before this and are not in `log`.
        previousSink = Log::SetSink([this](Log::Level, std::string_view line) {
            log.emplace_back(line);
            if (std::this_thread::get_id() != mainThread) {
                ++offMainThread;
            }
        });
    }
    void TearDown() override {
        EXPECT_EQ(offMainThread, 0) << "a log line came from another thread";
        // The sink captures `this`. Members are destroyed in reverse order, `log` before `world`,
        // so the old sink has to be back before then or a line logged by the closing world would
        // land in a dead vector.
        Log::SetSink(previousSink);
    }

    // The game scene with a saved profile, its video loading `loadSeconds`.
    void OpenGame(int profileRound, AdsSettings::Behaviour behaviour = {false, 1.0}) {
        UserData profile;
        profile.currentRound = profileRound;
        profile.isFirstTime = false;
        ASSERT_TRUE(SaveSystem::Save(profile).Ok());
        // Set before the scene loads, so the first video request already runs under it: {true,
        // 0.5} makes that load fail, {false, 30.0} makes it take 30 seconds.
        ads().SetBehaviour(behaviour);
        world.LoadScene("Game");
        world.Frames(3);
        gameplay = world.GetScene().FindComponent<Gameplay>();
        ASSERT_NE(gameplay, nullptr);
    }

    // Plays the round to a win and waits for the result screen.
    void WinRound() {
        gameplay->StartRound();
        ASSERT_TRUE(world.StepUntil([this] { return !gameplay->isStopped; }, 10.0));
        // Handing over `fullGold` in one go wins the round without playing it. The wait above
        // comes first because the round has to be running by then.
        gameplay->player->GetComponent<Player>()->GoldUpdate(gameplay->fullGold);
        world.GameSeconds(3.5);
        ASSERT_TRUE(Shown("ResultBackground/AdsBackground/AdsButton"));
    }

    bool PressVideoButton() { return ui.PressButtonBoundTo("Gameplay.AdsButton"); }

    // Watches the reel on show to its end and closes it with its button.
    void WatchAndClose() {
        HouseReel* reel = ads().ShownReel();
        ASSERT_NE(reel, nullptr);
        // The close button appears only once the reel has run long enough; the extra second is
        // slack for the wait.
        ASSERT_TRUE(world.StepUntil([reel] { return reel->IsCloseShown(); }, HouseReel::RewardSeconds + 1.0));
        ASSERT_TRUE(ui.PressButton("HouseReel/CloseButton"));
        world.Frames(2);
    }

    HouseAds& ads() { return world.GetEngine().RequireModule<HouseAds>(); }
    // "(none)" marks a missing node or a node without Text, which keeps it apart from a label that
    // is there but empty, as several tests expect.
    std::string TextAt(const std::string& path) {
        const SceneObject* node = world.GetScene().Find(path);
        return node != nullptr && node->GetComponent<Text>() != nullptr ? node->GetComponent<Text>()->text
                                                                        : "(none)";
    }
    // The path is relative to UserInterface, unlike the full path TextAt takes. A target under an
    // inactive parent counts as not shown.
    bool Shown(const std::string& path) {
        const SceneObject* node = world.GetScene().Find("UserInterface");
        const SceneObject* target = node != nullptr ? node->Find(path) : nullptr;
        return target != nullptr && target->ActiveInHierarchy();
    }
    // Goes through the current `gameplay`, so after a scene reload that pointer must be found
    // again before this is called.
    const Image* OfferImage() { return gameplay->adsText->Object()->GetComponentInChildren<Image>(true); }
    // The controller's lines from `from` on, in order.
    std::vector<std::string> LogFrom(std::size_t from) const {
        // Clamping `from` gives an empty list instead of an iterator past the end: with 5 lines
        // and `from` 9, both ends are log.end().
        return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
    }
    // Matches whole lines, so "4" is found only where a line is exactly that.
    bool Logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    HeadlessWorld world;
    UiDriver ui{world};
    Gameplay* gameplay = nullptr;
    std::vector<std::string> log;
    const std::thread::id mainThread = std::this_thread::get_id();
    int offMainThread = 0;
    Log::Sink previousSink;
};

TEST(RewardedVideo, AWatchedVideoPaysTheRoundRewardOnceMore) {
    struct Case {
        int round;
        int reward;
        const char* label;
    };
    // Round 6 pays 120 for the win and 240 in total after the video; round 1 pays 20, then 40.
    const Case cases[] = {{6, 120, "Video Reward:\n120 Gold"}, {1, 20, "Video Reward:\n20 Gold"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        // A local subclass gives each case its own world, save and log. TestBody is pure virtual
        // and must be defined, and SetUp and TearDown are called by hand because the framework did
        // not create this object.
        struct Fixture : RewardedVideoTest {
            void TestBody() override {}
        } test;
        test.SetUp();
        test.OpenGame(c.round);
        test.WinRound();
        EXPECT_EQ(SaveSystem::Load().gold, c.reward);
        ASSERT_TRUE(test.ads().IsLoaded());

        const std::size_t before = test.log.size();
        ASSERT_TRUE(test.PressVideoButton());
        test.WatchAndClose();
        // The whole list is compared, so order counts and an extra line fails: the reward ("4")
        // comes before the close ("3"). The next video takes a second to load, so its own line
        // falls after the two frames WatchAndClose waits.
        const std::vector<std::string> expected = {
            "1", "HandleRewardBasedVideoOpened event received",
            "2", "HandleRewardBasedVideoStarted event received",
            "4", "HandleRewardBasedVideoRewarded event received for 1 RoundReward",
            "3", "HandleRewardBasedVideoClosed event received",
        };
        EXPECT_EQ(test.LogFrom(before), expected);

        EXPECT_EQ(SaveSystem::Load().gold, 2 * c.reward);
        EXPECT_EQ(test.gameplay->userData.gold, 2 * c.reward);
        EXPECT_EQ(test.TextAt(AdsBackground + "AdsRewardText"), c.label);
        EXPECT_EQ(test.TextAt(AdsBackground + "AdsText"), "");
        EXPECT_FALSE(test.OfferImage()->IsEnabled());
        EXPECT_EQ(test.TextAt("UserInterface/ShopBackground/GoldBackground/Text"),
                  std::to_string(2 * c.reward));

        // The next video loads, but the offer is gone until the next win: paid once per round.
        ASSERT_TRUE(test.world.StepUntil([&test] { return test.ads().IsLoaded(); }, 3.0));
        EXPECT_FALSE(test.Shown("ResultBackground/AdsBackground/AdsButton"));
        test.world.Frames(60);
        EXPECT_EQ(SaveSystem::Load().gold, 2 * c.reward);
        test.TearDown();
    }
}

TEST_F(RewardedVideoTest, APressBeforeTheVideoHasLoadedAsksToTryAgain) {
    OpenGame(2, {false, 30.0}); // the round is won before the video loads
    WinRound();
    // WinRound steps at most about 13.5 seconds, well short of the 30 this load takes.
    ASSERT_FALSE(ads().IsLoaded());
    ASSERT_TRUE(PressVideoButton());
    EXPECT_EQ(TextAt(AdsBackground + "AdsText"), "Loading Ads...\nTry again");
    EXPECT_FALSE(OfferImage()->IsEnabled());
    EXPECT_TRUE(Logged("Rewarded ad not loaded"));
    EXPECT_EQ(ads().ShownReel(), nullptr);
    EXPECT_EQ(ads().LoadCount(), 1); // the press asks for nothing new
    EXPECT_EQ(SaveSystem::Load().gold, 30);

    ASSERT_TRUE(world.StepUntil([this] { return ads().IsLoaded(); }, 30.0));
    EXPECT_TRUE(Logged("HandleRewardBasedVideoLoaded event received"));
    ASSERT_TRUE(PressVideoButton());
    EXPECT_NE(ads().ShownReel(), nullptr);
    WatchAndClose();
    EXPECT_EQ(SaveSystem::Load().gold, 60);
}

TEST_F(RewardedVideoTest, AFailedLoadIsLoggedAndNotRetried) {
    OpenGame(2, {true, 0.5});
    WinRound();
    EXPECT_TRUE(Logged("HandleRewardBasedVideoFailedToLoad event received with message: no video for ad unit "
                       "wild**********************01: loading is switched off (WILDACRE_ADS=fail)"));
    // Two presses give two "not loaded" lines while LoadCount stays at 1, which shows that a press
    // only reports and never starts a load.
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(PressVideoButton());
        world.Frames(30);
        EXPECT_EQ(TextAt(AdsBackground + "AdsText"), "Loading Ads...\nTry again");
    }
    EXPECT_EQ(ads().LoadCount(), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Rewarded ad not loaded"), 2);
    EXPECT_EQ(SaveSystem::Load().gold, 30);
}

TEST_F(RewardedVideoTest, AVideoClosedEarlyPaysNothingAndTheNextIsRequested) {
    OpenGame(2);
    WinRound();
    ASSERT_TRUE(PressVideoButton());
    world.GameSeconds(2.0);
    ASSERT_NE(ads().ShownReel(), nullptr);
    // Called on the reel directly, since WatchAndClose would wait for the button and so earn the
    // reward.
    ads().ShownReel()->CloseButton();
    world.Frames(2);
    EXPECT_TRUE(Logged("HandleRewardBasedVideoClosed event received"));
    // "4" is the first line the reward handler writes, so its absence shows the handler did not
    // run.
    EXPECT_FALSE(Logged("4"));
    EXPECT_EQ(SaveSystem::Load().gold, 30);
    EXPECT_TRUE(Shown("ResultBackground/AdsBackground/AdsButton"));
    EXPECT_EQ(TextAt(AdsBackground + "AdsRewardText"), "");
    // One load from opening the scene and one requested by the close.
    EXPECT_EQ(ads().LoadCount(), 2);

    // The offer still stands: the next video pays.
    ASSERT_TRUE(world.StepUntil([this] { return ads().IsLoaded(); }, 3.0));
    ASSERT_TRUE(PressVideoButton());
    WatchAndClose();
    EXPECT_EQ(SaveSystem::Load().gold, 60);
}

TEST_F(RewardedVideoTest, LoadingTheGameSceneAgainKeepsTheFirstController) {
    OpenGame(2);
    ASSERT_TRUE(world.StepUntil([this] { return ads().IsLoaded(); }, 3.0));
    // A Ref goes empty when its object is destroyed, so the later check on `first` shows that the
    // original controller survived both loads.
    Ref<AdsManager> first(AdsManager::instance);
    ASSERT_TRUE(first);
    RewardedVideo& video = ads().GetRewardedVideo();

    for (int load = 0; load < 2; ++load) {
        SceneManager::LoadScene("Game");
        world.Frames(3);
    }
    EXPECT_EQ(world.GetScene().FindAllWithTag("AdsManager").size(), 1u);
    EXPECT_TRUE(first);
    EXPECT_EQ(AdsManager::instance, first.Get());
    EXPECT_EQ(first->rewardBasedVideo, &video);
    EXPECT_EQ(first->SubscriptionCount(), 7);
    // One subscriber per event after three scene loads: a second controller left listening would
    // raise these counts and handle each reward twice.
    EXPECT_EQ(video.loaded.SubscriberCount(), 1u);
    EXPECT_EQ(video.rewarded.SubscriberCount(), 1u);
    EXPECT_EQ(video.closed.SubscriberCount(), 1u);
    EXPECT_TRUE(ads().IsLoaded());
    EXPECT_EQ(ads().LoadCount(), 1);

    // It pays through the new scene's round controller.
    gameplay = world.GetScene().FindComponent<Gameplay>();
    ASSERT_NE(gameplay, nullptr);
    WinRound();
    ASSERT_TRUE(PressVideoButton());
    WatchAndClose();
    EXPECT_EQ(SaveSystem::Load().gold, 60);
    EXPECT_EQ(TextAt(AdsBackground + "AdsRewardText"), "Video Reward:\n30 Gold");
}

} // namespace
