/*
 * Opens and closes a gate as the farmer enters and leaves the structure's trigger. The trigger
 * handlers set two flags and pass them to the animator, and Update moves the gate's obstacle leaf
 * towards the placement those flags call for.
 */
#include "constructions/GateWorking.h"

#include "constructions/Gate.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "player/Player.h"

void GateWorking::Start() {
    if (SceneObject* parent = Object()->Parent()) {
        thisOwner = parent->GetComponent<Gate>();
    }
}

// True only while both the gate and its owner exist, so the handlers can use thisOwner unchecked
// after it.
bool GateWorking::IsFarmer(const Collider& other) const {
    const Gate* gate = thisOwner.Get();
    return gate != nullptr && gate->thisOwner &&
           static_cast<const Collider*>(gate->thisOwner->playerCollider.Get()) == &other;
}

void GateWorking::OnTriggerEnter(Collider& other) {
    if (!IsFarmer(other)) {
        return; // animals never open a gate
    }
    Animator* animator = thisOwner->animationController.Get();
    const SceneObject* structure = Object();
    const Vec3 toFarmer = other.Object()->Position() - structure->Position();
    // The angle is between the structure's facing and the direction to the farmer: 30 or exactly
    // 90 degrees opens forward, 120 opens backward.
    if (Maths::Angle(structure->Forward(), toFarmer) <= 90.0f) {
        if (animator != nullptr) {
            animator->SetBool(AnimationFlags::IsForwardOpening, true);
        }
        isForwardOpen = true;
    } else {
        if (animator != nullptr) {
            animator->SetBool(AnimationFlags::IsBackwardOpening, true);
        }
        isBackwardOpen = true;
    }
}

void GateWorking::OnTriggerLeave(Collider& other) {
    if (!IsFarmer(other)) {
        return;
    }
    Animator* animator = thisOwner->animationController.Get();
    // The flag set on entry decides which way to close, not the farmer's position, since he may
    // walk through and leave on the other side.
    if (isForwardOpen) {
        if (animator != nullptr) {
            animator->SetBool(AnimationFlags::IsForwardOpening, false);
        }
        isForwardOpen = false;
    } else {
        if (animator != nullptr) {
            animator->SetBool(AnimationFlags::IsBackwardOpening, false);
        }
        isBackwardOpen = false;
    }
}

void GateWorking::Update() {
    const Gate* gate = thisOwner.Get();
    SceneObject* leaf = gate != nullptr ? gate->gateObstacle.Get() : nullptr;
    if (leaf == nullptr) {
        return;
    }
    Vec3 targetPosition(0.0f);
    Quat targetRotation = Maths::Identity;
    if (isForwardOpen) {
        targetPosition = Vec3(0.5f, 0.0f, -0.5f);
        targetRotation = Maths::Euler(0.0f, -90.0f, 0.0f);
    } else if (isBackwardOpen) {
        targetPosition = Vec3(0.5f, 0.0f, 0.5f);
        targetRotation = Maths::Euler(0.0f, 90.0f, 0.0f);
    }
    const float dt = Time::DeltaTime();
    // Slide and turn end together: the open offset is about 0.707 units away, which takes 1/3 s at
    // 2.1213 units per second, as do 90 degrees at 270 per second. Moving from the current
    // placement lets the leaf reverse halfway without a jump.
    leaf->SetLocalPosition(Maths::MoveTowards(leaf->LocalPosition(), targetPosition, LeafSpeed * dt));
    leaf->SetLocalRotation(Maths::RotateTowards(leaf->LocalRotation(), targetRotation, LeafTurnSpeed * dt));
}
