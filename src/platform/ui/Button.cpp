/*
 * Turns presses and lifts into clicks and a tint. The count of holding pointers picks the tint,
 * and a lift that is a click goes through Click.
 */
#include "platform/ui/Button.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"

void Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) {
        return;
    }
    ++clickCount;
    onClick.Invoke();
}

Color Button::CurrentTint() const {
    if (!interactable) {
        return disabledColor;
    }
    return IsPressed() ? pressedColor : normalColor;
}

Image* Button::TargetImage() const {
    if (Image* target = targetGraphic.Get()) {
        return target;
    }
    return Object() != nullptr ? Object()->GetComponent<Image>() : nullptr;
}

void Button::OnPointerDown(PointerEvent& /*event*/, const Vec2& /*local*/) {
    ++pressCount;
}

void Button::OnPointerUp(PointerEvent& /*event*/, bool isClick) {
    // OnDisable zeroes the count, so a lift arriving after it must not take the count to -1.
    if (pressCount > 0) {
        --pressCount;
    }
    if (isClick) {
        Click();
    }
}
