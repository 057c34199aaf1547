/*
 * Converts between screen pixels and world space for a perspective camera, and finds the scene's
 * camera. ScreenPointToRay and WorldToScreenPoint are inverse mappings built on the same
 * half-angle tangent from VerticalFieldOfView, so a change to the projection in one must be
 * matched in the other. Both work in the camera's local space, where z runs along its forward.
 */
#include "platform/render/Rendering.h"

#include "platform/scene/Engine.h"
#include "platform/scene/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

Camera::Ray Camera::ScreenPointToRay(const Vec2& screenPoint) const {
    const SceneObject* self = Object();
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    // Normalised device coordinates, -1..1, y up.
    const float ndcX = (screenPoint.x / width) * 2.0f - 1.0f;
    const float ndcY = (screenPoint.y / height) * 2.0f - 1.0f;
    const float aspect = width / height;
    const float tanHalf = std::tan(VerticalFieldOfView(aspect) * 0.5f * Maths::Deg2Rad);
    const Vec3 local{ndcX * tanHalf * aspect, ndcY * tanHalf, 1.0f};
    Ray ray;
    ray.origin = self->Position();
    ray.direction = Maths::Normalize(self->Rotation() * local);
    return ray;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const SceneObject* self = Object();
    const Vec3 local = glm::inverse(self->Rotation()) * (world - self->Position());
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const float aspect = width / height;
    const float tanHalf = std::tan(VerticalFieldOfView(aspect) * 0.5f * Maths::Deg2Rad);
    // A point level with the camera has no projection and would divide by almost zero, so the
    // screen centre with depth 0 is returned.
    if (std::abs(local.z) < 1e-6f) {
        return {width * 0.5f, height * 0.5f, 0.0f};
    }
    const float ndcX = local.x / (local.z * tanHalf * aspect);
    const float ndcY = local.y / (local.z * tanHalf);
    return {(ndcX + 1.0f) * 0.5f * width, (ndcY + 1.0f) * 0.5f * height, local.z};
}

float Camera::VerticalFieldOfView(float aspect) const {
    if (minimumAspect <= 0.0f || aspect <= 0.0f || aspect >= minimumAspect) {
        return fieldOfView;
    }
    // Keeps the horizontal tangent of minimumAspect: 40 degrees with a minimumAspect of 1.5 on an
    // aspect of 0.75 doubles tan(20°) from 0.364 to 0.728, giving about 72 degrees.
    const float tanHalf = std::tan(fieldOfView * 0.5f * Maths::Deg2Rad) * minimumAspect / aspect;
    return std::min(2.0f * std::atan(tanHalf) * Maths::Rad2Deg, 170.0f);
}

Camera* Camera::Main() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? engine->GetScene().FindComponent<Camera>() : nullptr;
}
