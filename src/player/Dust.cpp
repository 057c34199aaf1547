/*
 * Takes the base size from the object in Start, so the creator's scaling must come earlier.
 */
#include "player/Dust.h"

#include "core/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

void Dust::Start() {
    baseScale = Object()->LocalScale() * Random::Range(1.25f, 1.75f);
    Object()->SetRotation(Maths::Euler(0.0f, static_cast<float>(Random::Range(0, 360)), 0.0f));
}

void Dust::Update() {
    lifeTime -= Time::DeltaTime();
    // 0.5 s left gives full size, 0.25 s half.
    Object()->SetLocalScale(baseScale * (lifeTime * 2.0f));
    if (lifeTime <= 0.0f) {
        DestroyImmediate(Object());
    }
}
