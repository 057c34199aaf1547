#pragma once

#include "platform/ads/AdsProvider.h"
#include "platform/ads/AdsSettings.h"
#include "platform/scene/Backend.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class HouseReel;
class SceneObject;

// The game's own rewarded video, behind the same interface an advertising SDK offers. It is what it
// says: a short full-screen reel of the game's tips, played by the interface, with a countdown, a
// reward at its end and a close button. Nothing is fetched and nothing leaves the machine.
//
// Loading works as a network SDK's would: the reel is put together on a worker thread and the result
// comes back a moment later (AdsSettings::Behaviour::loadSeconds on the unscaled frame clock, so a
// scripted session replays exactly). Every event, from the worker or from the reel, goes into one
// queue that the engine hands over at the start of a frame, before any component runs.
class HouseAds final : public EngineModule, public AdsProvider, public RewardedVideo {
public:
    // The reel's interface; its HouseReel component lists the tips a reel picks from.
    static constexpr std::string_view ReelTemplatePath = "Ads/HouseReel";
    static constexpr int SlidesPerReel = 3;
    // What the reel reports when it has been watched: one more round reward.
    static constexpr std::string_view RewardType = "RoundReward";
    static constexpr double RewardAmount = 1.0;

    enum class State { Idle, Loading, Loaded, Failed, Showing };

    HouseAds(); // behaviour from WILDACRE_ADS
    explicit HouseAds(const AdsSettings::Behaviour& behaviour);
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;
    ~HouseAds() override; // waits for a load in flight

    // Before navigation: events are handed over before anything else of the frame runs.
    int Order() const override { return 50; }

    void Initialize(const std::string& appId) override;
    RewardedVideo& GetRewardedVideo() override { return *this; }
    void LoadAd(const AdRequest& request, const std::string& adUnitId) override;
    bool IsLoaded() const override { return !showing && loadState == State::Loaded; }
    void Show() override;

    // Tests and QA: fail or delay the loads from now on.
    void SetBehaviour(const AdsSettings::Behaviour& value) { behaviour = value; }
    State GetState() const { return showing ? State::Showing : loadState; }
    static std::string_view StateName(State state);
    // The reel on show, or nullptr.
    HouseReel* ShownReel() const;
    // The thread that put together the last reel that loaded or failed (never the main thread).
    std::thread::id LastLoadThread() const { return lastLoadThread; }
    // Loads asked for since the engine started.
    int LoadCount() const { return loadCount; }

    // From the reel on show, on the main thread.
    void ReelStarted();
    void ReelRewarded();
    void ReelClosed();

private:
    enum class Kind { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed };
    struct Queued {
        Kind kind = Kind::Opening;
        std::uint64_t generation = 0; // loads: the load it answers
        double notBefore = 0.0;       // unscaled frame-clock seconds
        std::string message;
        std::vector<std::string> slides;
        std::thread::id preparedOn;
    };
    struct LoadJob {
        std::uint64_t generation = 0;
        double due = 0.0;
        std::string adUnitId;
        bool initialized = false;
        bool failLoads = false;
        int reelNumber = 0;
        std::vector<std::string> tips;
    };

    void BeginFrame() override;
    static Queued Prepare(const LoadJob& job); // on the worker thread
    void Post(Queued event);                   // from any thread
    void PostNow(Kind kind);                   // an event of the reel, for the next frame
    void Deliver(const Queued& event);
    void JoinWorker();

    AdsSettings::Behaviour behaviour;
    std::string appId;
    bool initialized = false;
    State loadState = State::Idle; // of the last load: idle (none yet, or shown), loading, loaded, failed
    bool showing = false;
    std::vector<std::string> loadedSlides;
    Ref<SceneObject> reel;
    int loadCount = 0;
    std::uint64_t generation = 0;
    std::thread::id lastLoadThread;

    std::thread worker;
    double workerDue = 0.0;
    std::mutex queueMutex; // guards `queue`: the worker adds to it
    std::vector<Queued> queue;
};
