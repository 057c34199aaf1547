#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class Gate;

// The opener on a gate's structure: only the farmer's own collider opens it, forward when he comes
// from the side the gate faces (up to 90 degrees off), backward from behind. The leaf slides and
// turns to its open or closed placement in a third of a second.
class GateWorking final : public Component {
public:
    static constexpr float LeafSpeed = 2.1213205f; // units per second
    static constexpr float LeafTurnSpeed = 270.0f; // degrees per second

    bool IsForwardOpen() const { return isForwardOpen; }
    bool IsBackwardOpen() const { return isBackwardOpen; }

private:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    bool IsFarmer(const Collider& other) const;

    Ref<Gate> thisOwner;
    bool isForwardOpen = false;
    bool isBackwardOpen = false;
};
