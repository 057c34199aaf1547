// Health, energy and in-round gold with their bars; damage, death, victory and removal of the body.
#include "core/AnimationFlags.h"
#include "core/PriceText.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "player/Player.h"
#include "player/PlayerInterface.h"
#include "round/Gameplay.h"

#include <algorithm>
#include <string>

namespace {

const Color GameOverColor = Color::FromBytes(239, 82, 81, 255);
const Color VictoryColor = Color::FromBytes(251, 193, 44, 255);

constexpr float RemoveDelaySeconds = 3.0f;

} // namespace

int Player::RoundNumber() const {
    return gameplayReference ? gameplayReference->round : 1;
}

void Player::ShowHealth() {
    PlayerInterface::SetFill(healthBar, fullHealth > 0.0f ? currentHealth / fullHealth : 0.0f);
}

void Player::ShowEnergy() {
    PlayerInterface::SetFill(energyBar, fullEnergy > 0.0f ? currentEnergy / fullEnergy : 0.0f);
}

void Player::UpdatePerSecond() {
    // A dead farmer waits for his body to be removed; nothing grows back meanwhile.
    if (currentHealth <= 0.0f) {
        return;
    }
    currentHealth = std::min(fullHealth, currentHealth + healthRegeneration);
    ShowHealth();
    currentEnergy = std::min(fullEnergy, currentEnergy + energyRegeneration);
    ShowEnergy();
    GoldUpdate(currentGold + RoundNumber());
}

void Player::GoldUpdate(int newGold) {
    currentGold = newGold;
    PlayerInterface::SetText(goldText, StringToPriceText(std::to_string(currentGold)));
    // The bar moves in whole percent steps, truncated: 199 of 200 shows 0.99, never a full bar
    // before the target is really reached. Integer arithmetic keeps 58 of 200 at exactly 29 percent.
    const long long fullGold = gameplayReference ? gameplayReference->fullGold : 0;
    float fill = 0.0f;
    if (fullGold > 0) {
        const long long percent = static_cast<long long>(currentGold) * 100 / fullGold;
        fill = static_cast<float>(percent) / 100.0f;
    }
    PlayerInterface::SetFill(goldBar, fill);
    PlayerInterface::SetText(goldTargetText, "/ " + StringToPriceText(std::to_string(fullGold)));
}

void Player::ShowDay() {
    const Gameplay* gameplay = gameplayReference.Get();
    if (gameplay == nullptr) {
        return;
    }
    PlayerInterface::SetText(dayText, "Day " + std::to_string(gameplay->updateDifficultLevelTime + 1));
    PlayerInterface::SetFill(dayBar, std::clamp(gameplay->time / Gameplay::DaySeconds, 0.0f, 1.0f));
}

void Player::HealthUpdate(int value) {
    currentHealth = std::min(fullHealth, currentHealth + static_cast<float>(value));
    ShowHealth();
}

void Player::EnergyUpdate(int value) {
    currentEnergy = std::min(fullEnergy, currentEnergy + static_cast<float>(value));
    ShowEnergy();
}

void Player::ApplyDamage(float damage) {
    currentHealth = std::max(0.0f, currentHealth - damage);
    ShowHealth();
    if (currentHealth <= 0.0f) {
        Die();
    }
}

void Player::Die() {
    StartSequence(DieSequence());
}

Sequence Player::DieSequence() {
    PlayerInterface::Toggle(pauseBackground);
    PlayerInterface::SetText(eventText, "GAME\nOVER", GameOverColor);
    if (playerAudio) {
        playerAudio->clip = Resources::Load<AudioClip>(DyingAudioPath);
        playerAudio->Play();
    }
    // The pet dies with the farmer once pets exist: `Pet.Die` on `pet` when the profile wears one.
    if (isStopped) {
        // Already won or dead: the round's end is under way.
        co_return;
    }
    AnimationUpdate(AnimationFlags::IsDying);
    isStopped = true;
    if (gameplayReference) {
        gameplayReference->Lose();
    }
    co_await WaitForSeconds(RemoveDelaySeconds);
    Remove();
}

void Player::Win() {
    PlayerInterface::Toggle(pauseBackground);
    PlayerInterface::SetText(eventText, "VICTORY", VictoryColor);
    if (playerAudio) {
        playerAudio->clip = Resources::Load<AudioClip>(WinningAudioPath);
        playerAudio->Play();
    }
    AnimationUpdate(AnimationFlags::IsWinning);
    isStopped = true;
    // The pet cheers too once pets exist: `Pet.Win` when the profile wears one.
}

void Player::Remove() {
    if (playerCharacter) {
        // The fitted equipment, path agent, collider and sound source live on the body and go with it.
        DestroyImmediate(playerCharacter.Get());
    }
    playerCharacter = nullptr;
    PlayerInterface::SetCanvasEnabled(playerInterface, false);
    HidePlayerWorldInterface();
}

void Player::HidePlayerWorldInterface() {
    PlayerInterface::SetCanvasEnabled(playerWorldInterface, false);
    PlayerInterface::Show(worldBarnBackground, false);
    PlayerInterface::Show(worldDefenseBackground, false);
    PlayerInterface::Show(barnBackground, false);
    PlayerInterface::Show(defenseBackground, false);
}

std::string Player::StringToPriceText(std::string_view s) {
    return core::StringToPriceText(s);
}
