#pragma once

// The game's components call one another down one chain:
//
//     round -> player -> constructions -> animals
//
// The round controller (here) starts, ticks and ends the farmer's round and sends the wild waves;
// the farmer places, builds and repairs constructions; constructions (barns, towers, gates) act on
// animals. Each may call anything further down. A call back up goes only through the reference a
// component keeps to the one above it: `gameplayReference` (the farmer's round controller) and
// `thisOwner` (a construction's farmer, a gate working's gate). The game folders form one library,
// so only this rule keeps them in order.

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Sequence.h"
#include "profile/UserData.h"

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

class SceneObject;
class NavMeshBuilder;
class Text;
class Image;
class Button;
class AudioSource;
class Menu;
class Player;
struct ResourceUse;

// The round controller of the game scene, on the scene object "Gameplay". It owns the scene's
// profile copy, the farmer and the map of the current round, and runs the round: the 144-second day
// with its sun and sounds, the farmer's once-a-second tick, the wild animals' speed steps, their
// retreat and the day-end waves, the win test and the result screens.
//
// Behaviour is split by what it does:
//   Gameplay.cpp       start, the frame update (paused blink, running day), state dump
//   GameplayRound.cpp  round start, win, loss, end of round, the menu
//   GameplayMap.cpp    the procedural map
//   GameplayWilds.cpp  waves of wild animals, the pickups, and every call into the wild animals
//   GameplayAds.cpp    the video button and the video's reward
class Gameplay final : public Component {
public:
    static constexpr float DaySeconds = 144.0f;        // one turn of the sun, one day of the round
    static constexpr float SpeedStepSeconds = 12.0f;   // wild animals grow faster this often
    static constexpr float ReturnHomeSeconds = 132.0f; // from here on wild animals turn home
    static constexpr float SunDegreesPerSecond = 2.5f; // 360 degrees per day
    static constexpr float MorningTime = 36.0f;        // on the day clock
    static constexpr float NightTime = 126.0f;
    static constexpr float ResultDelaySeconds = 3.0f;
    static constexpr int GoldTargetCap = 5000000;

    // Resources the round loads by path; ResourceUses() lists them, for the content tests.
    static constexpr const char* FarmerPath = "Player/Player";
    static constexpr const char* MapPath = "Map";
    static constexpr const char* MorningAudioPath = "Material/MorningAudio";
    static constexpr const char* NightAudioPath = "Material/NightAudio";
    static constexpr const char* LandPrefix = "StaticObjects/Lands/"; // + the land kind
    static constexpr const char* TreePrefix = "StaticObjects/Trees/"; // + the land kind + "Tree"
    static constexpr const char* TreeMarkerPath = "StaticObjects/EmptyObject";
    static constexpr const char* WildPath = "Animal/Animal";
    static constexpr const char* RewardPrefix = "Player/Reward/"; // + the kind + "Reward"
    // The pickup kinds, in the order of their draw.
    static constexpr std::array<const char*, 3> RewardKinds = {"Gold", "Health", "Energy"};

    // --- data model, in declaration order ------------------------------------------------------
    static constexpr int LargestMapRound = 100; // later rounds play on this round's map (5,000 cells)
    int baseArea = 50;                          // map cells per round number
    int area = 0;                               // cells of the current map
    std::string alphaLandName;                  // the round's main land kind
    float alphaLandProbability = 0.75f;
    std::string betaLandName; // the round's second land kind
    float betaLandProbability = 0.9f;
    std::array<std::string, 6> landName = {"Desert", "Grass", "Rock", "Sand", "Savannah", "Snow"};
    int cliffValue = 0; // cliff budget of the current map, in cells
    float cliffProbability = 0.0f;
    float baseCliffProbability = 0.2f;
    float mountainProbability = 0.33333334f; // one more floor for a raised cell
    int treeValue = 0;                       // tree budget of the current map
    float treeProbability = 0.0f;
    float baseTreeProbability = 0.25f;
    int waterValue = 0; // water budget of the current map, in cells
    float waterProbability = 0.0f;
    float baseWaterProbability = 0.25f;
    float second = 0.0f;            // towards the next whole second (the running tick and the paused blink)
    bool isStopped = true;          // no round runs: menu, result screen or round start
    Ref<SceneObject> userInterface; // "UserInterface": the menu panel and the result screen
    Ref<SceneObject> resultBackground;     // "UserInterface/ResultBackground"
    Ref<Text> resultText;                  // "Text" under the result screen
    Ref<Button> adsButton;                 // "AdsBackground/AdsButton" under the result screen
    Ref<Text> adsText;                     // "AdsBackground/AdsText"; an image lies under it
    Ref<Text> rewardText;                  // "RewardBackground/RewardText"
    Ref<Text> adsRewardText;               // "AdsBackground/AdsRewardText"
    Ref<Text> diamondRewardText;           // "DiamondRewardText": a new best round's diamonds
    Ref<SceneObject> menuBackground;       // "UserInterface/MenuBackground": the menu panel
    Ref<Text> roundText;                   // "RoundText" under the menu panel
    Ref<NavMeshBuilder> navigationBuilder; // the scene's navigation-mesh builder
    Ref<SceneObject> map;                  // the clone of "Map" for the current round
    Ref<SceneObject> sun;                  // "Sun", the light that turns
    Ref<AudioSource> sunAudio;             // on "Sun": morning and night sounds
    Ref<AudioSource> gameAudio;            // on "Gameplay": the music of a running round
    Ref<SceneObject> player;               // the farmer, cloned from "Player/Player" once per scene
    Ref<SceneObject> wilds;                // "DynamicObjects/Wilds" of the map
    Ref<SceneObject> tames;                // "DynamicObjects/Tames" of the map
    Ref<SceneObject> constructions;        // "StaticObjects/Constructions" of the map
    Ref<SceneObject> trees;                // "StaticObjects/Trees" of the map: trees and spawn markers
    std::vector<Ref<SceneObject>> lands;   // ground tiles that carry nothing, in placement order
    int round = 1;                         // the round being played or about to be played
    int difficultLevel = 0;                // accumulated difficulty of the round
    int currentDifficultLevel = 0;         // difficulty already turned into waves
    int updateDifficultLevelTime = 0;      // days completed in this round
    float dayTime = 54.0f;                 // the sun's day clock, 0..144, kept across rounds
    float time = 0.0f;                     // the round clock, 0..144
    int updateSpeedTime = 0;               // speed steps taken today
    int fullGold = 0;                      // the round's gold target
    UserData userData;                     // this scene's profile copy
    Ref<Menu> menuReference;               // on "Menu"

    Gameplay();
    Gameplay(const Gameplay& other);
    ~Gameplay() override;

    // --- the round (GameplayRound.cpp) ---------------------------------------------------------
    // Halves and saves the profile's round, then runs the round start (a button's operation).
    void StartRound();
    // Hides the result screen and shows the menu panel (a button's operation).
    void ShowMenu();
    // Hides the farmer's pause panel, removes his body and destroys the map at once.
    void EndRound();
    // The win and loss sequences; each stops the day at once, so it starts only once.
    void Win();
    void Lose();
    static std::string StringToPriceText(std::string_view s);

    // The gold target of a round: 200 for round 1, then doubling every two rounds, capped.
    static int GoldTarget(int round);
    // What a round adds to the difficulty at every day end: round / 8, at least 1.
    static int DifficultyStep(int round);

    // The steps of the round start, one by one, so the map tool and benchmarks build a map exactly
    // as a round does. In order: CloneMap, SetUpRound, DrawLandNames, SetMapBudgets, BuildMap.
    SceneObject* CloneMap(); // clones "Map", binds its containers and clears `lands`
    void SetUpRound();       // difficulty, gold target and the clocks of the new round
    void DrawLandNames();    // the round's two land kinds
    void SetMapBudgets();    // area, probabilities and budgets for water, cliffs and trees
    struct MapSize {
        int width = 0;
        int length = 0;
    };
    MapSize BuildMap(); // the map's sides, the whole map, then the 45-degree turn of "StaticObjects"
    // The navigation mesh over the map just built, in the frame of its grid (turned MapTurnDegrees).
    void BuildNavigation();
    static constexpr float MapTurnDegrees = 45.0f;

    // --- rewarded video (GameplayAds.cpp) ------------------------------------------------------
    // The result screen's video button: asks the rewarded-video controller to show its video.
    void AdsButton();
    // The video was watched: hides the offer, adds the round's reward to the profile once more and
    // saves it, and reports the reward on the result screen and the menu's gold.
    void GetAdsGold();

    // --- the procedural map (GameplayMap.cpp) --------------------------------------------------
    // A width for a map of `area` cells: a divisor of the area between the square roots of a third
    // of it and of all of it; without one, the largest divisor not above the square root.
    int GenerateWidth(int area);
    void GenerateMap(int width, int length, Vec3 location, int floor);
    void GenerateMapContent(int width, int length, Vec3 location, int floor);
    void GenerateLand(int width, int length, Vec3 location, int floor, bool isBase);
    void GenerateTree(const std::string& type, Vec3 location);
    std::string ChooseLand();
    static std::vector<int> FindDivisor(int number);
    static void FindDivisor(int number, std::vector<int>& divisors); // the same list, into `divisors`
    static bool IsOverlapZeroLocation(Vec3 location, int width, int length);
    static float Percentage();

    // --- wild waves and pickups (GameplayWilds.cpp) --------------------------------------------
    // Starts a wave of wild animals weighing `value`.
    void GenerateWild(int value);
    // Drops one pickup on a ground tile that carries nothing, constructions included; none when every
    // tile is built on.
    void GenerateReward();

    // Every number, flag and text of the data model under its own name.
    nlohmann::json DumpState() const;

    // Every resource path the round loads, with its kind (the land kinds as configured).
    std::vector<ResourceUse> ResourceUses() const;

private:
    void Start() override;
    void Update() override;
    void UpdateStopped(); // the result screen's blinking video text
    void UpdateRunning(); // one frame of the day

    Sequence RoundStart();
    Sequence WinSequence();
    Sequence LoseSequence();
    Sequence WildWave(int value);

    Player* FarmerComponent() const;
    Image* AdsImage() const; // the image under the video offer's text
    void ShowMenuLabels(bool withBestRound);
    void PlayMenuMusic();

    // Calls into the wild animals on the map (GameplayWilds.cpp).
    void SpeedUpWilds(float speed, float volume);
    void SendWildsHome();
    void WildsWin();
    void WildsLose();
    // Whether a construction has been built on the ground tile `tile` (no pickup falls there).
    bool HasConstructionOn(const SceneObject& tile) const;

    // Each land kind's tile made ready once, box and shading included, and cloned for every cell
    // (GameplayMap.cpp); copies of this component share them. None when the kind has no template.
    struct LandTemplates;
    std::shared_ptr<LandTemplates> landTemplates;
    LandTemplates& Templates();
    const SceneObject* ReadyLand(const std::string& kind, bool flat);
    const SceneObject* ReadyTree(const std::string& kind);
    const SceneObject* ReadyMarker();
    SceneObject* LandContainer(); // "StaticObjects/Lands" of the current map, looked up once per map
};
