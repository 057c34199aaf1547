#pragma once

#include "core/Maths.h"

#include <functional>
#include <string>
#include <string_view>

class Button;
class Dropdown;
class Joystick;
class Scene;
class SceneObject;
struct InputState;

// What scripted sessions and tests use to act as a player would: find the element to press, find
// its place on the screen, and make the input steps (one per frame) that press it through the same
// routing as a real finger or mouse.
namespace UiScript {

using InputStep = std::function<void(InputState&)>;

// The button on the object at a node path from the top of the scene ("Interface/RunButton").
Button* FindButton(const Scene& scene, std::string_view path);
// The first button, in creation order, that is active on an enabled canvas and bound to the
// operation ("Gameplay.StartRound"); an interactable one is preferred.
Button* FindButtonBoundTo(const Scene& scene, std::string_view operation);

// The centre of an element's rectangle on the screen; false when it is on no canvas or out of view.
bool ScreenCentre(const SceneObject& element, Vec2& screenPoint);
// A point of the element given as fractions of its rectangle ((0.5, 0.5) the centre).
bool ScreenPoint(const SceneObject& element, const Vec2& fraction, Vec2& screenPoint);
// The screen point of an option row of a dropdown (its list must be open).
bool DropdownRowPoint(const Dropdown& dropdown, int row, Vec2& screenPoint);
// The screen point the joystick's handle reaches for these axes (each -1..1).
bool JoystickPoint(const Joystick& joystick, const Vec2& axes, Vec2& screenPoint);

// A point given in reference pixels (1920 x 1080, origin bottom-left) on the current screen: the
// same fraction of its width and height.
Vec2 ReferenceToScreen(const Vec2& reference);

// Input steps for the headless back end.
InputStep TouchDown(int fingerId, const Vec2& screenPoint);
InputStep TouchMove(int fingerId, const Vec2& screenPoint);
InputStep TouchUp(int fingerId, const Vec2& screenPoint);
InputStep MouseDown(const Vec2& screenPoint);
InputStep MouseMove(const Vec2& screenPoint);
InputStep MouseUp(const Vec2& screenPoint);

// Why a button cannot be pressed now ("" when it can): inactive, on a disabled canvas, not
// interactable, out of view, or covered by another element.
std::string WhyNotPressable(const Button& button);

} // namespace UiScript
