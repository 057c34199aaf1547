#pragma once

#include "core/Maths.h"
#include "platform/scene/Ref.h"
#include "platform/ui/UiControl.h"

class RectTransform;

// The on-screen stick: a round background with a handle that follows the finger (or the mouse)
// within the background's radius and springs back to the centre when released. Its axes run from
// -1 to 1 and together never exceed length 1, so a push past the rim reads as the rim.
class Joystick final : public UiControl {
public:
    // The handle moved by the finger; a child element anchored at the background's centre.
    Ref<RectTransform> handle;
    // How far the handle reaches, as a fraction of the background's radius.
    float handleRange = 1.0f;
    // Pushes shorter than this (a fraction of the reach) read as rest.
    float deadZone = 0.0f;

    float Horizontal() const { return input.x; }
    float Vertical() const { return input.y; }
    Vec2 Direction() const { return input; }
    bool IsHeld() const { return held; }
    // The handle's reach in the joystick's own units.
    float Radius() const;

    bool HoldsPointer() const override { return true; }

private:
    void OnPointerDown(PointerEvent& event, const Vec2& local) override;
    void OnPointerMove(PointerEvent& event, const Vec2& local) override;
    void OnPointerUp(PointerEvent& event, bool isClick) override;
    void OnDisable() override { Release(); }
    void Follow(const Vec2& local);
    void Release();

    Vec2 input{0.0f};
    bool held = false;
    int pointerId = 0;
};
