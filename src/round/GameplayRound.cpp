// A round from the start button to the result screen: the round start, the win, the loss, the end
// of the round and the way back to the menu.
#include "core/PriceText.h"
#include "core/Random.h"
#include "menu/Menu.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr Color VictoryColor = Color::FromBytes(251, 193, 44, 255);
constexpr Color FinishColor = Color::FromBytes(239, 82, 81, 255);

void SetText(Text* label, std::string value) {
    if (label != nullptr) {
        label->text = std::move(value);
    }
}

void SetShown(SceneObject* object, bool shown) {
    if (object != nullptr) {
        object->SetActive(shown);
    }
}

int SaturatingAdd(int a, long long b) {
    return Maths::SaturatingToInt(static_cast<double>(a) + static_cast<double>(b));
}

} // namespace

std::string Gameplay::StringToPriceText(std::string_view s) {
    return core::StringToPriceText(s);
}

int Gameplay::DifficultyStep(int forRound) {
    return std::max(forRound / 8, 1);
}

int Gameplay::GoldTarget(int forRound) {
    if (forRound <= 1) {
        return 200;
    }
    // 2^h, half as much again in even rounds, in hundreds; the power is capped long before a double
    // could overflow, and the product is capped before it becomes an int.
    const long long h = (static_cast<long long>(forRound) + 1) / 2;
    const long long odd = (static_cast<long long>(forRound) + 1) % 2;
    const double power = std::ldexp(1.0, static_cast<int>(std::min<long long>(h, 64)));
    const double target = std::floor(power + power * static_cast<double>(odd) * 0.5) * 100.0;
    return Maths::SaturatingToInt(std::min(target, static_cast<double>(GoldTargetCap)));
}

// --- round start ------------------------------------------------------------------------------------

void Gameplay::StartRound() {
    // A round left unfinished costs half the rounds: only a win saves a higher round again.
    userData.currentRound = std::max(1, userData.currentRound / 2);
    static_cast<void>(SaveSystem::Save(userData)); // a failed save is logged; the game goes on
    StartSequence(RoundStart());
}

SceneObject* Gameplay::CloneMap() {
    SceneObject* mapTemplate = Resources::LoadTemplate(MapPath);
    lands.clear();
    if (mapTemplate == nullptr) {
        Log::Error("there is no map template \"Map\"");
        return nullptr;
    }
    SceneObject* clone = Instantiate(mapTemplate);
    map = clone;
    tames = clone->Find("DynamicObjects/Tames");
    wilds = clone->Find("DynamicObjects/Wilds");
    constructions = clone->Find("StaticObjects/Constructions");
    trees = clone->Find("StaticObjects/Trees");
    return clone;
}

void Gameplay::SetUpRound() {
    difficultLevel = Maths::SaturatingToInt(static_cast<double>(round) * DifficultyStep(round));
    currentDifficultLevel = difficultLevel;
    updateDifficultLevelTime = 0;
    fullGold = GoldTarget(round);
    time = 0.0f;
    updateSpeedTime = 0;
}

void Gameplay::DrawLandNames() {
    alphaLandName = landName[static_cast<std::size_t>(Random::Range(0, static_cast<int>(landName.size())))];
    betaLandName = landName[static_cast<std::size_t>(Random::Range(0, static_cast<int>(landName.size())))];
}

void Gameplay::SetMapBudgets() {
    // Past the largest map the game builds and navigates smoothly, rounds keep that map (and its
    // chances of water, cliffs and trees); only the difficulty and the gold target go on growing.
    const int mapRound = std::clamp(round, 1, LargestMapRound);
    area = Maths::SaturatingToInt(static_cast<double>(mapRound) * baseArea);
    const float fall = std::pow(1.005f, static_cast<float>(mapRound));
    cliffProbability = baseCliffProbability / fall;
    treeProbability = baseTreeProbability / fall;
    waterProbability = baseWaterProbability / fall;
    // The integer parts of a tenth, a quarter and 15 % of the area, in whole numbers so that no
    // rounding of a fraction can lose a cell.
    cliffValue = area / 10;
    treeValue = area / 4;
    waterValue = static_cast<int>(static_cast<long long>(area) * 15 / 100);
}

Gameplay::MapSize Gameplay::BuildMap() {
    MapSize size;
    size.width = GenerateWidth(area);
    if (Percentage() > 0.5f) {
        size.width = area / size.width;
    }
    size.length = area / size.width;
    GenerateMap(size.width, size.length, Maths::Zero, 0);
    // Lands, trees and constructions stand diagonally; the animals' containers are not turned.
    if (SceneObject* staticObjects = map ? map->Find("StaticObjects") : nullptr) {
        staticObjects->Rotate(Vec3(0.0f, MapTurnDegrees, 0.0f));
    }
    return size;
}

Sequence Gameplay::RoundStart() {
    if (menuReference && menuReference->menuAudio) {
        menuReference->menuAudio->Stop();
    }
    SetShown(menuBackground, false);
    SetShown(resultBackground, true); // still unseen: the whole interface hides next
    SetShown(userInterface, false);

    CloneMap();
    SetUpRound();
    DrawLandNames();
    SetMapBudgets();
    BuildMap();

    for (int i = 0; i < 6; ++i) {
        co_await WaitForEndOfFrame();
    }
    BuildNavigation();
    if (Player* farmer = FarmerComponent()) {
        farmer->Spawn();
    }
    co_await WaitForEndOfFrame();
    if (trees && trees->ChildCount() > 0) {
        GenerateWild(difficultLevel); // the first wave, at once
    }
    co_await WaitForSeconds(3.0f);
    if (round == 1 && userData.isFirstTime) {
        // The very first round pauses on the first tutorial page.
        if (Player* farmer = FarmerComponent()) {
            farmer->MenuButton();
            farmer->TutorialButton();
        }
    }
    if (gameAudio) {
        gameAudio->Play();
    }
    isStopped = false;
}

// --- win and loss -----------------------------------------------------------------------------------

void Gameplay::Win() {
    StartSequence(WinSequence());
}

void Gameplay::Lose() {
    StartSequence(LoseSequence());
}

Sequence Gameplay::WinSequence() {
    SetText(adsText, "Get 100%\nMore Gold");
    if (Image* image = AdsImage()) {
        image->SetEnabled(true);
    }
    userData.currentRound = SaturatingAdd(round, 1);
    // A round that beats the best pays its number in diamonds, saved with the win: the shop prices
    // pets and fine items in them.
    const int diamonds = round > userData.highestRound ? round : 0;
    userData.diamond = SaturatingAdd(userData.diamond, diamonds);
    userData.highestRound = std::max(userData.highestRound, round);
    static_cast<void>(SaveSystem::Save(userData)); // a failed save is logged; the game goes on

    if (gameAudio) {
        gameAudio->Stop();
    }
    isStopped = true;
    if (Player* farmer = FarmerComponent()) {
        farmer->Win();
    }
    WildsLose();

    co_await WaitForSeconds(ResultDelaySeconds);

    EndRound();
    const int reward = fullGold / 10;
    userData.gold = SaturatingAdd(userData.gold, reward);
    static_cast<void>(SaveSystem::Save(userData)); // a failed save is logged; the game goes on

    if (resultText) {
        resultText->text = "VICTORY";
        resultText->color = VictoryColor;
    }
    SetText(adsRewardText, "");
    SetShown(adsButton ? adsButton->Object() : nullptr, true);
    SetShown(adsText ? adsText->Object() : nullptr, true);
    round = SaturatingAdd(round, 1);
    SetText(roundText, "Round " + std::to_string(round));
    SetText(rewardText, "Round Reward:\n" + StringToPriceText(std::to_string(reward)) + " Gold");
    SetText(diamondRewardText,
            diamonds > 0 ? "New best round!\n+" + StringToPriceText(std::to_string(diamonds)) + " Diamonds"
                         : "");
    SetShown(userInterface, true);
    ShowMenuLabels(true);
    PlayMenuMusic();
}

Sequence Gameplay::LoseSequence() {
    if (gameAudio) {
        gameAudio->Stop();
    }
    isStopped = true;
    WildsWin();

    co_await WaitForSeconds(ResultDelaySeconds);

    EndRound();
    if (resultText) {
        resultText->text = "FINISH";
        resultText->color = FinishColor;
    }
    SetText(adsRewardText, "No Reward Video");
    SetText(diamondRewardText, "");
    SetShown(adsButton ? adsButton->Object() : nullptr, false);
    SetShown(adsText ? adsText->Object() : nullptr, false);
    // The rounds lost are those the halving at the round start took away.
    const long long lost = static_cast<long long>(round) - userData.currentRound;
    SetText(rewardText, "You lost " + std::to_string(lost) + " round" + (lost >= 2 ? "s" : ""));
    round = userData.currentRound;
    SetText(roundText, "Round " + std::to_string(round));
    SetShown(userInterface, true);
    if (gameAudio) {
        gameAudio->Stop();
    }
    isStopped = true;
    // Nothing is saved: the halved round was saved when the round started.
    ShowMenuLabels(false);
    PlayMenuMusic();
}

void Gameplay::EndRound() {
    if (Player* farmer = FarmerComponent()) {
        SetShown(farmer->pauseBackground, false);
        farmer->Remove();
    }
    if (map) {
        DestroyImmediate(map.Get());
    }
    lands.clear();
}

void Gameplay::ShowMenu() {
    SetShown(resultBackground, false);
    SetShown(menuBackground, true);
}

void Gameplay::ShowMenuLabels(bool withBestRound) {
    if (!menuReference) {
        return;
    }
    SetText(menuReference->goldText, StringToPriceText(std::to_string(userData.gold)));
    if (withBestRound) {
        SetText(menuReference->highestRoundText, std::to_string(userData.highestRound));
    }
    SetText(menuReference->currentRoundText,
            std::to_string(static_cast<long long>(userData.currentRound) - 1));
}

void Gameplay::PlayMenuMusic() {
    if (menuReference && menuReference->menuAudio) {
        menuReference->menuAudio->Play();
    }
}
