#pragma once

#include "core/Maths.h"
#include "platform/render/Rendering.h" // Camera: game code sets a world canvas's event camera
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The root of a tree of interface elements.
//
// A screen canvas covers the window. It is laid out in a reference resolution of 1920 x 1080 and
// scaled by the smaller of width / 1920 and height / 1080, so the whole 1920 x 1080 area always fits
// on the screen and the canvas grows in the other direction: a 19.5:9 phone gets a canvas about
// 2340 units wide and 1080 high, a 4:3 tablet one 1920 wide and 1440 high. Elements anchored to a
// side or corner move with it, centred ones stay centred, and nothing designed for 16:9 leaves the
// screen.
//
// A world canvas lies in the 3D world: its units are its scene object's local units (scale the
// object to size it), its rectangle is its RectTransform's size around the object's position, and
// taps reach it through its event camera.
//
// Disabling the canvas hides it and stops it taking taps; its objects stay as they are.
class Canvas final : public Component {
public:
    enum class RenderMode { ScreenSpace, WorldSpace };

    static constexpr float ReferenceWidth = 1920.0f;
    static constexpr float ReferenceHeight = 1080.0f;

    RenderMode renderMode = RenderMode::ScreenSpace;
    Vec2 referenceResolution{ReferenceWidth, ReferenceHeight};
    // Screen canvases with a higher sort order lie above those with a lower one (and take taps
    // first); equal orders go by scene order, later on top.
    int sortOrder = 0;
    // World canvases: the camera taps come through; none means the scene's main camera.
    Ref<Camera> eventCamera;

    bool IsWorld() const { return renderMode == RenderMode::WorldSpace; }

    // Screen canvases: canvas units to screen pixels for a screen of this size.
    float ScaleFactor(const Vec2& screenSize) const;
    // The canvas rectangle in canvas units (a screen canvas's depends on the screen).
    Vec2 Size() const;
    // World canvases: the rectangle size, in canvas units (kept on the object's RectTransform).
    void SetRectSize(const Vec2& size);
    Camera* EventCamera() const;

private:
    void OnEnable() override;
    void OnDisable() override;
};
