#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

class RigidBody;
class PhysicsWorld;

// A shape on a scene object that trigger volumes and ray casts see, on the object's physics layer
// (SceneObject::layer). It takes part while it is enabled and its object is active in the hierarchy.
//
// Sizes are in the object's local units: the object's world scale applies (a sphere takes the largest
// of the three). Rotation and position come from the object; `Center` is an offset in local units.
//
// Trigger notifications (OnTriggerEnter, OnTriggerStay, OnTriggerLeave on every component of both
// objects) are raised for a pair of overlapping colliders when at least one is a trigger and at least
// one has a RigidBody on its object or an ancestor. Colliders under the same RigidBody never pair.
class Collider : public Component {
public:
    enum class Shape { Box, Sphere };

    ~Collider() override;

    // A trigger volume reports what overlaps it; every collider here is a volume only, nothing is
    // pushed apart, so the flag decides which pairs are reported.
    bool isTrigger = false;
    // Physics layers (bit n for layer n) whose colliders' stay notifications this collider's object
    // does without: the world may leave those stays out on this side, and does where that saves a
    // delivery. Enters and leaves always come. Read, like the layer and the trigger flag, whenever the
    // collider is placed.
    int staysIgnoredFrom = 0;

    Shape GetShape() const { return shape; }
    Vec3 Center() const { return center; }
    void SetCenter(const Vec3& value);

    // The nearest enabled RigidBody on this object or an ancestor, or none.
    RigidBody* AttachedRigidBody() const;

protected:
    explicit Collider(Shape kind) : shape(kind) { physicsRole = PhysicsRole::Collider; }
    Collider(const Collider& other) = default;

    void OnEnable() override;
    void OnDisable() override;
    // Lets the physics world pick up a new size or centre.
    void ShapeChanged();

    Vec3 center{0.0f};
    bool shapeGiven = false; // copied into clones, so a configured template keeps its shape

private:
    friend class PhysicsWorld;

    // The collider's entry in the physics world while it takes part. A copy (a clone) starts outside.
    struct Entry {
        int slot = -1;
        Entry() = default;
        Entry(const Entry&) {}
        Entry& operator=(const Entry&) = delete;
    };

    Shape shape;
    Entry entry;
};
