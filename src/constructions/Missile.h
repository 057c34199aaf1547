#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class Tower;

// A tower's shot: it flies in a straight line to the point where its target's body stood at launch
// and damages every wild animal it passes through on the way; it does not follow its animal. A
// missile keeps the values its tower last had when the tower is removed while it flies.
class Missile final : public Component {
public:
    static constexpr float Speed = 7.5f; // units a second

    // Aims a freshly cloned missile at `newTarget` (the target's body collider object) for `newOwner`.
    void Initialization(Tower* newOwner, SceneObject* newTarget);

    Vec3 TargetPoint() const { return target; }
    // What a hit takes from a wild animal now: the tower's full health, whole, over ten.
    int Damage() const;

protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

private:
    // The look and sound of the tower's level.
    void Spawn();

    Ref<Tower> thisOwner;
    Vec3 target{0.0f};
    // The tower's numbers at launch, kept for a missile that outlives its tower.
    int ownerLevel = 1;
    float ownerFullHealth = 0.0f;
};
