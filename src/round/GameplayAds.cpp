// The round controller's part in the rewarded video: the result screen's video button and the
// second round reward that a watched video pays.
#include "ads/AdsManager.h"
#include "menu/Menu.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"

#include <string>

void Gameplay::AdsButton() {
    if (AdsManager::instance != nullptr) {
        AdsManager::instance->ShowRewardedAd();
    }
}

void Gameplay::GetAdsGold() {
    // The offer goes, so the reward is paid once per won round (the next win shows it again).
    if (adsButton) {
        adsButton->Object()->SetActive(false);
    }
    if (adsText) {
        adsText->text = "";
    }
    if (Image* image = AdsImage()) {
        image->SetEnabled(false);
    }

    const int reward = fullGold / 10;
    userData.gold = Maths::SaturatingToInt(static_cast<double>(userData.gold) + reward);
    static_cast<void>(SaveSystem::Save(userData)); // a failed save is logged; the game goes on

    if (menuReference && menuReference->goldText) {
        menuReference->goldText->text = StringToPriceText(std::to_string(userData.gold));
    }
    if (adsRewardText) {
        adsRewardText->text = "Video Reward:\n" + StringToPriceText(std::to_string(reward)) + " Gold";
    }
}
