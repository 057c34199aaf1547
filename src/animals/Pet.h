#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Sequence.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

class SceneObject;
class PathAgent;
class Animator;
class AudioSource;

// The farmer's companion, bought in the shop and worn as the profile's "Pet". It follows the farmer,
// trots or runs with him, raises dust, cries now and then and shares his end-of-round pose. It takes
// no part in the fight: no collider, no perception zone, no health, so animals neither see nor hurt
// it. The same component walks beside the shop's preview farmer.
//
// The pet is two objects: the root, a clone of "Animal/Pet/Pet" carrying this component, which stays
// where it was made, and the character, the pet kind's body, which the path agent moves.
class Pet final : public Component {
public:
    static constexpr float WalkSpeed = 3.0f;
    static constexpr float RunSpeed = 4.5f;
    static constexpr float FollowDistance = 2.0f; // nearer than this the pet stays as it is
    static constexpr float StepPause = 1.0f;      // standing this long before the next step
    static constexpr float DyingSeconds = 3.0f;

    // --- data model, in declaration order ------------------------------------------------------
    std::string type; // the pet kind, "Dog" or "Cat"
    Ref<PathAgent> pathAgent;
    Ref<Animator> animationController;
    Ref<AudioSource> animalAudio;
    bool isStopped = true; // no following, dust, cry or change of flags
private:
    float behaviorTime = 0.0f;
    float dustTime = 0.0f;
    float audioTime = 0.0f;

public:
    Ref<SceneObject> animalCharacter;
    Ref<SceneObject> playerCharacter; // the farmer's body it follows

    Pet() = default;
    Pet(const Pet& other); // defined where the referenced types are complete

    // Sets the two fields its creator gives it (on the template, before it is cloned).
    void Initialization(SceneObject* newPlayerCharacter, std::string newType);
    // Starts the spawn sequence (the start does it too).
    void Spawn();
    void MoveTo(const Vec3& location);
    // Destroys the character at once.
    void Remove();
    // The dying pose; the pet stays where it is.
    void Die();
    // The victory pose, then stopped.
    void Win();
    // No pose, then stopped.
    void Lose();
    // Turns every flag off and `animation` on ("" for none); nothing while stopped.
    void AnimationUpdate(std::string_view animation);

    float BehaviorTime() const { return behaviorTime; }
    float AudioTime() const { return audioTime; }
    // The animation flag that is on ("" for none).
    std::string CurrentFlag() const;
    // Every number, flag and text under its own name, with "position" (the body's, or null) and "flag".
    nlohmann::json DumpState() const;

private:
    void Start() override;
    void Update() override;

    Sequence SpawnSequence();
    Sequence DieSequence();
    void Follow();
};
