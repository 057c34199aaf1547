// The house reel behind the rewarded-video interface: loading on a worker thread, events handed to
// the main thread at the start of a frame, the reel's countdown, reward and close button, failures,
// and the settings that configure it.
#include "platform/ads/HouseAds.h"

#include "platform/ads/AdsSettings.h"
#include "platform/ads/HouseReel.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Remembers the last frame it was updated in: a handler that runs before any component of its
// frame sees an older frame here.
class FrameProbe final : public Component {
public:
    // Starts below any frame number, so a probe that has not been updated yet does not make an
    // event look late.
    long long lastUpdate = -1;

private:
    void Update() override { lastUpdate = Time::FrameCount(); }
};

// Builds a detached reel with just the parts the tests look up. The caller owns the root, and the
// children hang below it. An empty tip list makes a reel with nothing to show, which a load must
// refuse.
std::unique_ptr<SceneObject> SmallReel(std::vector<std::string> tips) {
    auto root = SceneObject::CreateDetached("HouseReel");
    HouseReel* reel = root->AddComponent<HouseReel>();
    reel->tips = std::move(tips);
    SceneObject* card = SceneObject::Create("Card", root.get());
    SceneObject::Create("Slide", card)->AddComponent<Text>();
    SceneObject::Create("Countdown", card)->AddComponent<Text>();
    Button* close = SceneObject::Create("CloseButton", root.get())->AddComponent<Button>();
    // The handler is given its reel as an argument and captures nothing, so the function itself is
    // not tied to the reel built here.
    close->onClick.Bind("HouseReel.CloseButton", reel, [](HouseReel& r) { r.CloseButton(); });
    return root;
}

// Writes each ad event down as a line of text, so a test can compare a whole run with a list,
// order included. Events on the wrong thread or at the wrong point of a frame are only counted,
// and the tests check that both counts stay 0.
class HouseAdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::RegisterTemplate(std::string(HouseAds::ReelTemplatePath), [] {
            return SmallReel({"one", "two", "three", "four"});
        });
        probe = SceneObject::Create("Probe")->AddComponent<FrameProbe>();
        // Gives the probe its first updates, so that lastUpdate holds a real frame number for
        // Heard to compare with.
        world.Frames(2);
        // The two values are whether loads fail and how many seconds they take: here they succeed
        // after half a second, unless a test sets something else.
        ads.SetBehaviour({false, 0.5});
        RewardedVideo& video = ads.GetRewardedVideo();
        video.loaded.Subscribe([this](RewardedVideo&, const AdEventArgs&) { Heard("loaded"); });
        video.failedToLoad.Subscribe(
            [this](RewardedVideo&, const AdFailedToLoadEventArgs& a) { Heard("failed: " + a.message); });
        video.opening.Subscribe([this](RewardedVideo&, const AdEventArgs&) { Heard("opening"); });
        video.started.Subscribe([this](RewardedVideo&, const AdEventArgs&) { Heard("started"); });
        video.rewarded.Subscribe([this](RewardedVideo&, const AdReward& r) {
            Heard("rewarded " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
        });
        video.closed.Subscribe([this](RewardedVideo&, const AdEventArgs&) { Heard("closed"); });
    }

    void Heard(const std::string& what) {
        events.push_back(what);
        if (std::this_thread::get_id() != mainThread) {
            ++offMainThread;
        }
        // At the start of a frame: inside it, and before any component's update.
        if (!world.GetEngine().IsInFrame() || probe->lastUpdate >= Time::FrameCount()) {
            // In frame 10, a handler at the start still sees 9 in the probe; seeing 10 means that
            // components have already run.
            ++outOfTurn;
        }
    }

    // Must stay above ads, which is fetched from this world's engine while the members are built
    // in order. The game's content is left out, so the reel template is the one SetUp registers.
    HeadlessWorld world{HeadlessWorld::Options{.registerContent = false}};
    HouseAds& ads = world.GetEngine().RequireModule<HouseAds>();
    FrameProbe* probe = nullptr;
    std::vector<std::string> events;
    const std::thread::id mainThread = std::this_thread::get_id();
    int offMainThread = 0;
    int outOfTurn = 0;
};

TEST_F(HouseAdsTest, LoadsOnAWorkerThreadAndAnswersAtTheStartOfAFrameAMomentLater) {
    ads.Initialize("house-app-for-tests");
    ads.LoadAd(AdRequest::Empty(), "house-unit-for-tests");
    // No frame has run since LoadAd, so the answer cannot have been handed over yet, however quick
    // the worker is.
    EXPECT_EQ(ads.GetState(), HouseAds::State::Loading);
    const double asked = Time::UnscaledTime();
    ASSERT_TRUE(world.StepUntil([this] { return !events.empty(); }, 2.0));
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ads.IsLoaded());
    // Not before the load's moment, and in the first frame after it.
    EXPECT_GE(Time::UnscaledTime() - asked, 0.5 - 1e-6);
    // The answer may wait for the next frame at most, so it arrives between 0.5 and about 0.517 s
    // after the request. The 1e-6 absorbs rounding in the summed frame times.
    EXPECT_LT(Time::UnscaledTime() - asked, 0.5 + 1.0 / 60.0 + 1e-6);
    // A default id stands for no thread; without this check, the next line would also pass if no
    // load had run.
    EXPECT_NE(ads.LastLoadThread(), std::thread::id{});
    EXPECT_NE(ads.LastLoadThread(), mainThread);
    EXPECT_EQ(offMainThread, 0);
    EXPECT_EQ(outOfTurn, 0);
}

TEST_F(HouseAdsTest, TheReelRewardsAtTheEndOfItsCountdownAndClosesByItsButton) {
    ads.SetBehaviour({false, 0.0});
    ads.Initialize("house-app-for-tests");
    ads.LoadAd(AdRequest::Empty(), "house-unit-for-tests");
    world.Frames(1);
    ASSERT_TRUE(ads.IsLoaded());
    ads.Show();
    EXPECT_FALSE(ads.IsLoaded()); // the video is used up
    HouseReel* reel = ads.ShownReel();
    ASSERT_NE(reel, nullptr);
    // Both labels belong to the shown reel and go with it, so they are read only before the close
    // button is clicked.
    const Text* countdown = reel->Object()->Find("Card/Countdown")->GetComponent<Text>();
    const Text* slide = reel->Object()->Find("Card/Slide")->GetComponent<Text>();

    world.Frames(60);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "started"}));
    EXPECT_EQ(countdown->text, "Reward in 5");
    EXPECT_EQ(slide->text, "one");
    EXPECT_FALSE(reel->IsCloseShown());

    ASSERT_TRUE(world.StepUntil([reel] { return reel->IsRewarded(); }, 10.0));
    // RewardSeconds stands on both sides, so this really checks that SecondsLeft ends at 0 and not
    // a part of a frame below it.
    EXPECT_NEAR(HouseReel::RewardSeconds - reel->SecondsLeft(), HouseReel::RewardSeconds, 1e-4);
    EXPECT_TRUE(reel->IsCloseShown());
    EXPECT_EQ(countdown->text, "Reward earned!");
    EXPECT_EQ(slide->text, "three"); // three slides share the countdown
    // The reel is already rewarded, but the event reaches its handlers only at the start of the
    // next frame. The click on the close button below needs a frame for the same reason.
    world.Frames(1);
    EXPECT_EQ(events.back(), "rewarded RoundReward 1");

    reel->Object()->Find("CloseButton")->GetComponent<Button>()->Click();
    world.Frames(1);
    EXPECT_EQ(events.back(), "closed");
    EXPECT_EQ(ads.ShownReel(), nullptr);
    EXPECT_EQ(world.GetScene().Find("HouseReel"), nullptr);
    EXPECT_EQ(ads.GetState(), HouseAds::State::Idle);

    // The next reel goes on with the tips the last one left.
    ads.LoadAd(AdRequest::Empty(), "house-unit-for-tests");
    world.Frames(1);
    ads.Show();
    world.Frames(2);
    // The first reel got through "one", "two" and "three", so the place in the list outlives the
    // reel object that showed them.
    EXPECT_EQ(ads.ShownReel()->CurrentSlide(), "four");
    EXPECT_EQ(offMainThread, 0);
    EXPECT_EQ(outOfTurn, 0);
}

TEST_F(HouseAdsTest, AReelClosedBeforeItsEndEarnsNothing) {
    ads.SetBehaviour({false, 0.0});
    ads.Initialize("house-app-for-tests");
    ads.LoadAd(AdRequest::Empty(), "house-unit-for-tests");
    world.Frames(1);
    ads.Show();
    world.Frames(120);
    ads.ShownReel()->CloseButton();
    // Ten more seconds, longer than a whole countdown, so a reward that was still pending after
    // the close would have turned up.
    world.Frames(600);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "started", "closed"}));
    // Showing with nothing loaded does nothing at all.
    ads.Show();
    world.Frames(2);
    EXPECT_EQ(ads.ShownReel(), nullptr);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(HouseAdsTest, AFailedLoadSaysWhyWithoutTheFullAdUnitId) {
    struct Case {
        const char* what;
        bool fail;
        const char* appId;
        const char* unitId;
        bool withTips;
        const char* reason;
    };
    // Each row breaks one condition and keeps the others in order, so the reason can only come
    // from that one. The row without tips has to stay last, because it replaces the registered
    // template and any later row would load the empty reel.
    const Case cases[] = {
        {"switched off", true, "house-app-for-tests", "house-unit-for-tests", true,
         "loading is switched off (WILDACRE_ADS=fail)"},
        {"not initialised", false, "", "house-unit-for-tests", true,
         "the provider was not initialised with an app id"},
        {"no ad unit", false, "house-app-for-tests", "", true, "no ad unit id was given"},
        {"nothing to show", false, "house-app-for-tests", "house-unit-for-tests", false,
         "the house reel has no tips to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        if (!c.withTips) {
            Resources::RegisterTemplate(std::string(HouseAds::ReelTemplatePath),
                                        [] { return SmallReel({}); });
            // Drops what the store has already built, so that the load below uses the template
            // just registered.
            Resources::ReleaseAll();
        }
        ads.SetBehaviour({c.fail, 0.1});
        // Runs again for every row, so the empty app id must also undo the valid one from the row
        // before.
        ads.Initialize(c.appId);
        ads.LoadAd(AdRequest::Empty(), c.unitId);
        // The delay of 0.1 s is six frames at 60 a second, so ten leave room for the answer.
        world.Frames(10);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].find(c.reason), std::string::npos) << events[0];
        // Looks for the tail of the ad unit id, so a message that cuts off only its beginning
        // fails as well.
        EXPECT_EQ(events[0].find("unit-for-tests"), std::string::npos) << events[0];
        EXPECT_EQ(ads.GetState(), HouseAds::State::Failed);
        EXPECT_FALSE(ads.IsLoaded());
        EXPECT_NE(ads.LastLoadThread(), mainThread);
    }
    EXPECT_EQ(offMainThread, 0);
    EXPECT_EQ(outOfTurn, 0);
}

TEST(AdsSettings, ReadsFailAndDelayAndRefusesAnythingElse) {
    struct Case {
        const char* value;
        bool fail;
        double seconds;
        bool understood;
    };
    // An empty value counts as not set and is understood. After "delay:" the whole rest must be a
    // number of at least 0, so "3s" is refused and not read as 3, and "FAIL" shows that case
    // matters. Refused text leaves both settings at their defaults.
    const Case cases[] = {
        {"", false, AdsSettings::DefaultLoadSeconds, true},
        {"fail", true, AdsSettings::DefaultLoadSeconds, true},
        {"delay:0", false, 0.0, true},
        {"delay:2.5", false, 2.5, true},
        {"delay:-1", false, AdsSettings::DefaultLoadSeconds, false},
        {"delay:", false, AdsSettings::DefaultLoadSeconds, false},
        {"delay:3s", false, AdsSettings::DefaultLoadSeconds, false},
        {"delay:nan", false, AdsSettings::DefaultLoadSeconds, false},
        {"FAIL", false, AdsSettings::DefaultLoadSeconds, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string error;
        // The error text doubles as the verdict: it stays empty when the value was understood.
        const AdsSettings::Behaviour behaviour = AdsSettings::ParseBehaviour(c.value, error);
        EXPECT_EQ(behaviour.failLoads, c.fail);
        EXPECT_DOUBLE_EQ(behaviour.loadSeconds, c.seconds);
        EXPECT_EQ(error.empty(), c.understood) << error;
    }
}

TEST(AdsSettings, IdsAreNeverShownWhole) {
    EXPECT_EQ(AdsSettings::MaskId("wildacre-house-rewarded-0001"), "wild**********************01");
    EXPECT_EQ(AdsSettings::MaskId("abcdefghijkl"), "abcd******kl");
    // Twelve characters is the shortest id that shows its first four and last two, with six stars
    // between; at eleven, everything is starred. The length is kept in both cases.
    EXPECT_EQ(AdsSettings::MaskId("abcdefghijk"), "***********");
    EXPECT_EQ(AdsSettings::MaskId(""), "");
}

} // namespace
