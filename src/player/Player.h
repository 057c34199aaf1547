#pragma once

#include "core/Maths.h"
#include "platform/animation/MeshRebinder.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Sequence.h"
#include "profile/UserData.h"

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

class SceneObject;
class Camera;
class Canvas;
class Joystick;
class Image;
class Text;
class Button;
class PathAgent;
class BoxCollider;
class Animator;
class AudioSource;
class Barn;
class Wall;
class Gameplay;
struct ResourceUse;

// A list the farmer fills during a round (built barns, built walls). A clone of the farmer starts
// with an empty one: the entries belong to the round being played, not to a template, and copying
// them would need every kind of construction at hand wherever a farmer is cloned.
template <class T> class RoundList : public std::vector<Ref<T>> {
public:
    RoundList() = default;
    RoundList(const RoundList&) : std::vector<Ref<T>>() {}
    RoundList& operator=(const RoundList&) {
        this->clear();
        return *this;
    }
};

// The farmer: one component on the farmer object that the round controller clones from
// "Player/Player" once per scene. The object lives as long as the scene; the body
// (`playerCharacter`) is made at every round start and removed at every round end.
//
// Behaviour is split by what it does:
//   Player.cpp          start: profile, bindings of the display, base numbers; state dump
//   PlayerVitals.cpp    health, energy, in-round gold, damage, death, victory, removal
//   PlayerDisplay.cpp   the body and its equipment (Spawn, AddItem), the display's buttons
//   PlayerTutorial.cpp  the three tutorial pages and the end of the first run
//   PlayerMovement.cpp  frame update, walking, running, camera, taps (walking and building work)
//   PlayerBuilding.cpp  work on constructions, cancel, auto-repair (walking and building work)
class Player final : public Component {
public:
    // Base numbers set when the farmer starts.
    static constexpr int BaseLevel = 2;
    static constexpr float BaseMovementSpeed = 3.0f;
    static constexpr float BaseFullHealth = 100.0f;
    static constexpr float BaseHealthRegeneration = 1.0f;
    static constexpr float BaseFullEnergy = 100.0f;
    static constexpr float BaseEnergyRegeneration = 1.0f;
    static constexpr int MaximumBarns = 5;

    // Resources the farmer loads by path; ResourceUses() lists them, for the content tests.
    static constexpr const char* BodyPrefix = "Player/Farmers/"; // + the character + the skin variant
    static constexpr const char* ItemPrefix = "Player/Items/";   // + the part + "/" + the item
    static constexpr const char* AnimationPath = "Player/Farmers/Animation";
    static constexpr const char* StartAudioPath = "Player/Farmers/StartAudio";
    static constexpr const char* BuildingAudioPath = "Player/Farmers/BuildingAudio";
    static constexpr const char* DyingAudioPath = "Player/Farmers/DyingAudio";
    static constexpr const char* WinningAudioPath = "Player/Farmers/WinningAudio";
    static constexpr const char* DustPath = "Material/Dust";
    static constexpr const char* IconSheetPath = "Material/UISource";
    static constexpr int SkinVariants = 9; // "Farmer0" to "Farmer8"
    static constexpr std::array<const char*, 5> WornParts = {"Head", "Torso", "Hip", "LeftHand", "RightHand"};

    // Every resource path the farmer loads, with its kind: his bodies and what a new profile wears.
    static std::vector<ResourceUse> ResourceUses();

    // --- data model, in declaration order ------------------------------------------------------
    UserData userData;                     // the farmer's own profile copy
    Ref<Camera> playerCamera;              // "CameraMovement/Camera"
    Ref<SceneObject> playerCameraMovement; // "CameraMovement": the rig that follows the body
    Ref<Canvas> playerInterface;           // "Interface": the heads-up display, enabled at Spawn
    Ref<Joystick> joystick;                // the joystick under "Interface"
    Ref<Image> healthBar;                  // "InfoBackground/HealthBarBackground/HealthBar"
    Ref<Image> energyBar;                  // "InfoBackground/EnergyBarBackground/EnergyBar"
    Ref<Image> goldBar;                    // "GoldBarBackground/GoldBar"
    Ref<Text> goldText;                    // "Text" under the gold bar
    Ref<Button> runButton;                 // "RunButton"
    Ref<Button> cancelButton;              // "CancelButton", shown while working on a construction
    Ref<Button> repairButton;              // "RepairButton": the auto-repair switch
    bool isAutoRepair = false;
    Ref<Button> audioButton;                 // "AudioButton" under the pause menu
    Ref<SceneObject> barnBackground;         // "BarnBackground": the barn build panel
    Ref<SceneObject> defenseBackground;      // "DefenseBackground": the defence build panel
    Ref<SceneObject> pauseBackground;        // "PauseBackground": pause layer and message board
    Ref<SceneObject> menuBackground;         // "MenuBackground" under the pause panel: the pause menu
    Ref<SceneObject> homeBackground;         // "HomeBackground" under the pause panel: surrender
    Ref<Text> eventText;                     // "EventText" under the pause panel
    Ref<Text> barnText;                      // "BarnImage/Text": built barns out of 5
    Ref<Text> wildText;                      // "WildImage/Text": wild animals on the map
    Ref<Image> wildRageBar;                  // "WildRageBackground/WildRageBar"
    Ref<Text> goldTargetText;                // "GoldBarBackground/TargetText": "/ " and the round's target
    Ref<Text> dayText;                       // "DayBackground/DayText": "Day " and the day of the round
    Ref<Image> dayBar;                       // "DayBackground/DayBar": how far the day has run
    Ref<SceneObject> tutorial;               // "TutorialBackground" under the pause panel
    Ref<Canvas> playerWorldInterface;        // "CameraMovement/WorldInterface": in-world build menus
    Ref<SceneObject> worldBarnBackground;    // "BarnBackground" of the world interface
    Ref<SceneObject> worldDefenseBackground; // "DefenseBackground" of the world interface
    Ref<PathAgent> pathAgent;                // moves the body (made at Spawn)
    Ref<BoxCollider> playerCollider;         // trigger box of the body (made at Spawn)
    Ref<Animator> animationController;       // animation flags of the body (made at Spawn)
    Ref<AudioSource> playerAudio;            // the farmer's sounds (made at Spawn)
    Ref<SceneObject> target;                 // the construction being worked on
    Ref<SceneObject> pet;                    // the pet clone
    Ref<SceneObject> selectedObject;         // the construction last tapped
    float buildingTime = 0.0f;               // seconds of building work left
    float dustTime = 0.0f;                   // seconds to the next dust puff
    int level = 0;                           // strength against wild animals' levels (2 once started)
    float playerMovementSpeed = 0.0f;        // walking speed, units per second (3 once started)
    float fullHealth = 0.0f;
    float currentHealth = 0.0f;
    float healthRegeneration = 0.0f; // health per second
    float fullEnergy = 0.0f;
    float currentEnergy = 0.0f;
    float energyRegeneration = 0.0f;  // energy per second
    int currentGold = 0;              // in-round gold, never saved
    int tutorialID = 0;               // the next tutorial page
    bool isStopped = true;            // no body yet, or the round has ended: input is ignored
    Ref<SceneObject> playerCharacter; // the body
    Ref<SceneObject> head;            // equipment item handles, one per part
    Ref<SceneObject> torso;
    Ref<SceneObject> hip;
    Ref<SceneObject> leftHand;
    Ref<SceneObject> rightHand;
    RoundList<Barn> barns; // built barns, at most 5
    RoundList<Wall> walls; // built walls
    Ref<Gameplay> gameplayReference;
    MeshRebinder meshRebinder; // fits equipment onto the body's skeleton by bone name

    // --- vitals and gold (PlayerVitals.cpp) ----------------------------------------------------
    // Once a second of a running round: regeneration and an income of `round` gold.
    void UpdatePerSecond();
    void GoldUpdate(int newGold);
    void HealthUpdate(int value);
    void EnergyUpdate(int value);
    void ApplyDamage(float damage);
    // Starts the death sequence (also the surrender button's way out).
    void Die();
    void Win();
    // Removes the body; safe to call again when there is none.
    void Remove();
    static std::string StringToPriceText(std::string_view s);

    // --- body, equipment and display buttons (PlayerDisplay.cpp) -------------------------------
    // Starts the body's round-start sequence; called once the navigation mesh is built.
    void Spawn();
    // Replaces the item worn on `part` by the item called `name`; none when there is no such item.
    SceneObject* AddItem(SceneObject* item, const std::string& part, const std::string& name);
    void BarnButton();
    void DefenseButton();
    void MenuButton();  // pause and resume
    void AudioButton(); // mute and unmute
    void HomeButton();  // the surrender panel
    void GiveUpButton();

    // --- movement and camera (PlayerMovement.cpp) -----------------------------------------------
    // Walking, running, dust and the camera; called by the frame update.
    void Move();
    // Selects a tapped construction and sends the farmer to work on it when it needs work.
    void SelectConstruction(SceneObject* tapped);

    // --- building work (PlayerBuilding.cpp) ----------------------------------------------------
    // Sends the farmer to build the site `other` or to repair the built construction `other`.
    void StartBuild(SceneObject* other);
    void FinishBuild();
    // Abandons the target: a site is refunded and removed, a repair keeps the health reached.
    void CancelBuild();
    // The display's switch for auto-repair.
    void RepairButton();
    // Whether the target is a site still to be built (auto-repair leaves such work alone).
    bool IsBuildingSite() const;
    // One frame of work while `target` is set: walk to it, face it, build or repair.
    void WorkStep();
    // Whether the turn a -> b -> c, seen from above, goes one way: the sign test that picks the
    // farmer's turning direction towards his work.
    static bool ClockWise(const Vec3& a, const Vec3& b, const Vec3& c);

    // --- tutorial (PlayerTutorial.cpp) ---------------------------------------------------------
    void TutorialButton();
    void TutorialButton(bool isActive);
    void TutorialNextButton();

    // Shared with movement and building work: turns every animation flag off, then `animation` on
    // (none for the empty string); does nothing while stopped.
    void AnimationUpdate(std::string_view animation);
    // Hides the in-world build menus and their screen panels.
    void HidePlayerWorldInterface();

    // Every number, flag and text of the data model under its own name.
    nlohmann::json DumpState() const;

private:
    void Start() override;
    void Update() override; // the frame update (PlayerMovement.cpp)
    void TapAt(const Vec2& screenPoint);
    void ReadKeys(); // Esc and Back, the loss of focus (PlayerDisplay.cpp)
    bool IsRunButtonHeld() const;
    Sequence StartUp(); // the start sequence: bindings, base numbers, then the barns list
    Sequence DieSequence();
    Sequence SpawnSequence();
    void BindDisplay();
    void ShowDay(); // the day of the round and how far it has run
    void ShowHealth();
    void ShowEnergy();
    int RoundNumber() const; // the round controller's round (1 without one)
    std::string EquippedItem(std::string_view part) const;
};
