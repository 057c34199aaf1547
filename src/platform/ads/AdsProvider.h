#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Rewarded video, as an advertising SDK offers it: initialise once with an app id, take the one
// rewarded-video object, load a video into it with an (empty) request and an ad unit id, ask whether
// one is loaded, show it, and hear its seven events.
//
// Every event is handed to its subscribers on the game's main thread, at the start of a frame and
// before any component runs: a provider that works on other threads queues its events and the
// engine's frame delivers them. Subscribers may therefore touch scene objects and the profile.

class RewardedVideo;

// What a load is asked with. The game asks with an empty request: no targeting, no keywords.
struct AdRequest {
    static AdRequest Empty() { return {}; }
};

struct AdEventArgs {};

struct AdFailedToLoadEventArgs {
    std::string message; // why nothing loaded, for the log
};

struct AdReward {
    std::string type; // the provider's own name of the reward
    double amount = 0.0;
};

// One event: handlers called in the order they subscribed, with the video that raised it.
template <class Args> class AdEvent {
public:
    using Handler = std::function<void(RewardedVideo& sender, const Args& args)>;
    using Token = std::size_t;

    Token Subscribe(Handler handler) {
        handlers.emplace_back(++lastToken, std::move(handler));
        return lastToken;
    }
    void Unsubscribe(Token token) {
        std::erase_if(handlers, [token](const auto& entry) { return entry.first == token; });
    }
    std::size_t SubscriberCount() const { return handlers.size(); }

    // A handler may subscribe or unsubscribe while the event runs: work on a copy.
    void Raise(RewardedVideo& sender, const Args& args) const {
        const auto snapshot = handlers;
        for (const auto& [token, handler] : snapshot) {
            handler(sender, args);
        }
    }

private:
    std::vector<std::pair<Token, Handler>> handlers;
    Token lastToken = 0;
};

// The provider's single rewarded-video object.
class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;

    AdEvent<AdEventArgs> loaded;
    AdEvent<AdFailedToLoadEventArgs> failedToLoad;
    AdEvent<AdEventArgs> opening;
    AdEvent<AdEventArgs> started;
    AdEvent<AdReward> rewarded;
    AdEvent<AdEventArgs> closed;
    AdEvent<AdEventArgs> leftApplication;

    // Starts loading one video; `loaded` or `failedToLoad` follows in a later frame.
    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    // A video has loaded and has not been shown yet.
    virtual bool IsLoaded() const = 0;
    // Shows the loaded video full screen (nothing when none is loaded): `opening`, `started`, then
    // `rewarded` once it has been watched to the end, and `closed` when the player closes it.
    virtual void Show() = 0;
};

class AdsProvider {
public:
    virtual ~AdsProvider() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual RewardedVideo& GetRewardedVideo() = 0;
};

namespace Ads {

// The running engine's provider: one installed as an engine module, or else the game's own house
// reel (made on first use).
AdsProvider& Provider();

} // namespace Ads
