// The round controller's start and frame update: binding the scene, the blinking video text while no
// round runs, and the running day with its sun, sounds, tick, win test, speed steps, retreat and
// day-end waves.
#include "round/Gameplay.h"

#include "core/Decimal.h"
#include "menu/Menu.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Orange and yellow, the two colours the video offer blinks between.
constexpr Color AdsOrange{1.0f, 0.5f, 0.0f, 1.0f};
constexpr Color AdsYellow = Color::FromBytes(255, 235, 4, 255);

// A null `from` is allowed and counts as not found, so a missing parent costs one log entry per
// child instead of a crash. The result is null when either the node or its component is missing,
// and callers must check it.
template <class T> T* Bind(SceneObject* from, std::string_view path) {
    SceneObject* node = from != nullptr ? from->Find(path) : nullptr;
    T* component = node != nullptr ? node->GetComponent<T>() : nullptr;
    if (component == nullptr) {
        Log::Error("the game scene has no \"" + std::string(path) + "\" for the round controller");
    }
    return component;
}

SceneObject* BindObject(SceneObject* from, std::string_view path) {
    SceneObject* node = from != nullptr ? from->Find(path) : nullptr;
    if (node == nullptr) {
        Log::Error("the game scene has no \"" + std::string(path) + "\" for the round controller");
    }
    return node;
}

// JSON numbers are stored as doubles, and plainly widening 0.9f would dump it as
// 0.8999999761581421.
double Tidy(float value) {
    return core::ShortestDecimal(value);
}

} // namespace

Gameplay::Gameplay() = default;
Gameplay::Gameplay(const Gameplay& other) = default;
Gameplay::~Gameplay() = default;

// Leaves `isStopped` as it is, true by default, so a fresh scene begins in the stopped branch of
// Update and no day runs yet.
void Gameplay::Start() {
    userData = SaveSystem::Load();
    Application::SetTargetFrameRate(60);
    round = userData.currentRound;

    Scene& scene = SceneManager::Active();
    if (SceneObject* menuObject = scene.Find("Menu")) {
        menuReference = menuObject->GetComponent<Menu>();
    }
    userInterface = scene.Find("UserInterface");
    if (!userInterface) {
        Log::Error("the game scene has no \"UserInterface\" for the round controller");
    }
    // This has to be bound before the lines below, whose paths are relative to it.
    resultBackground = BindObject(userInterface, "ResultBackground");
    resultText = Bind<Text>(resultBackground, "Text");
    adsButton = Bind<Button>(resultBackground, "AdsBackground/AdsButton");
    adsText = Bind<Text>(resultBackground, "AdsBackground/AdsText");
    rewardText = Bind<Text>(resultBackground, "RewardBackground/RewardText");
    adsRewardText = Bind<Text>(resultBackground, "AdsBackground/AdsRewardText");
    if (resultBackground) {
        resultBackground->SetActive(false);
    }
    menuBackground = BindObject(userInterface, "MenuBackground");
    roundText = Bind<Text>(menuBackground, "RoundText");
    sun = scene.Find("Sun");
    // A missing sun or sound source isn't logged; UpdateRunning checks both before use.
    sunAudio = sun ? sun->GetComponent<AudioSource>() : nullptr;
    gameAudio = Object()->GetComponent<AudioSource>();
    navigationBuilder = scene.FindComponent<NavMeshBuilder>();

    // Without the template `player` stays empty and FarmerComponent returns null, which the frame
    // update allows for.
    if (SceneObject* farmerTemplate = Resources::LoadTemplate(FarmerPath)) {
        farmerTemplate->SetPosition(Maths::Zero);
        player = Instantiate(farmerTemplate);
    } else {
        Log::Error(std::string("there is no farmer template \"") + FarmerPath + "\"");
    }

    if (roundText) {
        roundText->text = "Round " + std::to_string(round);
    }
    lands.clear();
}

// Both branches count on the shared `second`, but of the two only the running one moves `time` and
// `dayTime`.
void Gameplay::Update() {
    if (isStopped) {
        UpdateStopped();
        return;
    }
    UpdateRunning();
}

void Gameplay::UpdateStopped() {
    second += Time::DeltaTime();
    if (second < 1.0f) {
        return;
    }
    // Subtracting keeps the remainder, so 1.02 leaves 0.02 and the beat doesn't drift. It comes
    // before the text check because otherwise `second` would grow without end in a scene that has
    // no video text.
    second -= 1.0f;
    if (!adsText) {
        return;
    }
    // Any colour other than the orange turns orange, so the first blink works from whatever colour
    // the scene gave the text.
    adsText->color = adsText->color == AdsOrange ? AdsYellow : AdsOrange;
    if (Image* image = AdsImage()) {
        image->color = adsText->color;
    }
}

void Gameplay::UpdateRunning() {
    const float frameTime = Time::DeltaTime();
    // The sun and the day clock advance by the same frame time, which keeps them in step: 144
    // seconds at 2.5 degrees make one full turn.
    if (sun) {
        sun->Rotate(Vec3(SunDegreesPerSecond * frameTime, 0.0f, 0.0f));
    }
    time += frameTime;
    second += frameTime;
    dayTime += frameTime;

    if (sunAudio && !sunAudio->IsPlaying()) {
        // The clock rarely lands on 36 exactly, so one frame's length either side counts. With
        // frames of 0.02, both 35.99 and 36.01 match, and the IsPlaying test keeps the second from
        // starting the sound again.
        if (std::abs(dayTime - MorningTime) <= frameTime) {
            sunAudio->clip = Resources::Load<AudioClip>(MorningAudioPath);
            sunAudio->Play();
        }
    }
    // Both sounds share one source. If it is still busy throughout this window, the night sound
    // isn't started that day.
    if (sunAudio && !sunAudio->IsPlaying()) {
        if (std::abs(dayTime - NightTime) <= frameTime) {
            sunAudio->clip = Resources::Load<AudioClip>(NightAudioPath);
            sunAudio->Play();
        }
    }
    // Wrapped only after both sound tests, keeping the excess: 144.01 becomes 0.01.
    if (dayTime >= DaySeconds) {
        dayTime -= DaySeconds;
    }

    Player* farmer = FarmerComponent();
    // At most one tick runs per frame. After a long frame the surplus is worked off in the next
    // ones: 2.3 ticks now and leaves 1.3 for another tick.
    if (second >= 1.0f) {
        if (farmer != nullptr) {
            farmer->UpdatePerSecond();
        }
        second -= 1.0f;
    }
    // Tested after the tick, so gold that the tick brings in counts in the same frame.
    if (farmer != nullptr && farmer->currentGold >= fullGold) {
        Win();
    }

    // Counting from 0, the first step is due as soon as the day begins, then one every 12 seconds.
    // The frame that reaches 144 takes a thirteenth step before the day end below resets the
    // count. Like the tick, no more than one step runs per frame.
    if (time >= SpeedStepSeconds * static_cast<float>(updateSpeedTime)) {
        updateSpeedTime += 1;
        // Each step and each completed day adds a tenth, and the two multiply: the first step of
        // the first day gives 11 * 10 / 100 = 1.1, the twelfth step of the second day 22 * 11 /
        // 100 = 2.42. The volume starts at 0.55 and reaches 1 at the tenth step.
        const float speed = static_cast<float>(updateSpeedTime + 10) *
                            static_cast<float>(updateDifficultLevelTime + 10) / 100.0f;
        const float volume = static_cast<float>(updateSpeedTime) * 0.5f / 10.0f + 0.5f;
        SpeedUpWilds(speed, volume);
        if (farmer != nullptr && farmer->wildRageBar) {
            farmer->wildRageBar->fillAmount = static_cast<float>(updateSpeedTime) / 10.0f;
        }
        GenerateReward();
    }
    // This holds in every frame from 132 seconds to the day end, so SendWildsHome is called
    // repeatedly and not just once.
    if (time >= ReturnHomeSeconds) {
        SendWildsHome();
    }
    // Comes last because the speed step and the retreat above need the clock before it wraps.
    if (time >= DaySeconds) {
        updateSpeedTime = 0;
        time -= DaySeconds;
        // The sum is formed in double, where two ints can't overflow, and is then limited to the
        // int range.
        difficultLevel = Maths::SaturatingToInt(static_cast<double>(difficultLevel) + DifficultyStep(round));
        if (trees && trees->ChildCount() > 0) {
            GenerateWild(difficultLevel - currentDifficultLevel);
        }
        // Set even when the map had no trees and no wave was sent, so a skipped wave's weight
        // isn't added to the next one.
        currentDifficultLevel = difficultLevel;
        updateDifficultLevelTime += 1;
    }
}

Player* Gameplay::FarmerComponent() const {
    return player ? player->GetComponent<Player>() : nullptr;
}

Image* Gameplay::AdsImage() const {
    return adsText ? adsText->Object()->GetComponentInChildren<Image>(true) : nullptr;
}

// Floats go through Tidy, the rest as they are. Scene references, `lands` and the profile copy are
// left out.
nlohmann::json Gameplay::DumpState() const {
    nlohmann::json state = nlohmann::json::object();
    state["baseArea"] = baseArea;
    state["area"] = area;
    state["alphaLandName"] = alphaLandName;
    state["alphaLandProbability"] = Tidy(alphaLandProbability);
    state["betaLandName"] = betaLandName;
    state["betaLandProbability"] = Tidy(betaLandProbability);
    state["landName"] = landName;
    state["cliffValue"] = cliffValue;
    state["cliffProbability"] = Tidy(cliffProbability);
    state["baseCliffProbability"] = Tidy(baseCliffProbability);
    state["mountainProbability"] = Tidy(mountainProbability);
    state["treeValue"] = treeValue;
    state["treeProbability"] = Tidy(treeProbability);
    state["baseTreeProbability"] = Tidy(baseTreeProbability);
    state["waterValue"] = waterValue;
    state["waterProbability"] = Tidy(waterProbability);
    state["baseWaterProbability"] = Tidy(baseWaterProbability);
    state["second"] = Tidy(second);
    state["isStopped"] = isStopped;
    state["round"] = round;
    state["difficultLevel"] = difficultLevel;
    state["currentDifficultLevel"] = currentDifficultLevel;
    state["updateDifficultLevelTime"] = updateDifficultLevelTime;
    state["dayTime"] = Tidy(dayTime);
    state["time"] = Tidy(time);
    state["updateSpeedTime"] = updateSpeedTime;
    state["fullGold"] = fullGold;
    return state;
}

// Built from the same path constants as the loading code. A resource loaded by a new path has to
// be added here too, or the list falls short.
std::vector<ResourceUse> Gameplay::ResourceUses() const {
    std::vector<ResourceUse> uses = {
        ResourceUse::Template(FarmerPath),
        ResourceUse::Template(MapPath),
        ResourceUse::Of<AudioClip>(MorningAudioPath, "sound clip"),
        ResourceUse::Of<AudioClip>(NightAudioPath, "sound clip"),
        ResourceUse::Template(TreeMarkerPath),
        ResourceUse::Template(WildPath),
    };
    for (const char* kind : RewardKinds) {
        uses.push_back(ResourceUse::Template(std::string(RewardPrefix) + kind + "Reward"));
    }
    // Each kind needs a tile and a tree: "Desert" gives "StaticObjects/Lands/Desert" and
    // "StaticObjects/Trees/DesertTree".
    for (const std::string& kind : landName) {
        uses.push_back(ResourceUse::Template(LandPrefix + kind));
        uses.push_back(ResourceUse::Template(TreePrefix + kind + "Tree"));
    }
    return uses;
}
