// An animal's frame: growth (tame), dust, wandering, chasing with the bite of wild animals, fleeing,
// dropping the target, the marker following the body; and the walk home.
#include "animals/Animal.h"
#include "animals/BehaviorZone.h"
#include "constructions/Construction.h"
#include "core/Layers.h"
#include "core/Random.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "player/Player.h"
#include "round/Gameplay.h"

namespace {

bool IsMoving(const PathAgent& agent) {
    return agent.Velocity() != Vec3(0.0f);
}

// Distance on the ground plane: homes and barns count as reached whatever height they stand at.
float GroundDistance(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

float BoxWidth(const SceneObject& object) {
    const BoxCollider* box = object.GetComponent<BoxCollider>();
    return box ? box->Size().x : 0.0f;
}

} // namespace

// The self handle turns empty once the animal is destroyed, so it is tested after every call that
// may end in that, before another member is touched. Growth runs first because a grown tame animal
// can be sold and removed inside it.
void Animal::Update() {
    const Ref<Animal> self(this);
    if (!isStopped) {
        if (!IsWild()) {
            Grow();
            if (!self) {
                return; // sold at its barn
            }
        }
        if (pathAgent && animalCharacter) {
            // The attack flag doubles as the lock of a running bite. While it is on, Behave is
            // skipped, so the chase clock, dust and target checks rest until AttackSequence
            // switches the flag back to running.
            const bool biting =
                IsWild() && animationController && animationController->GetBool("IsAttacking");
            if (!biting) {
                Behave();
                if (!self) {
                    return;
                }
            }
            FollowWithIcon();
        }
    }
    if (Gameplay* gameplay = Round(); gameplay == nullptr || !gameplay->map) {
        Remove();
    }
}

void Animal::Behave() {
    SceneObject* body = animalCharacter.Get();
    const bool moving = IsMoving(*pathAgent);
    const float deltaTime = Time::DeltaTime();

    if (moving) {
        dustTime -= deltaTime;
        if (dustTime <= 0.0f) {
            // A faster agent raises dust more often: at speed 2 a puff comes every 0.25 s, at
            // speed 4 every 0.125 s. The puff appears half a body width behind the origin and
            // scales with that width.
            dustTime = DustSpacing / pathAgent->speed;
            const float width = animalCollider ? animalCollider->Size().x : 0.0f;
            if (const SceneObject* dustTemplate = Resources::LoadTemplate("Material/Dust")) {
                PlaceDust(body->Position() - body->Forward() * (width / 2.0f),
                          dustTemplate->LocalScale() * width);
            }
        }
    }

    // A target destroyed outright (sold, gone home, its body removed) is let go like any other.
    if (!target && hadTarget) {
        DropTarget();
    }

    if (!target) {
        AnimationUpdate(moving ? "IsWalking" : "");
        if (!moving) {
            // The pause runs down only while the body stands still, so an animal rests up to a
            // second between walks, and a destination that gets it nowhere is replaced a second
            // later. Offsets start from the body's present place, not from the root, so wandering
            // can drift away from home.
            behaviorTime -= deltaTime;
            if (behaviorTime <= 0.0f) {
                behaviorTime = 1.0f;
                const float x = Random::Range(-moveDistance, moveDistance);
                const float z = Random::Range(-moveDistance, moveDistance);
                MoveTo(body->Position() + Vec3(x, 0.0f, z));
            }
        }
        return;
    }

    AnimationUpdate("IsRunning");
    if (isSeek) {
        seekTime -= deltaTime;
        if (seekTime <= 0.0f) {
            DropTarget();
            return;
        }
        if (IsWild() && InReach()) {
            const Vec3 toTarget = target->Position() - body->Position();
            const bool construction = target->layer == Layers::Construction;
            const float distance = Maths::Distance(body->Position(), target->Position());
            // Inside half the width of a construction its origin may lie in any direction, so the
            // facing test is waived there. For a box 4 wide that means a distance of 2 or less.
            if ((construction && distance <= BoxWidth(*target) / 2.0f) ||
                Maths::Angle(body->Forward(), toTarget) <= BiteAngle) {
                AnimationUpdate("IsAttacking");
                // The flag is read back because AnimationUpdate may leave it off. Without it
                // Update would not skip Behave, and another bite sequence would start each frame.
                if (animationController && animationController->GetBool("IsAttacking")) {
                    Attack();
                }
            } else {
                // A frame of 0.02 s gives the blend a weight of 0.1. The two directions can cancel
                // out, and a zero vector has no rotation to look along, hence the length check.
                const Vec3 facing = Maths::Lerp(body->Forward(), toTarget, deltaTime * TurnRate);
                if (Maths::Magnitude(facing) > 0.0f) {
                    body->SetRotation(Maths::LookRotation(facing));
                }
            }
        }
        // The chase ends at biting distance instead of pressing into the target: agents steer round
        // each other, and one pressing on would circle its target rather than face it.
        pathAgent->stoppingDistance = ReachDistance() * ChaseStopShare;
        MoveTo(target->Position());
    } else {
        pathAgent->stoppingDistance = 0.0f;
        // The flight point lies only the collider's centre height away from the body and is set
        // anew each frame, so the animal keeps running straight away from a moving pursuer. No
        // clock limits a flight; distance or the target's death ends it.
        const Vec3 away = Maths::Normalize(body->Position() - target->Position());
        MoveTo(body->Position() + away * animalCollider->Center().y);
    }

    // TargetIsDead must come first: it is also true for a missing target, which keeps the distance
    // test from reading through an empty reference.
    if (TargetIsDead() || Maths::Distance(body->Position(), target->Position()) > LoseDistance) {
        DropTarget();
    }
}

void Animal::FollowWithIcon() {
    if (!animalIcon || !IsMoving(*pathAgent)) {
        return;
    }
    SceneObject* icon = animalIcon->Object();
    // The marker keeps its height over the body, so it stays in sight above the map.
    const Vec3 over = animalCharacter->Position() + Vec3(0.0f, IconHeight(), 0.0f);
    icon->SetPosition(Maths::Lerp(icon->Position(), over, Time::DeltaTime() * IconFollowRate));
}

// With an own box 1 high and a target 1 wide the reach is 1.5, and the chase stops closing in at
// 1.125. A target without a box counts as a point.
float Animal::ReachDistance() const {
    return (animalCollider ? animalCollider->Size().y : 0.0f) + (target ? BoxWidth(*target) / 2.0f : 0.0f);
}

bool Animal::InReach() const {
    if (!target || !animalCharacter || !animalCollider) {
        return false;
    }
    return Maths::Distance(animalCharacter->Position(), target->Position()) <= ReachDistance();
}

// Checked again after the wind-up, because the target may have moved or turned the animal's flank
// since the bite began.
bool Animal::BiteLands() const {
    if (!target || !animalCharacter) {
        return false;
    }
    const float distance = Maths::Distance(animalCharacter->Position(), target->Position());
    if (target->layer == Layers::Construction && distance <= BoxWidth(*target) / 2.0f) {
        return true;
    }
    return InReach() && Maths::Angle(animalCharacter->Forward(),
                                     target->Position() - animalCharacter->Position()) <= BiteAngle;
}

bool Animal::TargetIsDead() const {
    // The target is the object carrying the collider; health sits in a component on its parent,
    // and the layer tells which component to look for.
    const SceneObject* owner = target ? target->Parent() : nullptr;
    if (owner == nullptr) {
        return true;
    }
    switch (target->layer) {
    case Layers::WildAnimal:
    case Layers::TameAnimal: {
        const Animal* animal = owner->GetComponent<Animal>();
        return animal == nullptr || animal->currentHealth <= 0.0f;
    }
    case Layers::Farmer: {
        const Player* farmer = owner->GetComponent<Player>();
        return farmer == nullptr || farmer->currentHealth <= 0.0f;
    }
    default: {
        const Construction* construction = owner->GetComponent<Construction>();
        return construction == nullptr || construction->currentHealth <= 0.0f;
    }
    }
}

void Animal::DropTarget() {
    target = nullptr;
    // Cleared together with the target, otherwise Behave would take the empty reference for a
    // vanished target and drop it again each frame.
    hadTarget = false;
    if (pathAgent) {
        pathAgent->speed = animalSpeed * WalkFactor;
        pathAgent->stoppingDistance = 0.0f;
    }
    SetZoneActive(true);
}

void Animal::SetZoneActive(bool active) {
    if (BehaviorZone* zone = behaviorZone ? behaviorZone->GetComponent<BehaviorZone>() : nullptr) {
        // A resting zone makes no decisions, but it goes on recording obstacles that enter and
        // leave, so its list is current when it wakes.
        zone->active = active;
    }
}

void Animal::MoveTo(const Vec3& location) {
    if (pathAgent) {
        pathAgent->SetDestination(location);
    }
}

// The zone stays awake during a chase, so something nearer can replace the target; each such call
// restarts the full chase time.
void Animal::Seek(SceneObject* other) {
    target = other;
    hadTarget = other != nullptr;
    seekTime = SeekSeconds;
    if (pathAgent) {
        pathAgent->speed = animalSpeed * RunFactor;
    }
    isSeek = true;
    if (IsWild() && animalAudio && !animalAudio->IsPlaying()) {
        animalAudio->Play();
    }
}

void Animal::Hide(SceneObject* other) {
    // With the zone asleep nothing can redirect a fleeing animal. DropTarget wakes it again.
    SetZoneActive(false);
    target = other;
    hadTarget = other != nullptr;
    if (pathAgent) {
        pathAgent->speed = animalSpeed * RunFactor;
    }
    isSeek = false;
    if (!IsWild() && animalAudio && !animalAudio->IsPlaying()) {
        animalAudio->Play();
    }
}

// One call sets the destination and tests the distance just once, so arrival is noticed only by a
// later call made near home.
void Animal::ReturnHome() {
    if (isStopped || !animalCharacter) {
        return;
    }
    target = nullptr;
    // Left set, this would make Behave call DropTarget, which wakes the zone that is put to sleep
    // here.
    hadTarget = false;
    SetZoneActive(false);
    if (pathAgent) {
        pathAgent->stoppingDistance = 0.0f;
    }
    const Vec3 position = animalCharacter->Position();
    if (!IsWild()) {
        if (!HasBarn()) {
            MoveTo(position); // bred by no barn: a grown animal stays where it is
            return;
        }
        const Vec3 home = BarnPosition();
        MoveTo(home);
        if (GroundDistance(home, position) <= HomeDistance) {
            SellToBarn();
        }
        return;
    }
    const Vec3 home = Object()->Position();
    MoveTo(home);
    if (GroundDistance(home, position) <= HomeDistance) {
        LeaveMap();
    }
}

void Animal::LeaveMap() {
    Gameplay* gameplay = Round();
    if (gameplay != nullptr) {
        // A level 3 animal gives back 4.
        gameplay->currentDifficultLevel -= Weight();
    }
    PlaceDust(Object()->Position(), Vec3(static_cast<float>(level + 1)));
    ShowWildCount(true);
    // This has to stay last, since the component goes with its root. The count above is told to
    // leave this animal out because it still exists at that point.
    DestroyImmediate(Object());
}

void Animal::Attack() {
    StartSequence(AttackSequence());
}

Sequence Animal::AttackSequence() {
    // The bite falls between two equal halves: at animalSpeed 1 each lasts 0.5 s, at 2 each 0.25
    // s. A miss skips the second half and never halts the agent.
    co_await WaitForSeconds(0.5f / animalSpeed);
    if (target && BiteLands()) {
        if (pathAgent) {
            pathAgent->isStopped = true;
        }
        Bite();
        co_await WaitForSeconds(0.5f / animalSpeed);
    }
    // A bite that killed the animal itself (or a pose struck meanwhile) keeps the agent held.
    if (pathAgent && !isStopped) {
        pathAgent->isStopped = false;
    }
    AnimationUpdate("IsRunning");
}

void Animal::Bite() {
    SceneObject* owner = target ? target->Parent() : nullptr;
    if (owner == nullptr) {
        return;
    }
    // The damage depends on full health, not on what is left: an animal with 100 at full health
    // takes 10 per bite even when nearly dead itself.
    const float damage = BiteDamage();
    switch (target->layer) {
    case Layers::TameAnimal:
        if (Animal* animal = owner->GetComponent<Animal>()) {
            animal->ApplyDamage(damage);
        }
        break;
    case Layers::Farmer:
        if (Player* farmer = owner->GetComponent<Player>()) {
            farmer->ApplyDamage(damage);
        }
        break;
    default:
        if (Construction* construction = owner->GetComponent<Construction>()) {
            construction->ApplyDamage(damage);
        }
        break;
    }
}
