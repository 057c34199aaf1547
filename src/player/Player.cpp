// The farmer's start: his profile copy, the bindings of his display and camera, his base numbers;
// the animation flags; the state dump.
#include "player/Player.h"

#include "platform/animation/Animator.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Text.h"
#include "player/PlayerInterface.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"

#include <nlohmann/json.hpp>

namespace {

// The node at `path` under `root`; a missing node is a content error of the farmer's template.
SceneObject* Node(const SceneObject* root, std::string_view path) {
    // A null root means the parent lookup already failed and was logged, so one missing parent
    // gives one error instead of one for each node below it.
    if (root == nullptr) {
        return nullptr;
    }
    SceneObject* node = root->Find(path);
    if (node == nullptr) {
        Log::Error("Player: the farmer's template has no node \"" + root->Name() + "/" + std::string(path) +
                   "\"");
    }
    return node;
}

// Null comes back for a missing node as well as for a node without the component; the two cases
// log different messages, so the log tells which part of the template is wrong.
template <class T> T* NodeComponent(const SceneObject* root, std::string_view path, const char* kind) {
    SceneObject* node = Node(root, path);
    if (node == nullptr) {
        return nullptr;
    }
    T* component = node->GetComponent<T>();
    if (component == nullptr) {
        Log::Error("Player: the node \"" + node->Path() + "\" has no " + kind);
    }
    return component;
}

} // namespace

void Player::Start() {
    // EquippedItem answers from this copy, so it finds nothing until the profile is loaded here.
    userData = SaveSystem::Load();
    StartSequence(StartUp());
}

// Runs as a sequence because its last step has to wait for the end of the frame. It sets the
// maxima and the rates but leaves currentHealth, currentEnergy and currentGold alone.
Sequence Player::StartUp() {
    BindDisplay();
    level = BaseLevel;
    playerMovementSpeed = BaseMovementSpeed;
    fullHealth = BaseFullHealth;
    healthRegeneration = BaseHealthRegeneration;
    fullEnergy = BaseFullEnergy;
    energyRegeneration = BaseEnergyRegeneration;
    // A farmer outside a scene, a scene without the object and an object without the component all
    // end in the one error below, and the start carries on without a round controller.
    if (SceneObject* gameplay = Object()->GetScene() ? Object()->GetScene()->Find("Gameplay") : nullptr) {
        gameplayReference = gameplay->GetComponent<Gameplay>();
    }
    if (!gameplayReference) {
        Log::Error("Player: the scene has no round controller on \"Gameplay\"");
    }
    co_await WaitForEndOfFrame();
    // Comes after the wait, so barns entered earlier in the starting frame are dropped as well;
    // walls is not touched.
    barns.clear();
}

// Fills the display handles from fixed template paths, then puts the display into its hidden
// starting state. A missing node leaves its handle empty and the binding goes on, so users of a
// handle have to test it.
void Player::BindDisplay() {
    SceneObject* self = Object();
    playerCameraMovement = Node(self, "CameraMovement");
    playerCamera = NodeComponent<Camera>(self, "CameraMovement/Camera", "camera");

    SceneObject* display = Node(self, "Interface");
    playerInterface = display != nullptr ? display->GetComponent<Canvas>() : nullptr;
    // Found by type anywhere below the display, not by path, so the joystick's node can be renamed
    // or moved within it.
    joystick = display != nullptr ? display->GetComponentInChildren<Joystick>(true) : nullptr;
    if (display != nullptr && !joystick) {
        Log::Error("Player: the display \"Interface\" has no joystick");
    }
    healthBar = NodeComponent<Image>(display, "InfoBackground/HealthBarBackground/HealthBar", "image");
    energyBar = NodeComponent<Image>(display, "InfoBackground/EnergyBarBackground/EnergyBar", "image");
    goldBar = NodeComponent<Image>(display, "GoldBarBackground/GoldBar", "image");
    goldText = NodeComponent<Text>(display, "GoldBarBackground/GoldBar/Text", "text label");
    runButton = NodeComponent<Button>(display, "RunButton", "button");
    cancelButton = NodeComponent<Button>(display, "CancelButton", "button");
    repairButton = NodeComponent<Button>(display, "RepairButton", "button");
    barnBackground = Node(display, "BarnBackground");
    defenseBackground = Node(display, "DefenseBackground");
    pauseBackground = Node(display, "PauseBackground");
    // These paths are relative to the pause panel, so it must be bound first, and the menu panel
    // in turn before its audio button.
    menuBackground = Node(pauseBackground, "MenuBackground");
    audioButton = NodeComponent<Button>(menuBackground, "AudioButton", "button");
    homeBackground = Node(pauseBackground, "HomeBackground");
    eventText = NodeComponent<Text>(pauseBackground, "EventText", "text label");
    barnText = NodeComponent<Text>(display, "BarnImage/Text", "text label");
    wildText = NodeComponent<Text>(display, "WildImage/Text", "text label");
    wildRageBar = NodeComponent<Image>(display, "WildRageBackground/WildRageBar", "image");
    goldTargetText = NodeComponent<Text>(display, "GoldBarBackground/TargetText", "text label");
    dayText = NodeComponent<Text>(display, "DayBackground/DayText", "text label");
    dayBar = NodeComponent<Image>(display, "DayBackground/DayBar", "image");
    tutorial = Node(pauseBackground, "TutorialBackground");
    playerWorldInterface = NodeComponent<Canvas>(self, "CameraMovement/WorldInterface", "canvas");
    // The build panels have the same names on the screen display and in the world interface; only
    // the root passed in tells them apart.
    SceneObject* world = playerWorldInterface ? playerWorldInterface->Object() : nullptr;
    worldBarnBackground = Node(world, "BarnBackground");
    worldDefenseBackground = Node(world, "DefenseBackground");

    // Object() is called through this handle, so it needs the test; the panels below are passed on
    // as plain pointers.
    if (cancelButton) {
        PlayerInterface::Show(cancelButton->Object(), false);
    }
    // Panels are hidden one by one although both canvases are disabled below, so that enabling a
    // canvas later does not bring them all up at once.
    for (SceneObject* panel :
         {barnBackground.Get(), defenseBackground.Get(), pauseBackground.Get(), menuBackground.Get(),
          homeBackground.Get(), tutorial.Get(), worldBarnBackground.Get(), worldDefenseBackground.Get()}) {
        PlayerInterface::Show(panel, false);
    }
    isAutoRepair = false;
    PlayerInterface::SetCanvasEnabled(playerInterface, false);
    PlayerInterface::SetCanvasEnabled(playerWorldInterface, false);
}

// Clearing every flag first leaves at most one on, whichever animation ran before; an empty name
// leaves them all off. Since a stopped farmer is ignored, a last animation such as dying has to be
// chosen before isStopped is set.
void Player::AnimationUpdate(std::string_view animation) {
    if (isStopped || !animationController) {
        return;
    }
    for (const std::string& flag : animationController->ParameterNames()) {
        animationController->SetBool(flag, false);
    }
    if (!animation.empty()) {
        animationController->SetBool(animation, true);
    }
}

// Gives an empty string in three cases: the profile has no equipment list, the list has no entry
// for the part, or the entry holds no value. Callers cannot tell these apart.
std::string Player::EquippedItem(std::string_view part) const {
    if (!userData.equippedItems) {
        return {};
    }
    const auto* value = FindEntry(*userData.equippedItems, part);
    // The first star follows the pointer to the entry, the second opens the optional inside it;
    // both are tested beforehand.
    return value != nullptr && value->has_value() ? **value : std::string();
}

// Writes plain numbers and flags only; object references, the profile copy and the barn and wall
// lists are left out. The JSON object sorts its keys by name, so the order of the rows here does
// not affect the dump.
nlohmann::json Player::DumpState() const {
    return nlohmann::json{
        {"isAutoRepair", isAutoRepair},
        {"buildingTime", buildingTime},
        {"dustTime", dustTime},
        {"level", level},
        {"playerMovementSpeed", playerMovementSpeed},
        {"fullHealth", fullHealth},
        {"currentHealth", currentHealth},
        {"healthRegeneration", healthRegeneration},
        {"fullEnergy", fullEnergy},
        {"currentEnergy", currentEnergy},
        {"energyRegeneration", energyRegeneration},
        {"currentGold", currentGold},
        {"tutorialID", tutorialID},
        {"isStopped", isStopped},
    };
}
