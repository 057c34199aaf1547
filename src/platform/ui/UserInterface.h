#pragma once

#include "core/Maths.h"
#include "platform/scene/Backend.h"
#include "platform/scene/PointerEvent.h"
#include "platform/scene/Ref.h"

#include <functional>
#include <vector>

class Camera;
class Canvas;
class Component;
class Dropdown;
class SceneObject;
class UiControl;

// What a ray from a camera through a screen point met in the 3D world.
struct UiWorldHit {
    SceneObject* object = nullptr;
    Vec3 point{0.0f};
    float distance = 0.0f;
};

// Routes the pointer every frame, right after input is read.
//
// Every touch is a gesture of its own, and so is the mouse (ignored while fingers are down, since
// phones report a touch as a mouse press too). A gesture goes to the first of: the topmost element
// of the screen canvases that takes taps; the nearest world canvas element, through the canvas's
// event camera; the 3D world, through a ray from the main camera. An open dropdown list takes every
// new press first.
//
// Presses go to the nearest control (button, dropdown, joystick) at or above the element pressed.
// Once the pointer has moved beyond a small threshold a drag begins: the begin-drag event goes to
// the nearest object, from the element or world object pressed upwards, that handles drags; its
// handler may clear the drag target to refuse. The drag and end-drag events then go to that object
// wherever it moves, until the pointer is lifted. A drag that is taken cancels the button press.
class UserInterface final : public EngineModule {
public:
    using WorldRaycaster = std::function<bool(const Camera&, const Vec2& screenPoint, UiWorldHit& hit)>;

    // The distance, in reference pixels, a pointer moves before a drag begins.
    static constexpr float DragThreshold = 10.0f;

    int Order() const override { return 500; }
    void BeginFrame() override;
    void AfterLateUpdate() override;
    void SceneUnloaded() override;

    // The module of the running engine (made on first use); none without an engine.
    static UserInterface* Current();

    // Whether an interface element that takes taps (on a screen or world canvas) lies under a
    // screen point, so game code can leave such taps to the interface.
    bool IsPointerOverInterface(const Vec2& screenPoint) const;
    // Whether the gesture of a pointer (finger id, or PointerEvent::MousePointerId) began on the
    // interface.
    bool IsPointerOnInterface(int pointerId) const;
    // A gamepad's A: clicks the first default button (Button::isDefault) that can be pressed now.
    void PressDefaultButton();
    // The interface element under a screen point that would take a tap there, or none.
    SceneObject* ElementAt(const Vec2& screenPoint) const;

    // How presses reach the 3D world. The physics ray cast by default; tests may put their own.
    void SetWorldRaycaster(WorldRaycaster raycaster) { worldRaycaster = std::move(raycaster); }
    static bool PhysicsRaycast(const Camera& camera, const Vec2& screenPoint, UiWorldHit& hit);

    int ActiveGestureCount() const { return static_cast<int>(gestures.size()); }

    // Canvases that are enabled on active objects, in the order they first came to life (a canvas
    // hidden and shown again keeps its place among equal sort orders), and dropdowns
    // whose list is open. Kept here so that finding them each frame does not walk every component of
    // the scene (a round has thousands).
    std::vector<Canvas*> EnabledCanvases();
    std::vector<Dropdown*> OpenDropdowns();
    void CanvasEnabled(Canvas& canvas, bool enabled);
    void DropdownOpened(Dropdown& dropdown, bool open);

private:
    enum class Layer { None, Screen, WorldCanvas, World, Blocked };

    struct Hit {
        Layer layer = Layer::None;
        Ref<SceneObject> object;
        Ref<Canvas> canvas;
        Ref<Camera> camera;
        bool hasWorldPoint = false;
        Vec3 worldPoint{0.0f};
        float distance = 0.0f;
    };

    struct Gesture {
        PointerEvent event;
        Layer layer = Layer::None;
        Ref<Canvas> canvas;     // the root canvas pressed, for interface gestures
        Ref<UiControl> control; // the control that holds the pointer
        Ref<Dropdown> dropdown; // an open dropdown whose row was pressed
        int dropdownRow = -1;
        bool dragChecked = false; // the threshold was passed once: a drag was offered
        bool dragging = false;
    };

    Hit HitTest(const Vec2& screenPoint, bool includeWorld) const;
    Gesture* Find(int pointerId);
    void Press(int pointerId, const Vec2& position);
    void Move(int pointerId, const Vec2& position);
    void Release(int pointerId, const Vec2& position, bool cancelled);
    bool PressOpenDropdown(Gesture& gesture);
    void TryBeginDrag(Gesture& gesture);
    void SendDrag(Gesture& gesture, bool end);
    bool ControlLocal(const UiControl& control, const Vec2& screenPoint, Vec2& local) const;
    bool IsUnderPointer(const SceneObject* object, const Vec2& screenPoint) const;

    std::vector<Gesture> gestures;
    struct CanvasEntry {
        Ref<Canvas> canvas;
        bool enabled = false;
    };
    std::vector<CanvasEntry> canvases; // in the order first enabled
    std::vector<Ref<Dropdown>> openDropdowns;
    WorldRaycaster worldRaycaster = PhysicsRaycast;
};
