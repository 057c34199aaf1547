#pragma once

#include "platform/physics/Collider.h"

// A ball of `Radius` local units about `Center`. Under a non-uniform scale it grows with the largest
// of the three scale factors, so it always encloses what it was sized for.
class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}

    float Radius() const { return radius; }
    void SetRadius(float value);

private:
    float radius = 0.5f;
};
