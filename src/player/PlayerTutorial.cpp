// The three tutorial pages under the pause panel, and the end of the first run.
#include "platform/scene/SceneObject.h"
#include "player/Player.h"
#include "player/PlayerInterface.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"

namespace {

constexpr int TutorialPages = 3;

} // namespace

void Player::TutorialButton() {
    PlayerInterface::Toggle(tutorial);
    const bool shown = PlayerInterface::IsShown(tutorial);
    for (SceneObject* panel : {worldDefenseBackground.Get(), defenseBackground.Get(),
                               worldBarnBackground.Get(), barnBackground.Get()}) {
        PlayerInterface::Show(panel, shown);
    }
    if (shown) {
        TutorialNextButton();
    }
}

void Player::TutorialButton(bool isActive) {
    for (SceneObject* panel : {tutorial.Get(), worldDefenseBackground.Get(), defenseBackground.Get(),
                               worldBarnBackground.Get(), barnBackground.Get()}) {
        PlayerInterface::Show(panel, isActive);
    }
}

void Player::TutorialNextButton() {
    if (tutorialID > TutorialPages - 1) {
        tutorialID = 0;
        PlayerInterface::Show(tutorial, false);
        if (userData.isFirstTime) {
            // Only the first-run flag may change in the file: the round controller has saved the
            // round, best round and gold since this copy was loaded, so its copy is the one saved.
            userData.isFirstTime = false;
            // A failed save is logged; the game goes on.
            if (gameplayReference) {
                gameplayReference->userData.isFirstTime = false;
                static_cast<void>(SaveSystem::Save(gameplayReference->userData));
            } else {
                static_cast<void>(SaveSystem::Save(userData));
            }
            MenuButton();
        }
        return;
    }
    if (tutorial) {
        const int previous = (tutorialID + TutorialPages - 1) % TutorialPages;
        if (previous < tutorial->ChildCount()) {
            PlayerInterface::Show(tutorial->Child(previous), false);
        }
        if (tutorialID < tutorial->ChildCount()) {
            PlayerInterface::Show(tutorial->Child(tutorialID), true);
        }
    }
    ++tutorialID;
}
