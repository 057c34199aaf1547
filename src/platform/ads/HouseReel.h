#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <string>
#include <vector>

class SceneObject;
class Image;
class Text;

// The house reel on screen: its slides one after another, a countdown to the reward, and the close
// button, which shows once the reward is earned. It plays on the unscaled clock, so a paused game
// does not stop it. The template (content) gives its look and the tips it picks from; the nodes it
// drives are "Card/Slide", "Card/Countdown", "CloseButton" and, when there is one, the bar
// "Card/Progress/Fill", which fills as the countdown runs.
class HouseReel final : public Component {
public:
    static constexpr float RewardSeconds = 6.0f; // watched this long, the reel pays

    std::vector<std::string> tips; // every tip a reel may show (content)

    // The slides of this showing (set by the provider before the reel starts).
    void Play(std::vector<std::string> slides);
    // The close button's operation: ends the reel, paying nothing if the reward was not yet earned.
    void CloseButton();
    // QA: the countdown runs out now (the reward follows in this frame's update).
    void Finish();

    float SecondsLeft() const;
    bool IsRewarded() const { return isRewarded; }
    bool IsCloseShown() const;
    const std::string& CurrentSlide() const;

private:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Refresh();

    std::vector<std::string> slides;
    float elapsed = 0.0f;
    bool isRewarded = false;
    bool isClosed = false;
    Ref<Text> slideText;
    Ref<Text> countdownText;
    Ref<Image> progressFill;
    Ref<SceneObject> closeButton;
};
