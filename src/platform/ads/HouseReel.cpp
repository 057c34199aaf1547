/*
 * Runs one reel showing as a countdown and reports its progress to the ad provider. Play supplies
 * the slides and rewinds the clock, Start finds the nodes and hides the close button, and Update
 * advances the clock until the reward is earned. The bar, the slide and the countdown text are all
 * derived from elapsed, so they cannot drift apart. isRewarded and isClosed keep Update and the
 * two ways of ending from reporting the same event twice.
 */
#include "platform/ads/HouseReel.h"

#include "platform/ads/HouseAds.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace {

HouseAds* Provider() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? engine->GetModule<HouseAds>() : nullptr;
}

} // namespace

void HouseReel::Play(std::vector<std::string> chosen) {
    slides = std::move(chosen);
    elapsed = 0.0f;
    isRewarded = false;
}

void HouseReel::Start() {
    auto bind = [this](const char* path) {
        SceneObject* node = Object()->Find(path);
        if (node == nullptr) {
            Log::Error(std::string("the house reel has no \"") + path + "\"");
        }
        return node;
    };
    SceneObject* slide = bind("Card/Slide");
    SceneObject* countdown = bind("Card/Countdown");
    slideText = slide != nullptr ? slide->GetComponent<Text>() : nullptr;
    countdownText = countdown != nullptr ? countdown->GetComponent<Text>() : nullptr;
    closeButton = bind("CloseButton");
    // The bar is optional, so it is looked up without bind, which would log an error for its
    // absence.
    if (SceneObject* fill = Object()->Find("Card/Progress/Fill")) {
        progressFill = fill->GetComponent<Image>();
    }
    if (closeButton) {
        closeButton->SetActive(false);
    }
    Refresh();
    if (HouseAds* provider = Provider()) {
        provider->ReelStarted();
    }
}

void HouseReel::Update() {
    if (isRewarded || isClosed) {
        return;
    }
    elapsed += Time::UnscaledDeltaTime();
    if (elapsed >= RewardSeconds) {
        // Clamping makes the bar end at exactly 1 and the time left at exactly 0, however long the
        // last frame was.
        elapsed = RewardSeconds;
        isRewarded = true;
        if (closeButton) {
            closeButton->SetActive(true);
        }
        if (HouseAds* provider = Provider()) {
            provider->ReelRewarded();
        }
    }
    Refresh();
}

void HouseReel::Finish() {
    elapsed = std::max(elapsed, RewardSeconds);
}

void HouseReel::CloseButton() {
    if (isClosed) {
        return;
    }
    // Set before Destroy, so that OnDestroy finds the reel closed and does not report it again.
    isClosed = true;
    if (HouseAds* provider = Provider()) {
        provider->ReelClosed();
    }
    Destroy(Object());
}

void HouseReel::OnDestroy() {
    // Taken away without its button (a teardown): the provider still hears that it closed.
    if (!isClosed) {
        isClosed = true;
        if (HouseAds* provider = Provider()) {
            provider->ReelClosed();
        }
    }
}

float HouseReel::SecondsLeft() const {
    return std::max(0.0f, RewardSeconds - elapsed);
}

bool HouseReel::IsCloseShown() const {
    return closeButton && closeButton->ActiveInHierarchy();
}

const std::string& HouseReel::CurrentSlide() const {
    static const std::string none;
    if (slides.empty()) {
        return none;
    }
    // The slides share the countdown evenly; the last one stays once the reward is earned.
    const float share = RewardSeconds / static_cast<float>(slides.size());
    // With three slides each share is 2 seconds: 3.5 seconds gives index 1, while 6 seconds gives
    // 3, which is held to 2.
    const auto index = std::min(slides.size() - 1, static_cast<std::size_t>(elapsed / share));
    return slides[index];
}

void HouseReel::Refresh() {
    if (progressFill) {
        progressFill->fillAmount = elapsed / RewardSeconds;
    }
    if (slideText) {
        slideText->text = CurrentSlide();
    }
    if (countdownText) {
        // Rounding up shows 5 for 4.5 seconds left; the small subtraction stops a float error just
        // above 4 from showing as 5.
        countdownText->text =
            isRewarded ? std::string("Reward earned!")
                       : "Reward in " + std::to_string(static_cast<int>(std::ceil(SecondsLeft() - 1e-3f)));
    }
}
