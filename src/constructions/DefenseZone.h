#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class Tower;

// A tower's detection volume. Every physics step it is told of each collider inside it and settles
// the tower on the nearest living wild animal: a candidate replaces the current target only when the
// target is strictly farther from the volume.
class DefenseZone final : public Component {
public:
    Tower* Owner() const { return thisOwner.Get(); }

protected:
    void Start() override;
    void OnTriggerStay(Collider& other) override;

private:
    Ref<Tower> thisOwner; // the tower on the volume's grandparent (volume, structure, tower)
};
