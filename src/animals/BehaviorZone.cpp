#include "animals/BehaviorZone.h"

#include "animals/Animal.h"
#include "constructions/Construction.h"
#include "core/Layers.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "player/Player.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

bool IsCandidateLayer(int layer) {
    return layer == Layers::WildAnimal || layer == Layers::TameAnimal || layer == Layers::Farmer ||
           layer == Layers::Construction;
}

// Maths::Distance worked out in place, to the bit: the stays of a chasing animal ask it of every
// collider inside.
inline float DistanceBetween(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return std::sqrt(glm::dot(d, d));
}

bool IsMoving(const PathAgent* agent) {
    return agent != nullptr && agent->Velocity() != Vec3(0.0f);
}

// What the decision needs of a candidate's owner (the component on the parent of its collider's object).
struct Candidate {
    bool found = false;
    bool alive = false;
    bool moving = false;
    int level = 0;
};

Candidate Describe(const SceneObject& object) {
    Candidate candidate;
    const SceneObject* owner = object.Parent();
    if (owner == nullptr) {
        return candidate;
    }
    switch (object.layer) {
    case Layers::WildAnimal:
    case Layers::TameAnimal:
        if (const Animal* animal = owner->GetComponent<Animal>()) {
            candidate = {true, animal->currentHealth > 0.0f, IsMoving(animal->pathAgent.Get()),
                         animal->level};
        }
        break;
    case Layers::Farmer:
        if (const Player* farmer = owner->GetComponent<Player>()) {
            candidate = {true, farmer->currentHealth > 0.0f, IsMoving(farmer->pathAgent.Get()),
                         farmer->level};
        }
        break;
    default:
        if (const Construction* construction = owner->GetComponent<Construction>()) {
            candidate = {true, construction->currentHealth > 0.0f, false, 0};
        }
        break;
    }
    return candidate;
}

} // namespace

void BehaviorZone::Start() {
    const SceneObject* body = Object()->Parent();
    const SceneObject* root = body ? body->Parent() : nullptr;
    thisOwner = root ? root->GetComponent<Animal>() : nullptr;
    active = true;
    // Stays from what lies on the layer ray casts ignore take no turn (OnTriggerStay): the volume's
    // object, which hears its notifications through this component alone, need not be told them.
    if (Collider* volume = Object()->GetComponent<Collider>()) {
        volume->staysIgnoredFrom |= 1 << Layers::IgnoreRaycast;
    }
}

bool BehaviorZone::IsObstacle(const Collider& collider) {
    const SceneObject* object = collider.Object();
    return object->layer == Layers::Default && object->Position().y == ObstacleHeight;
}

void BehaviorZone::OnTriggerEnter(Collider& other) {
    if (IsObstacle(other)) {
        seeList.emplace_back(&other);
    }
}

void BehaviorZone::OnTriggerLeave(Collider& other) {
    if (IsObstacle(other)) {
        const auto found =
            std::find_if(seeList.begin(), seeList.end(),
                         [&other](const Ref<Collider>& obstacle) { return obstacle.Get() == &other; });
        if (found != seeList.end()) {
            seeList.erase(found);
        }
    }
    // Obstacles destroyed while inside never leave: forget them too.
    std::erase_if(seeList, [](const Ref<Collider>& obstacle) { return !obstacle; });
}

void BehaviorZone::FixedUpdate() {
    stepKnown = false; // the physics step that follows moves the bodies
}

void BehaviorZone::OnTriggerStay(Collider& other) {
    // What lies on the layer ray casts ignore (other animals' zones, pickups, missiles, the pet) is
    // neither a candidate nor an obstacle: it takes no turn of the shared timer. Counted, a pickup
    // lying near a wild animal would take every turn and hide a farmer standing beside it.
    if (other.Object()->layer == Layers::IgnoreRaycast) {
        return;
    }
    Evaluate(other);
}

int BehaviorZone::ObstacleCount() const {
    return static_cast<int>(
        std::count_if(seeList.begin(), seeList.end(), [](const Ref<Collider>& o) { return o; }));
}

std::size_t BehaviorZone::OnTriggerStays(Collider* const* others, std::size_t count) {
    // Most of what lies inside is scenery that only counts the timer down; the owner and its target
    // stay as they are until a decision is made, which ends the run.
    Animal* owner = thisOwner.Get();
    if (!active || owner == nullptr) {
        return count;
    }
    const float seconds = Time::DeltaTime();
    const auto decideOn = [&](std::size_t i) {
        behaviorTime = EvaluationSeconds;
        Decide(*owner, *others[i]);
        return i + 1;
    };
    if (!owner->target) {
        for (std::size_t i = 0; i < count; ++i) {
            if (others[i]->Object()->layer == Layers::IgnoreRaycast) {
                continue;
            }
            behaviorTime -= seconds;
            if (!(behaviorTime > 0.0f)) {
                return decideOn(i);
            }
        }
        return count;
    }
    // A chasing animal: only what is nearer than its target counts.
    bool targetKnown = false;
    for (std::size_t i = 0; i < count; ++i) {
        const SceneObject& seen = *others[i]->Object();
        if (seen.layer == Layers::IgnoreRaycast) {
            continue;
        }
        if (!targetKnown) {
            StepTarget(*owner);
            targetKnown = true;
        }
        if (!(DistanceBetween(stepZone, seen.Position()) < stepTargetDistance)) {
            continue;
        }
        behaviorTime -= seconds;
        if (!(behaviorTime > 0.0f)) {
            return decideOn(i);
        }
    }
    return count;
}

void BehaviorZone::StepTarget(const Animal& owner) {
    if (!stepKnown) {
        // Once a physics step: where the zone stands and how far its animal's target is.
        stepZone = Object()->Position();
        stepTargetDistance = Maths::Distance(stepZone, owner.target->Position());
        stepTarget = owner.target;
        stepKnown = true;
    } else if (stepTarget != owner.target) {
        stepTargetDistance = Maths::Distance(stepZone, owner.target->Position());
        stepTarget = owner.target;
    }
}

void BehaviorZone::Evaluate(Collider& other) {
    Animal* owner = thisOwner.Get();
    if (!active || owner == nullptr) {
        return;
    }
    // A chasing animal only turns to something nearer than what it chases. World positions are
    // worked out only when needed: most calls just count the timer down.
    if (owner->target) {
        StepTarget(*owner);
        if (!(Maths::Distance(stepZone, other.Object()->Position()) < stepTargetDistance)) {
            return;
        }
    }
    behaviorTime -= Time::DeltaTime();
    if (behaviorTime > 0.0f) {
        return;
    }
    behaviorTime = EvaluationSeconds;
    Decide(*owner, other);
}

void BehaviorZone::Decide(Animal& ownerAnimal, Collider& other) {
    Animal* owner = &ownerAnimal;
    const Vec3 zone = Object()->Position();
    const Vec3 position = other.Object()->Position();

    const int layer = other.Object()->layer;
    const int ownLayer = owner->Object()->layer;
    if (!IsCandidateLayer(layer) || layer == ownLayer) {
        return;
    }
    LookFromEye();
    const bool seen = Maths::Angle(Object()->Forward(), position - eyePosition) <= 90.0f && CanSee(other);
    const Candidate candidate = Describe(*other.Object());
    const bool heard = !seen && layer != Layers::Construction &&
                       Maths::Distance(zone, position) <= HearingDistance && candidate.moving;
    if ((!seen && !heard) || !candidate.found || !candidate.alive) {
        return;
    }

    SceneObject* found = other.Object();
    if (ownLayer == Layers::WildAnimal) {
        if (layer == Layers::TameAnimal || layer == Layers::Farmer) {
            // Equal levels: a wild animal attacks.
            if (owner->level >= candidate.level) {
                owner->Seek(found);
            } else {
                owner->Hide(found);
            }
        } else if (layer == Layers::Construction && seen) {
            owner->Seek(found);
        }
    } else if (layer == Layers::WildAnimal) {
        // Equal levels: a tame animal flees.
        if (owner->level > candidate.level) {
            owner->Seek(found);
        } else {
            owner->Hide(found);
        }
    }
}

void BehaviorZone::LookFromEye() {
    const Animal* owner = thisOwner.Get();
    const float height = owner && owner->animalCollider ? owner->animalCollider->Center().y : 0.0f;
    eyePosition = Object()->Position() + Maths::Normalize(Object()->Forward()) * height;
}

Vec3 BehaviorZone::PerpendicularVector(const Vec3& v) {
    return Vec3(-v.z, v.y, v.x);
}

bool BehaviorZone::ClockWise(const Vec3& a, const Vec3& b, const Vec3& c) {
    return (b.z - a.z) * c.x + (c.z - b.z) * a.x + (a.z - c.z) * b.x > 0.0f;
}

float BehaviorZone::Bearing(const Vec3& point) const {
    const Vec3 zone = Object()->Position();
    const Vec3 forward = Object()->Forward();
    const float theta = Maths::Angle(forward, point - eyePosition);
    if (ClockWise(zone, zone + forward, point)) {
        return std::min(90.0f + theta, 180.0f);
    }
    return std::max(90.0f - theta, 0.0f);
}

void BehaviorZone::Calculate(const Collider& other, float& leftAngle, float& rightAngle) const {
    const Vec3 centre = other.Object()->Position();
    const Vec3 n = Maths::Normalize(centre - eyePosition);
    const Vec3 p = PerpendicularVector(n);
    const Vec3 a = centre - p;
    const Vec3 b = centre + p;
    const bool aClockwise = ClockWise(Object()->Position(), centre, a);
    leftAngle = Bearing(aClockwise ? b : a);
    rightAngle = Bearing(aClockwise ? a : b);
}

bool BehaviorZone::CanSee(const Collider& other) const {
    const Vec3 zone = Object()->Position();
    const float distance = Maths::Distance(zone, other.Object()->Position());
    std::array<bool, Bearings> flags{};
    float left = 0.0f;
    float right = 0.0f;
    Calculate(other, left, right);
    const int first = Maths::RoundToInt(left);
    const int last = Maths::RoundToInt(right);
    for (int i = first; i <= last; ++i) {
        flags[static_cast<std::size_t>(i)] = true;
    }
    for (const Ref<Collider>& obstacle : seeList) {
        if (!obstacle || !(Maths::Distance(zone, obstacle->Object()->Position()) < distance)) {
            continue;
        }
        float k = 0.0f;
        float m = 0.0f;
        Calculate(*obstacle, k, m);
        const int from = Maths::RoundToInt(k);
        const int to = Maths::RoundToInt(m);
        if (first <= from && from <= last) {
            for (int i = from; i <= std::min(to, last); ++i) {
                flags[static_cast<std::size_t>(i)] = false;
            }
        } else if (first <= to && to <= last) {
            for (int i = std::max(from, first); i <= to; ++i) {
                flags[static_cast<std::size_t>(i)] = false;
            }
        } else if (from <= first && to >= last) {
            return false; // the obstacle covers the whole candidate
        }
    }
    for (int i = first; i <= last; ++i) {
        if (flags[static_cast<std::size_t>(i)]) {
            return true;
        }
    }
    return false;
}
