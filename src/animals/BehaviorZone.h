#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <vector>

class Animal;
class Collider;
class SceneObject;

// An animal's perception: a trigger volume on a child of the animal's body, so it moves and turns with
// the body. At most about once a second it picks one collider inside it, and when that is something
// the animal sees or hears and cares about, tells the animal to chase it (`Animal::Seek`) or to flee
// from it (`Animal::Hide`).
//
// Sight works in bearings across the front half of the view: 0 to 180 degrees, 90 straight ahead,
// below 90 counter-clockwise and above 90 clockwise of the forward direction, seen from above. Every
// candidate and obstacle counts as a bar two units wide, square to the line of sight; a candidate is
// seen while one whole degree of it is not behind a nearer obstacle (scenery on layer 0 at height 1).
// Hearing: a moving candidate within 2 units.
class BehaviorZone final : public Component {
public:
    static constexpr float Radius = 4.0f; // of the trigger sphere; a farther target is dropped anyway
    static constexpr float HearingDistance = 2.0f;   //
    static constexpr float EvaluationSeconds = 1.0f; // between two decisions, shared by all colliders inside
    static constexpr float ObstacleHeight = 1.0f;    // scenery that hides stands exactly this high
    static constexpr int Bearings = 181;             // whole degrees 0 to 180

    // --- data model, in declaration order ------------------------------------------------------
private:
    Ref<Animal> thisOwner; // the animal: the Animal on the root, the parent of the body
public:
    bool active = true; // false: decides nothing (the animal flees or goes home)
private:
    std::vector<Ref<Collider>> seeList; // the obstacles inside the volume
    Vec3 eyePosition{0.0f};             // the eye of the last evaluation
    float behaviorTime = 0.0f;          // to the next evaluation

public:
    // Whether `other` shows through the obstacles from the eye of the last evaluation.
    bool CanSee(const Collider& other) const;
    // The bearings of the counter-clockwise and the clockwise edge of `other` from the eye.
    void Calculate(const Collider& other, float& leftAngle, float& rightAngle) const;
    static Vec3 PerpendicularVector(const Vec3& v);
    // Whether c lies clockwise of the directed line a -> b, seen from above (x and z only).
    static bool ClockWise(const Vec3& a, const Vec3& b, const Vec3& c);

    // The eye of an evaluation: ahead of the zone by the height of the owner's collider centre.
    void LookFromEye();
    Vec3 EyePosition() const { return eyePosition; }
    int ObstacleCount() const;
    // Seconds to the next evaluation; setting it starts the shared timer afresh.
    float BehaviorTime() const { return behaviorTime; }
    void SetBehaviorTime(float seconds) { behaviorTime = seconds; }
    Animal* Owner() const { return thisOwner.Get(); }

private:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void FixedUpdate() override;
    void OnTriggerLeave(Collider& other) override;

    std::size_t OnTriggerStays(Collider* const* others, std::size_t count) override;

    void Evaluate(Collider& other);
    // Where the zone stands this step and how far the owner's target is (it has one).
    void StepTarget(const Animal& owner);
    // The evaluation of `other` once the timer has run out on it.
    void Decide(Animal& owner, Collider& other);
    float Bearing(const Vec3& point) const;
    static bool IsObstacle(const Collider& collider);

    // Worked out once a physics step, for the test against the target every collider inside meets.
    bool stepKnown = false;
    Vec3 stepZone{0.0f};
    float stepTargetDistance = 0.0f;
    Ref<SceneObject> stepTarget;
};
