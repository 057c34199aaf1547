// Waves of wild animals, the pickups dropped at the speed steps, and every call the round makes
// into the wild animals on the map. The pickups are components of their own; until their header is
// part of the game a speed step has no pickup to drop.
#include "animals/Animal.h"
#include "animals/BehaviorZone.h"
#include "core/Random.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "round/Gameplay.h"

#include <array>
#include <string>

#if __has_include("player/GameReward.h")
#include "player/GameReward.h"
#define WILDACRE_ROUND_HAS_PICKUPS 1
#endif

namespace {

// Wave sizes by size index: the animal's type, weight 2^i and level i + 1.
constexpr std::array<const char*, 4> SizeNames = {"Small", "Medium", "Large", "Huge"};
constexpr std::array<const char*, 3> RewardKinds = {"Gold", "Health", "Energy"};

} // namespace

void Gameplay::GenerateWild(int value) {
    StartSequence(WildWave(value));
}

Sequence Gameplay::WildWave(int value) {
    for (int i = 3; i >= 0; --i) {
        const int weight = 1 << i;
        const int most = value / weight;
        // One size takes exactly what the heavier draws left; the others are drawn.
        const int count = i == round / 16 ? most : Random::Range(0, most + 1);
        for (int n = 0; n < count; ++n) {
            // The round may have ended meanwhile: the map and its containers are gone then.
            if (!trees || !wilds || trees->ChildCount() == 0) {
                co_return;
            }
            SceneObject* wildTemplate = Resources::LoadTemplate("Animal/Animal");
            if (wildTemplate == nullptr) {
                co_return; // no wild animals in the game yet
            }
            SceneObject* spawn = trees->Child(Random::Range(0, trees->ChildCount()));
            wildTemplate->SetPosition(spawn->Position());
            if (Animal* animal = wildTemplate->GetComponent<Animal>()) {
                animal->Initialization(true, SizeNames[static_cast<std::size_t>(i)], i + 1);
            }
            SceneObject* wild = Instantiate(wildTemplate);
            wild->SetParent(wilds.Get(), true);
            co_await WaitForEndOfFrame(); // one animal a frame
        }
        value -= count * weight;
    }
    co_await WaitForSeconds(1.0f);
    if (!wilds) {
        co_return;
    }
    // The whole wild population wakes and gets the health of the coming day, survivors included.
    for (Animal* animal : wilds->GetComponentsInChildren<Animal>(true)) {
        // The perception zone is a scene object of the animal's body, carrying the zone itself.
        if (BehaviorZone* zone =
                animal->behaviorZone ? animal->behaviorZone->GetComponent<BehaviorZone>() : nullptr) {
            zone->active = true;
        }
        animal->fullHealth = animal->baseFullHealth * static_cast<float>(updateDifficultLevelTime + 2) * 0.5f;
        animal->currentHealth = animal->fullHealth;
    }
}

void Gameplay::GenerateReward() {
    const char* kind =
        RewardKinds[static_cast<std::size_t>(Random::Range(0, static_cast<int>(RewardKinds.size())))];
    SceneObject* rewardTemplate = Resources::LoadTemplate(std::string("Player/Reward/") + kind + "Reward");
    if (rewardTemplate == nullptr || lands.empty()) {
        return; // no pickups in the game yet
    }
    SceneObject* tile = lands[static_cast<std::size_t>(Random::Range(0, static_cast<int>(lands.size())))];
    if (tile == nullptr) {
        return;
    }
    rewardTemplate->SetPosition(tile->Position() + Vec3(0.0f, 1.0f, 0.0f));
#ifdef WILDACRE_ROUND_HAS_PICKUPS
    if (GameReward* reward = rewardTemplate->GetComponent<GameReward>()) {
        reward->timeLive = static_cast<float>(round) * 6.0f;
    }
#endif
    // At the top of the scene, outside the map: the pickup removes itself once the map is gone.
    Instantiate(rewardTemplate);
}

void Gameplay::SpeedUpWilds(float speed, float volume) {
    if (!wilds) {
        return;
    }
    for (int i = 0; i < wilds->ChildCount(); ++i) {
        Animal* animal = wilds->Child(i)->GetComponent<Animal>();
        if (animal == nullptr) {
            continue;
        }
        animal->UpdateSpeed(speed);
        if (animal->animalAudio) {
            animal->animalAudio->volume = volume;
        }
    }
}

void Gameplay::SendWildsHome() {
    if (!wilds) {
        return;
    }
    // An animal that gets home leaves the container at once: walk a copy of it.
    for (Animal* found : wilds->GetComponentsInChildren<Animal>(true)) {
        if (const Ref<Animal> animal(found); animal && animal->Object()->Parent() == wilds.Get()) {
            animal->ReturnHome();
        }
    }
}

void Gameplay::WildsWin() {
    if (!wilds) {
        return;
    }
    for (int i = 0; i < wilds->ChildCount(); ++i) {
        if (Animal* animal = wilds->Child(i)->GetComponent<Animal>()) {
            animal->Win();
        }
    }
}

void Gameplay::WildsLose() {
    if (!wilds) {
        return;
    }
    for (int i = 0; i < wilds->ChildCount(); ++i) {
        if (Animal* animal = wilds->Child(i)->GetComponent<Animal>()) {
            animal->Lose();
        }
    }
}
