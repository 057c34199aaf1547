#pragma once

#include "core/Maths.h"

#include <map>
#include <string_view>
#include <vector>

class Button;
class HeadlessWorld;
class Joystick;

// Acts on the interface of a headless world the way a player would: every press is a real touch (or
// mouse press) queued on the headless back end and routed by the interface, one input step per
// frame. Helpers that can miss (a covered button, a closed dropdown) fail the test with the reason
// and return false.
class UiDriver {
public:
    explicit UiDriver(HeadlessWorld& headless) : world(headless) {}

    // Reference pixels (1920 x 1080, origin bottom-left) to the current screen's pixels.
    static Vec2 ToScreen(const Vec2& reference);

    // Taps the centre of the button at a node path from the top of the scene; true when the tap
    // called its bindings.
    bool PressButton(std::string_view path, int fingerId = 0);
    // Taps the first active button bound to an operation ("Gameplay.StartRound").
    bool PressButtonBoundTo(std::string_view operation, int fingerId = 0);
    bool Press(Button& button, int fingerId = 0);
    // Picks an option of the dropdown at a node path: a tap on it, then a tap on the option's row.
    bool ChooseDropdownOption(std::string_view path, int index, int fingerId = 0);

    // A tap: down one frame, up the next, at a screen point or a reference point.
    void TapAt(const Vec2& screenPoint, int fingerId = 0);
    void Tap(const Vec2& referencePoint, int fingerId = 0);
    void ClickAt(const Vec2& screenPoint);
    // Down at the first point, one frame per further point, up at the last one.
    void DragThrough(const std::vector<Vec2>& screenPoints, int fingerId = 0);
    void Drag(const std::vector<Vec2>& referencePoints, int fingerId = 0);
    void MouseDragThrough(const std::vector<Vec2>& screenPoints);

    // Single frames, for gestures that interleave.
    void TouchDown(int fingerId, const Vec2& screenPoint);
    void TouchMove(int fingerId, const Vec2& screenPoint);
    void TouchUp(int fingerId, const Vec2& screenPoint);
    void MouseDown(const Vec2& screenPoint);
    void MouseMove(const Vec2& screenPoint);
    void MouseUp(const Vec2& screenPoint);

    // Puts a finger on the joystick and pushes it to these axes (each -1..1; past the rim is allowed);
    // the finger stays down, over frames, until released. Pushing again moves the same finger.
    bool HoldJoystick(const Joystick& joystick, const Vec2& axes, int fingerId = 9);
    void ReleaseJoystick(int fingerId = 9);

private:
    HeadlessWorld& world;
    std::map<int, Vec2> joystickFingers; // fingers held on a joystick, and where they are
};
