#pragma once

#include "core/Maths.h"
#include "platform/scene/Ref.h"

class SceneObject;
class Camera;
class Component;

// One step of a pointer gesture (a finger from touch-down to lift, or the mouse from press to
// release), as the interface hands it to drag handlers. Positions are screen pixels with the origin
// at the bottom-left.
struct PointerEvent {
    static constexpr int MousePointerId = -1;

    int pointerId = MousePointerId; // the finger id of a touch, MousePointerId for the mouse
    Vec2 position{0.0f};
    Vec2 delta{0.0f}; // movement since the previous event of this gesture
    Vec2 pressPosition{0.0f};

    // The object that receives this gesture's drag events. A begin-drag handler clears it to refuse
    // the drag: no drag or end-drag event follows for the gesture.
    Ref<SceneObject> dragTarget;

    // What the pointer went down on: an interface element, or a world object hit by the ray.
    Ref<SceneObject> pressObject;
    // The camera the press was seen through (a world canvas's event camera, or the world's camera);
    // none for screen canvases.
    Ref<Camera> pressCamera;
    // Where the press ray met the world object or the world canvas, when it did.
    bool hasWorldPoint = false;
    Vec3 worldPoint{0.0f};
    float worldDistance = 0.0f;

    bool IsTouch() const { return pointerId != MousePointerId; }

private:
    friend class Component;
    friend class UserInterface;
    // Set by Component's own (empty) begin-drag handler: the interface then knows that nobody on
    // that object takes drags, and offers the drag to the parent instead.
    bool beginDragUnhandled = false;
};
