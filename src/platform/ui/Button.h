#pragma once

#include "core/Maths.h"
#include "platform/scene/Ref.h"
#include "platform/ui/UiControl.h"
#include "platform/ui/UiEvent.h"

class Image;

// A tap target that calls the operations bound to it when pressed and lifted over it. While held
// its image is tinted darker, so the player sees the press; a button that is not interactable shows
// faded and swallows taps without calling anything.
class Button final : public UiControl {
public:
    UiEvent<> onClick;
    bool interactable = true;
    // The button a gamepad's A presses while it can be pressed (the main action of its panel: play,
    // resume, next, OK); where several could be, the first in the scene.
    bool isDefault = false;
    // The image tinted by the press feedback; none: the image on the button's own object.
    Ref<Image> targetGraphic;
    Color normalColor = Colors::White;
    Color pressedColor = Color::FromBytes(200, 200, 200);
    Color disabledColor = Color::FromBytes(200, 200, 200, 128);

    // Calls the bound operations, as a tap would (nothing when not interactable or not active).
    void Click();
    // Held down by at least one pointer.
    bool IsPressed() const { return pressCount > 0; }
    // Taps that called the bindings since the button was made (scripted sessions check that a tap
    // landed).
    long long ClickCount() const { return clickCount; }
    // The tint the press feedback puts on the target image now.
    Color CurrentTint() const;
    Image* TargetImage() const;

private:
    void OnPointerDown(PointerEvent& event, const Vec2& local) override;
    void OnPointerUp(PointerEvent& event, bool isClick) override;
    void OnDisable() override { pressCount = 0; }

    int pressCount = 0;
    long long clickCount = 0;
};
