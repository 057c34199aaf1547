/*
 * Flies a tower's shot from launch to impact point. Initialization fixes the point and heading,
 * Start adds the model and sound for the tower's level, Update moves the missile and removes it on
 * arrival, and OnTriggerEnter deals the damage. Level and full health are copied from the tower so
 * that both remain usable once it is gone.
 */
#include "constructions/Missile.h"

#include "animals/Animal.h"
#include "constructions/Tower.h"
#include "core/Layers.h"
#include "platform/audio/Audio.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <cmath>
#include <string>

namespace {
constexpr float SoundMinDistance = 2.5f;
constexpr float SoundMaxDistance = 5.0f;
} // namespace

void Missile::Initialization(Tower* newOwner, SceneObject* newTarget) {
    thisOwner = newOwner;
    if (newOwner != nullptr) {
        ownerLevel = newOwner->level;
        ownerFullHealth = newOwner->fullHealth;
    }
    // With no target the missile aims at its own position, so its next Update counts as arrival
    // and removes it.
    if (newTarget == nullptr) {
        target = Object()->Position();
        return;
    }
    const auto* body = newTarget->GetComponent<BoxCollider>();
    target = newTarget->Position() + (body != nullptr ? body->Center() : Vec3(0.0f));
    const Vec3 heading = target - Object()->Position();
    // A zero heading has no direction to normalize, so a missile already at its target keeps its
    // rotation.
    if (glm::length(heading) > 0.0f) {
        Object()->SetRotation(Maths::LookRotation(Maths::Normalize(heading)));
    }
}

int Missile::Damage() const {
    const float full = thisOwner ? thisOwner->fullHealth : ownerFullHealth;
    // The fraction goes first, then integer division rounds down: 250.7 gives 25, and anything
    // below 10 gives 0.
    return static_cast<int>(std::trunc(full)) / 10;
}

void Missile::Start() {
    Spawn();
}

void Missile::Spawn() {
    if (thisOwner) {
        ownerLevel = thisOwner->level;
    }
    // The level picks both resources: the model path ends in the number, and the clip's path is
    // the same with "Audio" appended.
    const std::string look = Tower::MissilePath + std::to_string(ownerLevel);
    SceneObject* lookTemplate = Resources::LoadTemplate(look);
    if (lookTemplate == nullptr) {
        return;
    }
    SceneObject* model = Instantiate(lookTemplate, Object());
    model->SetLocalPosition(Vec3(0.0f));
    model->SetLocalRotation(Maths::Identity);
    model->SetLocalScale(Vec3(1.0f));
    model->layer = Object()->layer;
    auto* sound = model->AddComponent<AudioSource>();
    sound->clip = Resources::Load<AudioClip>(look + "Audio");
    sound->spatialBlend = 1.0f;
    sound->minDistance = SoundMinDistance;
    sound->maxDistance = SoundMaxDistance;
    sound->Play();
}

void Missile::Update() {
    if (thisOwner) {
        ownerFullHealth = thisOwner->fullHealth; // kept for when the tower is gone
    }
    const Vec3 position = Object()->Position();
    const float step = Speed * Time::DeltaTime();
    // Arrival is tested before moving: at 0.02 s a frame the step is 0.15 units, and any shorter
    // remainder ends the flight. The return matters because the object is destroyed by then.
    if (Maths::Distance(position, target) <= step) {
        Object()->SetPosition(target);
        DestroyImmediate(Object());
        return;
    }
    Object()->SetPosition(Maths::MoveTowards(position, target, step));
}

void Missile::OnTriggerEnter(Collider& other) {
    SceneObject* hit = other.Object();
    if (hit->layer != Layers::WildAnimal || hit->Parent() == nullptr) {
        return;
    }
    if (auto* animal = hit->Parent()->GetComponent<Animal>()) {
        animal->ApplyDamage(static_cast<float>(Damage()));
    }
}
