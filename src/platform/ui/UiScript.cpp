/*
 * Finds interface elements, works out where they lie on the screen and builds the input that
 * presses them there. The point functions take a position in an element's local rectangle and pass
 * it through its RectTransform to the screen. The touch and mouse functions change nothing when
 * called: they return closures that edit the InputState they are later run on. A touch is known by
 * its finger id, so the down, move and up steps of one gesture must share an id and run in that
 * order. WhyNotPressable tests a button with the same hit test that routes real presses.
 */
#include "platform/ui/UiScript.h"

#include "platform/scene/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UserInterface.h"

#include <algorithm>

namespace UiScript {

namespace {

bool OnEnabledCanvas(const SceneObject& object) {
    const Canvas* root = UiLayout::RootCanvasOf(&object);
    return root != nullptr && root->IsActiveAndEnabled();
}

Touch* FindTouch(InputState& input, int fingerId) {
    for (Touch& touch : input.touches) {
        if (touch.fingerId == fingerId) {
            return &touch;
        }
    }
    return nullptr;
}

} // namespace

Button* FindButton(const Scene& scene, std::string_view path) {
    const SceneObject* object = scene.Find(path);
    return object != nullptr ? object->GetComponent<Button>() : nullptr;
}

// An interactable match ends the search at once; the first one that is not interactable is only
// remembered. With matches A (off), B (off) and C (on) the result is C; without C it is A, and
// null if nothing matches.
Button* FindButtonBoundTo(const Scene& scene, std::string_view operation) {
    Button* fallback = nullptr;
    for (Button* button : scene.FindComponents<Button>()) {
        if (!button->onClick.IsBoundTo(operation) || !OnEnabledCanvas(*button->Object())) {
            continue;
        }
        if (button->interactable) {
            return button;
        }
        if (fallback == nullptr) {
            fallback = button;
        }
    }
    return fallback;
}

bool ScreenPoint(const SceneObject& element, const Vec2& fraction, Vec2& screenPoint) {
    const RectTransform* rect = element.GetComponent<RectTransform>();
    if (rect == nullptr) {
        return false;
    }
    // Mixes each axis on its own: a rectangle from (-80, -20) to (80, 20) with fraction (0.25,
    // 0.5) gives (-40, 0). Fractions outside 0..1 are not clamped and land outside the rectangle.
    const Vec2 local = glm::mix(rect->LocalMin(), rect->LocalMax(), fraction);
    return rect->LocalToScreenPoint(local, screenPoint);
}

bool ScreenCentre(const SceneObject& element, Vec2& screenPoint) {
    return ScreenPoint(element, Vec2(0.5f), screenPoint);
}

bool DropdownRowPoint(const Dropdown& dropdown, int row, Vec2& screenPoint) {
    const RectTransform* rect = dropdown.Object()->GetComponent<RectTransform>();
    Vec2 min;
    Vec2 max;
    if (rect == nullptr || !dropdown.RowRect(row, min, max)) {
        return false;
    }
    return rect->LocalToScreenPoint((min + max) * 0.5f, screenPoint);
}

bool JoystickPoint(const Joystick& joystick, const Vec2& axes, Vec2& screenPoint) {
    const RectTransform* rect = joystick.Object()->GetComponent<RectTransform>();
    if (rect == nullptr) {
        return false;
    }
    // The middle of the rectangle, not the local origin, which lies elsewhere when the pivot is
    // off centre. With a radius of 50, axes (1, 0) give a point 50 local units to the right of it.
    const Vec2 centre = (rect->LocalMin() + rect->LocalMax()) * 0.5f;
    return rect->LocalToScreenPoint(centre + axes * joystick.Radius(), screenPoint);
}

Vec2 ReferenceToScreen(const Vec2& reference) {
    const Vec2 screen = UiLayout::ScreenSize();
    // Each axis scales separately, so (480, 270) on a 1280 x 720 screen becomes (320, 180), and a
    // screen of another shape stretches the two differently.
    return reference * screen / Vec2(Canvas::ReferenceWidth, Canvas::ReferenceHeight);
}

InputStep TouchDown(int fingerId, const Vec2& screenPoint) {
    return [fingerId, screenPoint](InputState& input) {
        if (Touch* existing = FindTouch(input, fingerId)) {
            existing->phase = TouchPhase::Ended; // a finger put down again was lifted first
        }
        Touch touch;
        touch.fingerId = fingerId;
        touch.position = screenPoint;
        touch.phase = TouchPhase::Began;
        // Drops the old entry for this finger before adding the new one, so that an id is in the
        // list once and FindTouch cannot return a stale touch.
        std::erase_if(input.touches, [fingerId](const Touch& t) { return t.fingerId == fingerId; });
        input.touches.push_back(touch);
    };
}

InputStep TouchMove(int fingerId, const Vec2& screenPoint) {
    return [fingerId, screenPoint](InputState& input) {
        if (Touch* touch = FindTouch(input, fingerId)) {
            // The delta needs the old position, so it is taken before the position is overwritten.
            // A finger that is not down is ignored.
            touch->deltaPosition = screenPoint - touch->position;
            touch->position = screenPoint;
            touch->phase = TouchPhase::Moved;
        }
    };
}

// The touch stays in the list, marked Ended, because the router has to see that phase to finish
// the gesture with a click.
InputStep TouchUp(int fingerId, const Vec2& screenPoint) {
    return [fingerId, screenPoint](InputState& input) {
        if (Touch* touch = FindTouch(input, fingerId)) {
            touch->deltaPosition = screenPoint - touch->position;
            touch->position = screenPoint;
            touch->phase = TouchPhase::Ended;
        }
    };
}

InputStep MouseDown(const Vec2& screenPoint) {
    return [screenPoint](InputState& input) {
        input.mousePosition = screenPoint;
        input.mouseHeld = true;
        input.mousePressedThisFrame = true;
    };
}

InputStep MouseMove(const Vec2& screenPoint) {
    return [screenPoint](InputState& input) { input.mousePosition = screenPoint; };
}

InputStep MouseUp(const Vec2& screenPoint) {
    return [screenPoint](InputState& input) {
        input.mousePosition = screenPoint;
        input.mouseHeld = false;
        input.mouseReleasedThisFrame = true;
    };
}

// The checks run from the broadest cause to the narrowest, and the first that fails gives the
// answer. UserInterface::PressDefaultButton relies on the empty string meaning that the button can
// be pressed.
std::string WhyNotPressable(const Button& button) {
    const SceneObject* object = button.Object();
    if (!button.IsActiveAndEnabled()) {
        return "it is not active";
    }
    if (!OnEnabledCanvas(*object)) {
        return "its canvas is disabled or missing";
    }
    if (!button.interactable) {
        return "it is not interactable";
    }
    Vec2 centre;
    if (!ScreenCentre(*object, centre)) {
        return "it has no rectangle on the screen";
    }
    const Vec2 screen = UiLayout::ScreenSize();
    if (centre.x < 0.0f || centre.y < 0.0f || centre.x > screen.x || centre.y > screen.y) {
        return "its centre is off the screen";
    }
    const UserInterface* ui = UserInterface::Current();
    const SceneObject* under = ui != nullptr ? ui->ElementAt(centre) : nullptr;
    if (under == nullptr) {
        return "nothing under its centre takes taps (no image with raycastTarget)";
    }
    // A hit on a child, such as a label inside the button, counts as the button, since a press
    // there climbs to the nearest control above it.
    if (under != object && !under->IsChildOf(object)) {
        return "it is covered by " + under->Path();
    }
    return "";
}

} // namespace UiScript
