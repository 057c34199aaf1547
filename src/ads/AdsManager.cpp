/*
 * Shows a rewarded video on request and has the scene's round controller pay when the provider
 * reports the reward. Start fetches the provider's video object, subscribes the handlers and asks
 * for the first video; closing a video asks for the next one. Subscribe and Unsubscribe share a
 * list of closures that ties the handlers, which capture this controller, to its lifetime. The
 * controller survives scene loads, so the round controller is looked up at each use and not kept.
 */
#include "ads/AdsManager.h"

#include "platform/ads/AdsSettings.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "round/Gameplay.h"

#include <charconv>
#include <string>

AdsManager* AdsManager::instance = nullptr;

namespace {

// Gives null when the active scene has no "Gameplay" object or that object lacks the component, so
// callers test the result.
Gameplay* RoundController() {
    SceneObject* object = SceneManager::Active().Find("Gameplay");
    return object != nullptr ? object->GetComponent<Gameplay>() : nullptr;
}

// A real number in its shortest decimal text: 1 for 1.0, 0.5 for 0.5.
std::string DecimalText(double value) {
    // std::to_chars writes no terminating zero, which is why the string is built from the range up
    // to end. The shortest text of a double fits well within 32 characters.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace

void AdsManager::OnCreate() {
    // The controller kept alive from an earlier load of the scene stays; this one goes.
    if (SceneManager::Active().FindAllWithTag(Tag).size() > 1) {
        DestroyImmediate(Object());
    }
}

void AdsManager::Start() {
    // Set here and not in OnCreate, where a duplicate may still be about to destroy itself.
    instance = this;
    AdsProvider& provider = Ads::Provider();
    provider.Initialize(AdsSettings::AppId());
    rewardBasedVideo = &provider.GetRewardedVideo();
    // The handlers go on before the first request, so that no result of that load can be missed.
    Subscribe();
    RequestRewardBasedVideo();
    Object()->survivesSceneLoads = true;
}

// The handlers hold a bare pointer to this controller, so they must come off before it goes. Only
// the registered controller clears the shared pointer; a duplicate being destroyed leaves the
// first one in place.
void AdsManager::OnDestroy() {
    Unsubscribe();
    if (instance == this) {
        instance = nullptr;
    }
}

namespace {

// Subscribes `handler` to `event` and returns what unsubscribes it.
template <class Args, class F> std::function<void()> Hear(AdEvent<Args>& event, F handler) {
    const auto token = event.Subscribe(std::move(handler));
    // The closure keeps a reference to the event, so the event must still exist when the closure
    // is called.
    return [&event, token] { event.Unsubscribe(token); };
}

} // namespace

// Each call appends a full set of handlers. A second call without Unsubscribe between them would
// make each event run its handler twice.
void AdsManager::Subscribe() {
    RewardedVideo& video = *rewardBasedVideo;
    subscriptions.push_back(Hear(video.loaded, [this](RewardedVideo& s, const AdEventArgs& a) {
        HandleRewardBasedVideoLoaded(s, a);
    }));
    subscriptions.push_back(
        Hear(video.failedToLoad, [this](RewardedVideo& s, const AdFailedToLoadEventArgs& a) {
            HandleRewardBasedVideoFailedToLoad(s, a);
        }));
    subscriptions.push_back(Hear(video.opening, [this](RewardedVideo& s, const AdEventArgs& a) {
        HandleRewardBasedVideoOpened(s, a);
    }));
    subscriptions.push_back(Hear(video.started, [this](RewardedVideo& s, const AdEventArgs& a) {
        HandleRewardBasedVideoStarted(s, a);
    }));
    subscriptions.push_back(Hear(video.rewarded, [this](RewardedVideo& s, const AdReward& a) {
        HandleRewardBasedVideoRewarded(s, a);
    }));
    subscriptions.push_back(Hear(video.closed, [this](RewardedVideo& s, const AdEventArgs& a) {
        HandleRewardBasedVideoClosed(s, a);
    }));
    subscriptions.push_back(Hear(video.leftApplication, [this](RewardedVideo& s, const AdEventArgs& a) {
        HandleRewardBasedVideoLeftApplication(s, a);
    }));
}

void AdsManager::Unsubscribe() {
    for (const auto& unsubscribe : subscriptions) {
        unsubscribe();
    }
    // Emptying the list makes a repeated call harmless and brings SubscriptionCount back to 0.
    subscriptions.clear();
}

void AdsManager::RequestRewardBasedVideo() {
    if (rewardBasedVideo != nullptr) {
        rewardBasedVideo->LoadAd(AdRequest::Empty(), AdsSettings::AdUnitId());
    }
}

void AdsManager::ShowRewardedAd() {
    if (rewardBasedVideo != nullptr && rewardBasedVideo->IsLoaded()) {
        rewardBasedVideo->Show();
        return;
    }
    // With no video ready, the message replaces the offer's text and the image beneath it is
    // hidden. Nothing is requested here: the next load comes from Start or from closing a video.
    if (Gameplay* gameplay = RoundController()) {
        if (gameplay->adsText) {
            gameplay->adsText->text = "Loading Ads...\nTry again";
            if (Image* image = gameplay->adsText->Object()->GetComponentInChildren<Image>(true)) {
                image->SetEnabled(false);
            }
        }
    }
    Log::Info("Rewarded ad not loaded");
}

void AdsManager::HandleRewardBasedVideoLoaded(RewardedVideo& /*sender*/, const AdEventArgs& /*args*/) {
    Log::Info("HandleRewardBasedVideoLoaded event received");
}

void AdsManager::HandleRewardBasedVideoFailedToLoad(RewardedVideo& /*sender*/,
                                                    const AdFailedToLoadEventArgs& args) {
    // Not retried: until the app restarts, the button answers "Loading Ads...".
    Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void AdsManager::HandleRewardBasedVideoOpened(RewardedVideo& /*sender*/, const AdEventArgs& /*args*/) {
    Log::Info("1");
    Log::Info("HandleRewardBasedVideoOpened event received");
}

void AdsManager::HandleRewardBasedVideoStarted(RewardedVideo& /*sender*/, const AdEventArgs& /*args*/) {
    Log::Info("2");
    Log::Info("HandleRewardBasedVideoStarted event received");
}

void AdsManager::HandleRewardBasedVideoClosed(RewardedVideo& /*sender*/, const AdEventArgs& /*args*/) {
    Log::Info("3");
    Log::Info("HandleRewardBasedVideoClosed event received");
    rewardBasedVideo = &Ads::Provider().GetRewardedVideo();
    // A shown video is used up, so the next one is requested as soon as this one closes.
    RequestRewardBasedVideo();
}

void AdsManager::HandleRewardBasedVideoRewarded(RewardedVideo& /*sender*/, const AdReward& args) {
    Log::Info("4");
    // The provider's amount and type are only reported: the round decides what is paid.
    Log::Info("HandleRewardBasedVideoRewarded event received for " + DecimalText(args.amount) + " " +
              args.type);
    // Without a round controller in the active scene, the reward is logged and nothing is paid.
    if (Gameplay* gameplay = RoundController()) {
        gameplay->GetAdsGold();
    }
}

void AdsManager::HandleRewardBasedVideoLeftApplication(RewardedVideo& /*sender*/,
                                                       const AdEventArgs& /*args*/) {
    Log::Info("HandleRewardBasedVideoLeftApplication event received");
}
