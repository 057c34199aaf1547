/*
 * Turns gestures into input events queued on the headless back end, running one frame after each
 * so that the interface handles them in order. Taps, clicks and drags are built from the
 * single-frame methods, and the button and dropdown helpers find a screen point and tap it.
 * Because frames run inside these calls, game code may change or remove objects meanwhile, so the
 * helpers look again at what they hold after a tap. Only joystick fingers are remembered between
 * calls.
 */
#include "support/UiDriver.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiScript.h"
#include "platform/ui/UserInterface.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Describe(const Vec2& point) {
    return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

} // namespace

Vec2 UiDriver::ToScreen(const Vec2& reference) {
    return UiScript::ReferenceToScreen(reference);
}

void UiDriver::TouchDown(int fingerId, const Vec2& screenPoint) {
    UserInterface::Current(); // the interface routes from this frame on, canvas or not
    world.Backend().QueueInput(UiScript::TouchDown(fingerId, screenPoint));
    world.Frames(1);
}

void UiDriver::TouchMove(int fingerId, const Vec2& screenPoint) {
    world.Backend().QueueInput(UiScript::TouchMove(fingerId, screenPoint));
    world.Frames(1);
}

void UiDriver::TouchUp(int fingerId, const Vec2& screenPoint) {
    world.Backend().QueueInput(UiScript::TouchUp(fingerId, screenPoint));
    world.Frames(1);
}

void UiDriver::MouseDown(const Vec2& screenPoint) {
    // Asked for before the event is queued, as in TouchDown. MouseMove and MouseUp leave this out,
    // so a gesture has to begin with a press.
    UserInterface::Current();
    world.Backend().QueueInput(UiScript::MouseDown(screenPoint));
    world.Frames(1);
}

void UiDriver::MouseMove(const Vec2& screenPoint) {
    world.Backend().QueueInput(UiScript::MouseMove(screenPoint));
    world.Frames(1);
}

void UiDriver::MouseUp(const Vec2& screenPoint) {
    world.Backend().QueueInput(UiScript::MouseUp(screenPoint));
    world.Frames(1);
}

// Takes two frames, so the press and the release are seen in separate input steps.
void UiDriver::TapAt(const Vec2& screenPoint, int fingerId) {
    TouchDown(fingerId, screenPoint);
    TouchUp(fingerId, screenPoint);
}

void UiDriver::Tap(const Vec2& referencePoint, int fingerId) {
    TapAt(ToScreen(referencePoint), fingerId);
}

void UiDriver::ClickAt(const Vec2& screenPoint) {
    MouseDown(screenPoint);
    MouseUp(screenPoint);
}

void UiDriver::DragThrough(const std::vector<Vec2>& screenPoints, int fingerId) {
    // An empty path sends no input, since there is no first point to press. Three points take four
    // frames: down at the first, moves to the second and third, up at the third. A single point
    // amounts to a tap.
    if (screenPoints.empty()) {
        return;
    }
    TouchDown(fingerId, screenPoints.front());
    for (std::size_t i = 1; i < screenPoints.size(); ++i) {
        TouchMove(fingerId, screenPoints[i]);
    }
    TouchUp(fingerId, screenPoints.back());
}

void UiDriver::Drag(const std::vector<Vec2>& referencePoints, int fingerId) {
    // All points are converted before the first frame runs, so one screen size applies to the
    // whole drag.
    std::vector<Vec2> onScreen;
    for (const Vec2& point : referencePoints) {
        onScreen.push_back(ToScreen(point));
    }
    DragThrough(onScreen, fingerId);
}

void UiDriver::MouseDragThrough(const std::vector<Vec2>& screenPoints) {
    if (screenPoints.empty()) {
        return;
    }
    MouseDown(screenPoints.front());
    for (std::size_t i = 1; i < screenPoints.size(); ++i) {
        MouseMove(screenPoints[i]);
    }
    MouseUp(screenPoints.back());
}

bool UiDriver::Press(Button& button, int fingerId) {
    // The path is copied now because the failure message needs it after the tap, when the button
    // may no longer exist.
    const std::string path = button.Object()->Path();
    // Checked before any input is sent, so a button that cannot be pressed gets no touch and the
    // failure gives the reason.
    if (const std::string why = UiScript::WhyNotPressable(button); !why.empty()) {
        ADD_FAILURE() << "cannot press " << path << ": " << why;
        return false;
    }
    Vec2 centre;
    UiScript::ScreenCentre(*button.Object(), centre);
    // The reference tells after the tap whether the button still exists; the plain reference
    // passed in could not.
    const Ref<Button> pressed(&button);
    // The click count is the proof of a press. If it stays the same on a button that still exists,
    // the tap did not reach it.
    const long long before = button.ClickCount();
    TapAt(centre, fingerId);
    if (!pressed || pressed->ClickCount() == before) {
        // The button may be gone because its own binding removed it; that still was a press.
        if (!pressed) {
            return true;
        }
        ADD_FAILURE() << "the tap at " << Describe(centre) << " did not press " << path;
        return false;
    }
    return true;
}

bool UiDriver::PressButton(std::string_view path, int fingerId) {
    Button* button = UiScript::FindButton(world.GetScene(), path);
    if (button == nullptr) {
        ADD_FAILURE() << "no active button at \"" << path << "\"";
        return false;
    }
    return Press(*button, fingerId);
}

bool UiDriver::PressButtonBoundTo(std::string_view operation, int fingerId) {
    Button* button = UiScript::FindButtonBoundTo(world.GetScene(), operation);
    if (button == nullptr) {
        ADD_FAILURE() << "no active button is bound to " << operation;
        return false;
    }
    return Press(*button, fingerId);
}

bool UiDriver::ChooseDropdownOption(std::string_view path, int index, int fingerId) {
    const SceneObject* object = world.GetScene().Find(path);
    Dropdown* dropdown = object != nullptr ? object->GetComponent<Dropdown>() : nullptr;
    if (dropdown == nullptr) {
        ADD_FAILURE() << "no active dropdown at \"" << path << "\"";
        return false;
    }
    const Ref<Dropdown> held(dropdown);
    // The opening tap is made only when the list is closed, so the call works from either state:
    // four frames from closed, two from open.
    if (!dropdown->IsExpanded()) {
        Vec2 centre;
        if (!UiScript::ScreenCentre(*object, centre)) {
            ADD_FAILURE() << "dropdown \"" << path << "\" is not on the screen";
            return false;
        }
        TapAt(centre, fingerId);
    }
    // Frames have run since the dropdown was found, so both its existence and its state are
    // checked again.
    if (!held || !held->IsExpanded()) {
        ADD_FAILURE() << "a tap on dropdown \"" << path << "\" did not open its list";
        return false;
    }
    // The row's point is looked up only now, when the list is known to be open.
    Vec2 row;
    if (!UiScript::DropdownRowPoint(*held, index, row)) {
        ADD_FAILURE() << "dropdown \"" << path << "\" has no option " << index;
        return false;
    }
    TapAt(row, fingerId);
    // Success needs the dropdown to survive, its list to have closed and its value to be the
    // index. A miss at this last step returns false without recording a failure, so callers must
    // check the result, as ShopWorld::Sort does.
    return held && !held->IsExpanded() && held->Value() == index;
}

bool UiDriver::HoldJoystick(const Joystick& joystick, const Vec2& axes, int fingerId) {
    Vec2 centre;
    Vec2 pushed;
    // Both points are worked out before any touch, so a joystick that is off the screen leaves no
    // finger down.
    if (!UiScript::JoystickPoint(joystick, Vec2(0.0f), centre) ||
        !UiScript::JoystickPoint(joystick, axes, pushed)) {
        ADD_FAILURE() << "the joystick " << joystick.Object()->Path() << " is not on the screen";
        return false;
    }
    // A new finger lands on the centre and then moves, which takes two frames. A finger already
    // held only moves, in one frame.
    if (!joystickFingers.contains(fingerId)) {
        TouchDown(fingerId, centre);
    }
    TouchMove(fingerId, pushed);
    // The last point is kept so that the release happens where the finger is.
    joystickFingers[fingerId] = pushed;
    return true;
}

void UiDriver::ReleaseJoystick(int fingerId) {
    // A finger that is not held is ignored. The point is copied before erase, which invalidates
    // the iterator. Lifting the finger with TouchUp instead would leave its entry here, and the
    // next push would send a move without a press.
    if (auto held = joystickFingers.find(fingerId); held != joystickFingers.end()) {
        const Vec2 at = held->second;
        joystickFingers.erase(held);
        TouchUp(fingerId, at);
    }
}
