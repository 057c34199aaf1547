/*
 * Turns one finger's position into a stick direction. The first pointer down claims the stick, and
 * moves and lifts of others are ignored until Release; Follow sets both the input and the handle.
 */
#include "platform/ui/Joystick.h"

#include "platform/scene/PointerEvent.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

float Joystick::Radius() const {
    const RectTransform* rect = Object()->GetComponent<RectTransform>();
    if (rect == nullptr) {
        return 0.0f;
    }
    const Vec2 size = rect->Size();
    // The shorter side sets the reach: 200 x 160 with a handle range of 0.5 gives 40.
    return std::min(size.x, size.y) * 0.5f * handleRange;
}

void Joystick::OnPointerDown(PointerEvent& event, const Vec2& local) {
    if (held) {
        return; // the first finger keeps the stick
    }
    held = true;
    pointerId = event.pointerId;
    Follow(local);
}

void Joystick::OnPointerMove(PointerEvent& event, const Vec2& local) {
    if (held && event.pointerId == pointerId) {
        Follow(local);
    }
}

void Joystick::OnPointerUp(PointerEvent& event, bool /*isClick*/) {
    if (held && event.pointerId == pointerId) {
        Release();
    }
}

void Joystick::Follow(const Vec2& local) {
    const RectTransform* rect = Object()->GetComponent<RectTransform>();
    const float radius = Radius();
    // Also keeps the division by the radius below from dividing by zero.
    if (rect == nullptr || radius <= 0.0f) {
        input = Vec2(0.0f);
        return;
    }
    const Vec2 centre = (rect->LocalMin() + rect->LocalMax()) * 0.5f;
    Vec2 push = (local - centre) / radius;
    const float length = glm::length(push);
    // With a radius of 100, a finger at (300, 400) from the centre gives (3, 4), length 5, cut to
    // (0.6, 0.8).
    if (length > 1.0f) {
        push /= length;
    }
    // Input is not rescaled past the dead zone: with a zone of 0.2, a push of 0.25 reads as 0.25.
    input = length < deadZone ? Vec2(0.0f) : push;
    if (RectTransform* knob = handle.Get()) {
        knob->SetAnchoredPosition(push * radius); // the handle follows the finger even inside the dead zone
    }
}

void Joystick::Release() {
    held = false;
    input = Vec2(0.0f);
    if (RectTransform* knob = handle.Get()) {
        knob->SetAnchoredPosition(Vec2(0.0f));
    }
}
