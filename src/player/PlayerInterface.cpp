/*
 * Small helpers through which the player code changes panels, bars, labels and canvases. They keep
 * no state of their own: Toggle reads the panel's current flag, so a second call undoes the first,
 * and callers pass their handles without testing them.
 */
#include "player/PlayerInterface.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace PlayerInterface {

void Toggle(SceneObject* panel) {
    if (panel != nullptr) {
        panel->SetActive(!panel->ActiveSelf());
    }
}

void Show(SceneObject* panel, bool shown) {
    if (panel != nullptr) {
        panel->SetActive(shown);
    }
}

// A missing panel counts as hidden, so ReadKeys passes on to its next case.
bool IsShown(const SceneObject* panel) {
    return panel != nullptr && panel->ActiveSelf();
}

void SetFill(Image* bar, float fraction) {
    if (bar != nullptr) {
        bar->fillAmount = fraction;
    }
}

void SetText(Text* label, const std::string& text) {
    if (label != nullptr) {
        label->text = text;
    }
}

void SetText(Text* label, const std::string& text, const Color& color) {
    if (label != nullptr) {
        label->text = text;
        label->color = color;
    }
}

void SetCanvasEnabled(Canvas* canvas, bool enabled) {
    if (canvas != nullptr) {
        canvas->SetEnabled(enabled);
    }
}

} // namespace PlayerInterface
