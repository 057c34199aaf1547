/*
 * Changes the sphere's radius, marks its shape as given and reports the change; a non-finite value
 * alters nothing.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/scene/Log.h"

#include <cmath>

void SphereCollider::SetRadius(float value) {
    if (!std::isfinite(value)) {
        Log::Warning("SphereCollider::SetRadius: the radius must be finite; the sphere keeps its old radius");
        return;
    }
    radius = value;
    shapeGiven = true;
    ShapeChanged();
}
