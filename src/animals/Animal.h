#pragma once

// What an animal's character template looks like to this code ("Animal/Wild/<Size>/<Land>Wild" and
// "Animal/Tame/<Kind>/<Breed><stage>"):
//  - its root is the body: origin on the ground under the body's middle, facing +z, on no particular
//    layer (the spawn puts it on the animal's). The body should fill a box of edge 0.25 x (level + 1)
//    standing on the origin, the trigger box the spawn gives it;
//  - it carries an Animator (on the root or below it) driving the skeleton's bones; the spawn gives it
//    the controller, so the template needs none;
//  - it carries no path agent, collider, rigid body or sound source: the spawn adds them;
//  - tame bodies: a child named after the kind ("Chicken") holds the SkinnedMeshRenderer of the body.
//    At a growth step only that mesh is swapped for the same child's mesh of the next stage, so the
//    three stages of a breed share one skeleton (bone names and order); a stage's size is in its mesh.

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Sequence.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

class SceneObject;
class PathAgent;
class BoxCollider;
class Animator;
class AudioSource;
class SpriteRenderer;
class Barn;
class Gameplay;

// Every animal on the map but the pet: one component on the animal's root, a clone of "Animal/Animal".
// Wild and tame animals differ only in data and a few branches, and are told apart by their layer.
// The root stays where its creator put it (a wild animal's home); the character, a child of the root,
// is the body that walks, carries the perception zone and is what others see, chase and bite.
//
// Behaviour is split by what it does:
//   Animal.cpp          configuration, start and spawn, speed, damage, death, poses, growth, dump
//   AnimalBehavior.cpp  the frame update: wander, chase, bite, flight, dust, icon, the walk home
//   AnimalBarn.cpp      what a tame animal asks of its barn
class Animal final : public Component {
public:
    // Tuning.
    static constexpr float WildMoveDistance = 10.0f; // half the side of the wander square
    static constexpr float TameMoveDistance = 2.0f;
    static constexpr float WildBaseHealth = 25.0f; // times 2^level
    static constexpr float TameBaseHealth = 5.0f;  // times 2^level, doubled at each growth step
    static constexpr float GrowSeconds = 2.0f;     // between growth steps
    static constexpr int GrownTameLevel = 3;
    static constexpr float WalkFactor = 1.5f;   // agent speed per `animalSpeed` while walking
    static constexpr float RunFactor = 2.25f;   // ... while chasing or fleeing
    static constexpr float SeekSeconds = 7.5f;  // longest chase of one target
    static constexpr float LoseDistance = 4.0f; // a target farther than this is dropped
    static constexpr float BiteAngle = 30.0f;   // degrees off the forward direction a bite still lands
    static constexpr float TurnRate = 5.0f;     // blend weight per second when turning to bite
    static constexpr float HomeDistance = 1.5f; // ground distance at which an animal is home
    static constexpr float DyingSeconds = 3.0f;
    static constexpr float WildVolume = 0.5f;
    static constexpr float TameVolume = 0.75f;
    static constexpr float IconFollowRate = 10.0f;
    static constexpr float DustSpacing = 0.5f;     // seconds per unit of agent speed between puffs
    static constexpr float ChaseStopShare = 0.75f; // of the reach: where a chase stops closing in

    // --- data model, in declaration order ------------------------------------------------------
    std::string type;  // wild: "Small" .. "Huge"; tame: the kind ("Chicken" .. "Bison")
    int level = 0;     // strength: health, body size, wave weight
    int tameLevel = 0; // growth stage of a tame animal, 1 to 3
private:
    float growTime = GrowSeconds; // seconds to the next growth step
public:
    Ref<Barn> barn; // the barn that bred a tame animal (set by the barn after cloning); none for wilds
    Ref<PathAgent> pathAgent;
    Ref<BoxCollider> animalCollider;
    Ref<Animator> animationController;
    Ref<AudioSource> animalAudio;
    Ref<SpriteRenderer> animalIcon; // the sprite on the root's child "AnimalIcon"
    float animalSpeed = 0.0f;       // speed multiplier of the agent and the animations
    float moveDistance = 0.0f;      // wander range
    float fullHealth = 0.0f;
    float baseFullHealth = 0.0f; // wild health before a wave's day scaling
    float currentHealth = 0.0f;
    bool isStopped = false; // no frame behaviour and no change of animation flags
private:
    float behaviorTime = 0.0f; // wander pause
    float seekTime = 0.0f;     // chase time left
    float dustTime = 0.0f;     // to the next dust puff
public:
    Ref<SceneObject> animalCharacter; // the body
    Ref<SceneObject> behaviorZone;    // the perception zone, a child of the body
    Ref<SceneObject> target;          // what the animal chases or flees: the object with the other's collider
private:
    bool isSeek = false; // chasing `target` (true) or fleeing it (false)
    Ref<Gameplay> gameplayReference;

public:
    Animal() = default;
    // A clone starts with the configured values; `barn` is left for the barn to set on its clone.
    Animal(const Animal& other);

    // --- life cycle (Animal.cpp) ---------------------------------------------------------------
    // Sets kind, level, layer and the stats of the kind. Called on the template before it is cloned.
    void Initialization(bool isWild, std::string newType, int newLevel);
    // Starts the spawn sequence: the body, sound, icon, zone, agent and collider, over two frames.
    void Spawn();
    // Destroys the body at once; the root stays.
    void Remove();
    // Lowers the health, never below 0; at 0 starts the dying sequence.
    void ApplyDamage(float damage);
    void Die();
    // End-of-round poses: the victory flag (the round is lost) or none (the round is won), then stopped.
    void Win();
    void Lose();
    void UpdateSpeed(float newSpeed);
    // "Wild" on the wild animals' layer, otherwise "Tame".
    std::string ChooseLayer() const;
    // Turns every flag of the body off and `animation` on ("" for none); nothing while stopped.
    void AnimationUpdate(std::string_view animation);

    // --- behaviour (AnimalBehavior.cpp) --------------------------------------------------------
    void MoveTo(const Vec3& location);
    // Chase `other` (the perception zone's call): 7.5 s at the running speed.
    void Seek(SceneObject* other);
    // Flee from `other`; the zone rests until the flight ends.
    void Hide(SceneObject* other);
    // Walk home (a grown tame animal to its barn, a wild one to its root) and leave the map there.
    void ReturnHome();
    // The bite sequence of a wild animal.
    void Attack();

    bool IsWild() const;
    bool IsSeek() const { return isSeek; }
    float GrowTime() const { return growTime; }
    float SeekTime() const { return seekTime; }
    // The wave weight a wild animal gives back to the round when it dies or goes home: 2^(level - 1).
    int Weight() const;
    // Damage of one bite: a tenth of the full health.
    float BiteDamage() const { return fullHealth / 10.0f; }
    // The animation flag that is on ("" for none or without a body).
    std::string CurrentFlag() const;

    // Every number, flag and text of the data model under its own name, with "position" (the body's
    // world position or null), "root", "flag" and "target" (its node path or null).
    nlohmann::json DumpState() const;

private:
    void Start() override;
    void Update() override; // AnimalBehavior.cpp

    Sequence StartUp();
    Sequence SpawnSequence();
    Sequence DieSequence();
    Sequence AttackSequence();

    void Grow();                 // the growth step of a tame animal
    void Behave();               // wander, chase or flee, once a frame while not biting
    void FollowWithIcon();       // the marker over the map eases after the moving body
    void DropTarget();           // no target, walking speed, the zone awake again
    float ReachDistance() const; // own box height and half the target box width
    bool InReach() const;        // close enough to the target for a bite
    bool BiteLands() const;
    bool TargetIsDead() const;
    void Bite();
    void LeaveMap(); // a wild animal home: weight back, dust, counter, root destroyed
    void SetZoneActive(bool active);
    void HoldStill(); // halts the agent of a dying or posing animal
    void ShowWildCount(bool excludingThis);
    void PlaceDust(const Vec3& position, const Vec3& scale) const;
    // The breed worn for this kind by whoever keeps the animal, or the kind's own (default) breed.
    std::string Breed() const;
    std::string TamePath(std::string_view breed, int stage) const;
    Gameplay* Round() const;
    float IconHeight() const; // of the map marker over the body's origin

    // What a tame animal asks of its barn (AnimalBarn.cpp).
    bool HasBarn() const;
    Vec3 BarnPosition() const;
    void SellToBarn();
    void LeaveBarn();
    const std::string* BarnBreed() const;

    std::string land;       // the land a wild animal's body comes from, drawn once at spawn
    bool hadTarget = false; // a target was set and not dropped: tells a vanished target from none
};
