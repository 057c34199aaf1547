// The display's buttons: build panels, pause, sound, surrender; and the keys that stand in for them.
#include "platform/audio/Audio.h"
#include "platform/scene/Input.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "player/Player.h"
#include "player/PlayerInterface.h"

void Player::BarnButton() {
    PlayerInterface::Toggle(worldBarnBackground);
    PlayerInterface::Toggle(barnBackground);
}

void Player::DefenseButton() {
    PlayerInterface::Toggle(worldDefenseBackground);
    PlayerInterface::Toggle(defenseBackground);
}

void Player::MenuButton() {
    const bool wasShown = PlayerInterface::IsShown(pauseBackground);
    Time::SetTimeScale(wasShown ? 1.0f : 0.0f);
    PlayerInterface::Toggle(pauseBackground);
    Audio::SetPaused(PlayerInterface::IsShown(pauseBackground));
    PlayerInterface::Toggle(menuBackground);
}

void Player::AudioButton() {
    const int volume = static_cast<int>(Audio::MasterVolume());
    if (audioButton) {
        if (Image* face = audioButton->Object()->GetComponent<Image>()) {
            const SpriteSheet* sheet = Resources::Load<SpriteSheet>(IconSheetPath);
            face->sprite = sheet != nullptr ? sheet->Slice(volume * 11 + 5) : nullptr;
        }
    }
    Audio::SetMasterVolume(Audio::MasterVolume() == 0.0f ? 1.0f : 0.0f);
}

void Player::HomeButton() {
    PlayerInterface::Toggle(homeBackground);
}

void Player::GiveUpButton() {
    Die();
}

void Player::ReadKeys() {
    using PlayerInterface::IsShown;
    // Losing the window's focus, or going to the background, pauses a running game and its sound.
    if (Input::FocusLost() && !IsShown(pauseBackground)) {
        MenuButton();
        return;
    }
    if (!Input::GetKeyDown("Escape")) {
        return;
    }
    // Esc (a phone's Back) closes what is open on top, or opens and closes the pause menu. The
    // round's own messages ("START") are not the pause menu and stay.
    if (IsShown(homeBackground)) {
        HomeButton();
    } else if (IsShown(tutorial)) {
        TutorialButton(false);
    } else if (!IsShown(pauseBackground) || IsShown(menuBackground)) {
        MenuButton();
    }
}
