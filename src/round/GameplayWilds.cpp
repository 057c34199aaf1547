// Waves of wild animals, the pickups dropped at the speed steps, and every call the round makes
// into the wild animals on the map.
#include "animals/Animal.h"
#include "animals/BehaviorZone.h"
#include "core/Random.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "player/GameReward.h"
#include "round/Gameplay.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Wave sizes by size index: the animal's type, weight 2^i and level i + 1.
constexpr std::array<const char*, 4> SizeNames = {"Small", "Medium", "Large", "Huge"};

// A construction stands on a tile when its foot is within half a tile of the tile's centre: drops
// snap constructions to tile centres.
constexpr float TileHalfSide = 0.5f;

} // namespace

void Gameplay::GenerateWild(int value) {
    StartSequence(WildWave(value));
}

Sequence Gameplay::WildWave(int value) {
    // A wave belongs to the map it started on: once that map is gone (the round ended) the wave ends
    // too, and never spawns into or levels the animals of a later round's map.
    const Ref<SceneObject> waveWilds = wilds;
    const Ref<SceneObject> waveTrees = trees;
    for (int i = 3; i >= 0; --i) {
        const int weight = 1 << i;
        const int most = value / weight;
        // One size takes exactly what the heavier draws left; the others are drawn.
        const int count = i == round / 16 ? most : Random::Range(0, most + 1);
        for (int n = 0; n < count; ++n) {
            if (!waveTrees || !waveWilds || waveTrees->ChildCount() == 0) {
                co_return;
            }
            SceneObject* wildTemplate = Resources::LoadTemplate(WildPath);
            if (wildTemplate == nullptr) {
                Log::Error(std::string("there is no wild animal template \"") + WildPath + "\"");
                co_return;
            }
            SceneObject* spawn = waveTrees->Child(Random::Range(0, waveTrees->ChildCount()));
            wildTemplate->SetPosition(spawn->Position());
            if (Animal* animal = wildTemplate->GetComponent<Animal>()) {
                animal->Initialization(true, SizeNames[static_cast<std::size_t>(i)], i + 1);
            }
            SceneObject* wild = Instantiate(wildTemplate);
            wild->SetParent(waveWilds.Get(), true);
            co_await WaitForEndOfFrame(); // one animal a frame
        }
        value -= count * weight;
    }
    co_await WaitForSeconds(1.0f);
    if (!waveWilds) {
        co_return;
    }
    // The whole wild population wakes and gets the health of the coming day, survivors included. A
    // dying animal stays dead: new health would let it die, and give its weight back, a second time.
    for (Animal* animal : waveWilds->GetComponentsInChildren<Animal>(true)) {
        if (animal->currentHealth <= 0.0f) {
            continue;
        }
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
    const std::string path = std::string(RewardPrefix) + kind + "Reward";
    SceneObject* rewardTemplate = Resources::LoadTemplate(path);
    if (rewardTemplate == nullptr) {
        Log::Error("there is no pickup template \"" + path + "\"");
        return;
    }
    // Only a tile no construction has been built on since the map was made; none free, no drop.
    std::vector<SceneObject*> free;
    free.reserve(lands.size());
    for (const Ref<SceneObject>& land : lands) {
        if (land && !HasConstructionOn(*land)) {
            free.push_back(land.Get());
        }
    }
    if (free.empty()) {
        return;
    }
    SceneObject* tile = free[static_cast<std::size_t>(Random::Range(0, static_cast<int>(free.size())))];
    rewardTemplate->SetPosition(tile->Position() + Vec3(0.0f, 1.0f, 0.0f));
    if (GameReward* reward = rewardTemplate->GetComponent<GameReward>()) {
        reward->timeLive = static_cast<float>(round) * 6.0f;
    }
    // At the top of the scene, outside the map: the pickup removes itself once the map is gone.
    Instantiate(rewardTemplate);
}

bool Gameplay::HasConstructionOn(const SceneObject& tile) const {
    if (!constructions) {
        return false;
    }
    const Vec3 centre = tile.Position();
    for (int i = 0; i < constructions->ChildCount(); ++i) {
        const Vec3 foot = constructions->Child(i)->Position();
        if (Maths::Distance(Vec3(foot.x, 0.0f, foot.z), Vec3(centre.x, 0.0f, centre.z)) < TileHalfSide) {
            return true;
        }
    }
    return false;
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
