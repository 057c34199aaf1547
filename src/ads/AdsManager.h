#pragma once

#include "platform/ads/AdsProvider.h"
#include "platform/scene/Component.h"

#include <functional>
#include <string_view>
#include <vector>

// The rewarded-video controller: keeps one rewarded video loaded and shows it when the result
// screen's video button asks, and pays the round's reward once more through the round controller
// when the video has been watched to its end.
//
// It lives on a scene object of its own, tagged "AdsManager", that survives scene loads; the game
// scene brings one every time it loads, and a second one removes itself at once, so the first keeps
// its subscriptions and its video. Every handler runs on the main thread (the provider hands its
// events over at the start of a frame) and writes one diagnostic line to the engine's log.
class AdsManager final : public Component {
public:
    static constexpr std::string_view Tag = "AdsManager";

    static AdsManager* instance;               // the one live controller, set when it starts
    RewardedVideo* rewardBasedVideo = nullptr; // the provider's rewarded-video object

    // Loads one video with an empty request and the configured ad unit id.
    void RequestRewardBasedVideo();
    // Shows the loaded video; without one, the video offer reads "Loading Ads...\nTry again".
    void ShowRewardedAd();

    void HandleRewardBasedVideoLoaded(RewardedVideo& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(RewardedVideo& sender, const AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(RewardedVideo& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoStarted(RewardedVideo& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoRewarded(RewardedVideo& sender, const AdReward& args);
    void HandleRewardBasedVideoClosed(RewardedVideo& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoLeftApplication(RewardedVideo& sender, const AdEventArgs& args);

    // Handlers subscribed to the video's seven events (7 while the controller lives).
    int SubscriptionCount() const { return static_cast<int>(subscriptions.size()); }

private:
    void OnCreate() override; // a second controller removes itself
    void Start() override;
    void OnDestroy() override;
    void Subscribe();
    void Unsubscribe();

    std::vector<std::function<void()>> subscriptions; // each takes one handler off again
};
