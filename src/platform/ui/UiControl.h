#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

struct PointerEvent;

// An element that acts on the pointer itself (buttons, dropdowns, the joystick). A press goes to the
// nearest control at or above the element under the pointer, and that control keeps the pointer
// until it is lifted. Points are in the control's own coordinates, relative to its pivot.
class UiControl : public Component {
public:
    // Controls that follow the pointer (the joystick) keep its movement: no drag starts from them.
    virtual bool HoldsPointer() const { return false; }

protected:
    friend class UserInterface;

    virtual void OnPointerDown(PointerEvent& /*event*/, const Vec2& /*local*/) {}
    virtual void OnPointerMove(PointerEvent& /*event*/, const Vec2& /*local*/) {}
    // `isClick`: lifted over the control, and no drag took the gesture.
    virtual void OnPointerUp(PointerEvent& /*event*/, bool /*isClick*/) {}
};
