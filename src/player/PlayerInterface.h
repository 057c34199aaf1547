#pragma once

#include "core/Maths.h"

#include <string>

class SceneObject;
class Image;
class Text;
class Canvas;

// The few things the farmer does to his display, in one place: every panel is toggled (shown if
// hidden, hidden if shown) or set, bars take a fill fraction, labels a text and a colour. Missing
// nodes are content errors that the binding has already reported, so these do nothing for them.
namespace PlayerInterface {

void Toggle(SceneObject* panel);
void Show(SceneObject* panel, bool shown);
bool IsShown(const SceneObject* panel);
void SetFill(Image* bar, float fraction);
void SetText(Text* label, const std::string& text);
void SetText(Text* label, const std::string& text, const Color& color);
void SetCanvasEnabled(Canvas* canvas, bool enabled);

} // namespace PlayerInterface
