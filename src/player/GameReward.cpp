#include "player/GameReward.h"

#include "core/Decimal.h"
#include "core/Layers.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "round/Gameplay.h"

#include <nlohmann/json.hpp>

GameReward::GameReward() = default;
GameReward::GameReward(const GameReward& other) = default;
GameReward::~GameReward() = default;

void GameReward::Start() {
    material = Object()->Find("Material");
    target = Object()->Position() + Vec3(0.0f, RiseHeight, 0.0f);
    if (SceneObject* round = SceneManager::Active().Find("Gameplay")) {
        gameplayReference = round->GetComponent<Gameplay>();
    }
}

void GameReward::Update() {
    const float frameTime = Time::DeltaTime();
    if (complete) {
        // The rise runs to its end even after the round's map is gone.
        const Vec3 position = Maths::MoveTowards(Object()->Position(), target, RiseSpeed * frameTime);
        Object()->SetPosition(position);
        if (position == target) {
            DestroyImmediate(Object());
        }
        return;
    }
    if (material) {
        material->Rotate(Vec3(0.0f, SpinDegreesPerSecond * frameTime, 0.0f));
    }
    timeLive -= frameTime;
    // Without a round controller there is no map either: nothing keeps the pickup on the field.
    if (timeLive <= 0.0f || !gameplayReference || !gameplayReference->map) {
        DestroyImmediate(Object());
    }
}

void GameReward::OnTriggerEnter(Collider& other) {
    // Only the farmer collects: animals walk through pickups.
    if (complete || other.Object()->layer != Layers::Farmer) {
        return;
    }
    // No second collection while it rises, whatever touches it.
    if (auto* volume = Object()->GetComponent<SphereCollider>()) {
        volume->SetEnabled(false);
    }
    if (auto* sound = Object()->GetComponent<AudioSource>()) {
        sound->Play();
    }
    GetReward(other.Object());
    complete = true;
}

void GameReward::GetReward(SceneObject* /*playerMaterial*/) {}

const Gameplay* GameReward::RoundController() const {
    return gameplayReference.Get();
}

nlohmann::json GameReward::DumpState() const {
    const Vec3 position = Object()->Position();
    return {{"kind", Kind()},
            {"timeLive", core::ShortestDecimal(timeLive)},
            {"complete", complete},
            {"position",
             {core::ShortestDecimal(position.x), core::ShortestDecimal(position.y),
              core::ShortestDecimal(position.z)}}};
}
