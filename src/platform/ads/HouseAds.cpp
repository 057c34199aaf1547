/*
 * Plays the game's own tips as a rewarded video. LoadAd copies what a load needs into a job, a
 * worker thread prepares the answer, and BeginFrame hands it to subscribers on the main thread
 * once its time has come. Show uses up the loaded slides and starts a reel, whose reports join the
 * same queue. The load state and the showing flag are separate, so the next video can load while a
 * reel plays.
 */
#include "platform/ads/HouseAds.h"

#include "platform/ads/HouseReel.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <cassert>
#include <utility>

AdsProvider& Ads::Provider() {
    Engine* engine = Engine::Current();
    assert(engine != nullptr && "rewarded video needs a running engine");
    if (AdsProvider* installed = engine->GetModule<AdsProvider>()) {
        return *installed;
    }
    return engine->RequireModule<HouseAds>();
}

HouseAds::HouseAds() : HouseAds(AdsSettings::BehaviourFromEnvironment()) {}

HouseAds::HouseAds(const AdsSettings::Behaviour& settings) : behaviour(settings) {}

HouseAds::~HouseAds() {
    // The worker posts into this object's queue, so it must end before the members go; destroying
    // a joinable std::thread would also terminate the program.
    JoinWorker();
}

std::string_view HouseAds::StateName(State value) {
    switch (value) {
    case State::Idle:
        return "idle";
    case State::Loading:
        return "loading";
    case State::Loaded:
        return "loaded";
    case State::Failed:
        return "failed";
    case State::Showing:
        return "showing";
    }
    return "?";
}

void HouseAds::Initialize(const std::string& id) {
    appId = id;
    // An empty id is not refused here; it makes later loads fail through their event.
    initialized = !appId.empty();
    Log::Info("rewarded video: the game's own house reel, played on this device with no network (app " +
              AdsSettings::MaskId(appId) + ")");
}

void HouseAds::JoinWorker() {
    if (worker.joinable()) {
        worker.join();
    }
}

void HouseAds::LoadAd(const AdRequest& /*request*/, const std::string& adUnitId) {
    // A newer load replaces one in flight: the older answer is dropped when it arrives.
    JoinWorker();
    // The job carries copies, so the worker touches no member but the locked queue, and the
    // template is read here on the main thread. With no template the tips stay empty, which
    // Prepare reports as a failed load.
    LoadJob job;
    job.generation = ++generation;
    job.due = Time::UnscaledTime() + behaviour.loadSeconds;
    job.adUnitId = adUnitId;
    job.initialized = initialized;
    job.failLoads = behaviour.failLoads;
    job.reelNumber = loadCount++;
    if (SceneObject* reelTemplate = Resources::LoadTemplate(ReelTemplatePath)) {
        if (const HouseReel* source = reelTemplate->GetComponent<HouseReel>()) {
            job.tips = source->tips;
        }
    }
    loadState = State::Loading;
    workerDue = job.due;
    worker = std::thread([this, job = std::move(job)] { Post(Prepare(job)); });
}

HouseAds::Queued HouseAds::Prepare(const LoadJob& job) {
    Queued result;
    result.generation = job.generation;
    result.notBefore = job.due;
    result.preparedOn = std::this_thread::get_id();
    // The first reason that applies is the one reported.
    std::string reason;
    if (job.failLoads) {
        reason = "loading is switched off (WILDACRE_ADS=fail)";
    } else if (!job.initialized) {
        reason = "the provider was not initialised with an app id";
    } else if (job.adUnitId.empty()) {
        reason = "no ad unit id was given";
    } else if (job.tips.empty()) {
        reason = "the house reel has no tips to show";
    }
    if (!reason.empty()) {
        result.kind = Kind::FailedToLoad;
        result.message = "no video for ad unit " + AdsSettings::MaskId(job.adUnitId) + ": " + reason;
        return result;
    }
    // Each reel goes on where the last one stopped, so the player sees new tips every time.
    result.kind = Kind::Loaded;
    const std::size_t count = job.tips.size();
    // With 5 tips, reel 0 shows tips 0, 1, 2, reel 1 shows 3, 4, 0 and reel 2 starts at 1. Empty
    // tips returned above, so count is not zero here, and the loop's second bound stops a short
    // list from repeating within a reel. Failed loads advance the reel number too.
    const std::size_t first = static_cast<std::size_t>(job.reelNumber) * SlidesPerReel % count;
    for (std::size_t i = 0; i < static_cast<std::size_t>(SlidesPerReel) && i < count; ++i) {
        result.slides.push_back(job.tips[(first + i) % count]);
    }
    return result;
}

void HouseAds::Post(Queued event) {
    const std::lock_guard lock(queueMutex);
    queue.push_back(std::move(event));
}

void HouseAds::PostNow(Kind kind) {
    // notBefore stays 0, so the event is due at the next BeginFrame.
    Queued event;
    event.kind = kind;
    Post(std::move(event));
}

void HouseAds::BeginFrame() {
    const double now = Time::UnscaledTime();
    // A load whose moment has come has its answer queued by the time the worker ends.
    if (worker.joinable() && now >= workerDue - 1e-9) {
        // May wait for a slow worker; that way the frame clock, not thread timing, decides which
        // frame delivers the answer.
        worker.join();
    }
    std::vector<Queued> due;
    {
        // Due events leave in the order they were queued and the rest go back. An event posted by
        // a handler during delivery lands in the new queue and waits for the next frame.
        const std::lock_guard lock(queueMutex);
        std::vector<Queued> later;
        for (Queued& event : queue) {
            (event.notBefore <= now + 1e-9 ? due : later).push_back(std::move(event));
        }
        queue = std::move(later);
    }
    // Handlers run outside the lock: they may load again, which queues more.
    for (const Queued& event : due) {
        Deliver(event);
    }
}

void HouseAds::Deliver(const Queued& event) {
    switch (event.kind) {
    case Kind::Loaded:
    case Kind::FailedToLoad:
        // If loads 1 and 2 are both queued, generation is 2 and the answer to load 1 is dropped
        // without an event.
        if (event.generation != generation) {
            return; // a newer load replaced this one
        }
        lastLoadThread = event.preparedOn;
        if (event.kind == Kind::Loaded) {
            // Slides and state are set before the event is raised, so a handler that asks IsLoaded
            // or calls Show sees the new video.
            loadedSlides = event.slides;
            loadState = State::Loaded;
            loaded.Raise(*this, AdEventArgs{});
        } else {
            loadState = State::Failed;
            failedToLoad.Raise(*this, AdFailedToLoadEventArgs{event.message});
        }
        return;
    case Kind::Opening:
        opening.Raise(*this, AdEventArgs{});
        return;
    case Kind::Started:
        started.Raise(*this, AdEventArgs{});
        return;
    case Kind::Rewarded:
        rewarded.Raise(*this, AdReward{std::string(RewardType), RewardAmount});
        return;
    case Kind::Closed:
        closed.Raise(*this, AdEventArgs{});
        return;
    }
}

void HouseAds::Show() {
    if (!IsLoaded()) {
        Log::Warning("rewarded video: asked to show with no video loaded");
        return;
    }
    SceneObject* reelTemplate = Resources::LoadTemplate(ReelTemplatePath);
    // Returning here changes no state, so the video still counts as loaded.
    if (reelTemplate == nullptr || reelTemplate->GetComponent<HouseReel>() == nullptr) {
        Log::Error("rewarded video: there is no house reel \"" + std::string(ReelTemplatePath) +
                   "\" to show");
        return;
    }
    SceneObject* shown = Instantiate(reelTemplate);
    // The reel covers the screen; if a scene loads under it, it plays on.
    shown->survivesSceneLoads = true;
    shown->GetComponent<HouseReel>()->Play(std::exchange(loadedSlides, {}));
    reel = shown;
    loadState = State::Idle; // the video is used up
    // While this is set IsLoaded answers false, even if a new load completes under the reel; that
    // video becomes available once ReelClosed clears it.
    showing = true;
    PostNow(Kind::Opening);
}

HouseReel* HouseAds::ShownReel() const {
    return reel ? reel->GetComponent<HouseReel>() : nullptr;
}

void HouseAds::ReelStarted() {
    PostNow(Kind::Started);
}

void HouseAds::ReelRewarded() {
    PostNow(Kind::Rewarded);
}

void HouseAds::ReelClosed() {
    // Cleared at once, while the closed event waits for the next frame, so its handlers can
    // already show a video loaded in the meantime.
    showing = false;
    reel = nullptr;
    PostNow(Kind::Closed);
}
