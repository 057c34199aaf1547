/*
 * Works out a canvas's scale, size and event camera, and tells the interface module when the
 * canvas is enabled or disabled.
 */
#include "platform/ui/Canvas.h"

#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UserInterface.h"

#include <algorithm>

float Canvas::ScaleFactor(const Vec2& screenSize) const {
    // At least 1, so a reference of 0 never divides by zero.
    const float width = std::max(referenceResolution.x, 1.0f);
    const float height = std::max(referenceResolution.y, 1.0f);
    // With the default reference, a 1280 x 960 screen gives min(0.667, 0.889) = 0.667. The tiny
    // floor keeps the scale above zero on a screen of no size.
    return std::max(std::min(screenSize.x / width, screenSize.y / height), 1e-6f);
}

Vec2 Canvas::Size() const {
    return UiLayout::FrameOf(const_cast<Canvas&>(*this), UiLayout::ScreenSize()).size;
}

void Canvas::SetRectSize(const Vec2& size) {
    RectTransform* rect = Object()->GetComponent<RectTransform>();
    if (rect == nullptr) {
        rect = Object()->AddComponent<RectTransform>();
    }
    rect->sizeDelta = size;
}

Camera* Canvas::EventCamera() const {
    if (Camera* own = eventCamera.Get()) {
        return own;
    }
    return Camera::Main();
}

void Canvas::OnEnable() {
    // Taps reach a canvas only through the interface module, which also keeps the list of canvases
    // to draw: make sure it runs.
    if (UserInterface* ui = UserInterface::Current()) {
        ui->CanvasEnabled(*this, true);
    }
}

void Canvas::OnDisable() {
    if (Engine* engine = Engine::Current()) {
        // Looked up through the engine, unlike in OnEnable: with no engine or no module there is
        // nobody to tell.
        if (UserInterface* ui = engine->GetModule<UserInterface>()) {
            ui->CanvasEnabled(*this, false);
        }
    }
}
