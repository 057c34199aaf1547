#pragma once

#include "core/Maths.h"

#include <vector>

class Canvas;
class Scene;
class SceneObject;
class RectTransform;

// A 2D affine map: p -> x * p.x + y * p.y + t. Interface elements are flat, so their placement
// relative to their canvas is one of these (translation, turn about z, scale).
struct Affine2 {
    Vec2 x{1.0f, 0.0f};
    Vec2 y{0.0f, 1.0f};
    Vec2 t{0.0f, 0.0f};

    Vec2 Apply(const Vec2& p) const { return x * p.x + y * p.y + t; }
    Vec2 ApplyVector(const Vec2& v) const { return x * v.x + y * v.y; }
    Affine2 operator*(const Affine2& inner) const {
        Affine2 out;
        out.x = ApplyVector(inner.x);
        out.y = ApplyVector(inner.y);
        out.t = Apply(inner.t);
        return out;
    }
    bool Invert(Affine2& out) const;
    // The turn of the x axis, degrees counterclockwise.
    float RotationDegrees() const;
    bool IsAxisAligned() const;
};

// How one root canvas maps onto the screen or into the world.
struct CanvasFrame {
    Canvas* canvas = nullptr;
    bool world = false;
    Vec2 size{0.0f};  // the canvas rectangle, canvas units
    Vec2 pivot{0.5f}; // where the canvas's own origin lies in that rectangle
    // Screen canvases: screen = canvas point * scale + origin.
    float scale = 1.0f;
    Vec2 origin{0.0f};
    // World canvases: the canvas object's local-to-world matrix (canvas units are its local units).
    Mat4 toWorld{1.0f};
};

// One laid-out element of a canvas, in drawing order (parents before children, siblings in order).
struct UiNode {
    SceneObject* object = nullptr;
    RectTransform* rect = nullptr; // none for plain objects inside a canvas
    Affine2 toCanvas;
    Vec2 localMin{0.0f};
    Vec2 localMax{0.0f};
    int clip = -1; // index of the clip rectangle that applies, -1 for none
};

struct UiClip {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
};

struct CanvasLayout {
    CanvasFrame frame;
    std::vector<UiNode> nodes;
    std::vector<UiClip> clips; // canvas units
};

// Layout shared by the router, the draw list and the element queries.
class UiLayout {
public:
    // Canvases on active objects, enabled, not nested in another canvas; scene order.
    static std::vector<Canvas*> RootCanvases(const Scene& scene);
    // The root canvas an object is laid out on, or none.
    static Canvas* RootCanvasOf(const SceneObject* object);
    static CanvasFrame FrameOf(Canvas& canvas, const Vec2& screenSize);
    // Lays out every active element under a root canvas, keeping each rectangle's anchored and local
    // positions in step.
    static CanvasLayout LayOut(Canvas& canvas, const Vec2& screenSize);
    // What LayOut does to the elements (their anchored and local positions brought into step), without
    // the layout: for the frames where nothing is drawn or hit-tested from it.
    static void SyncRects(Canvas& canvas, const Vec2& screenSize);

    // The size and pivot of an object's rectangle (a root canvas's rectangle, an element's, or a
    // point for a plain object).
    struct RectInfo {
        Vec2 size{0.0f};
        Vec2 pivot{0.5f};
    };
    static RectInfo ResolveRect(const SceneObject* object, const Vec2& screenSize);
    // The element's placement relative to its root canvas.
    static Affine2 ToCanvas(const SceneObject* object, const Canvas& root, const Vec2& screenSize);
    static void SyncChain(const SceneObject* object, const Vec2& screenSize);

    // Screen point to canvas point (world canvases: where the camera's ray meets the canvas plane;
    // `distance` is then the distance along the ray).
    static bool ScreenToCanvas(const CanvasFrame& frame, const Vec2& screenPoint, Vec2& canvasPoint,
                               float& distance, Vec3& worldPoint);
    static bool CanvasToScreen(const CanvasFrame& frame, const Vec2& canvasPoint, Vec2& screenPoint);

    static Affine2 LocalAffine(const SceneObject& object);
    static Vec2 ScreenSize();

private:
    static void Walk(SceneObject* parent, const Affine2& parentToCanvas, const RectInfo& parentRect, int clip,
                     CanvasLayout& out);
    static void SyncBelow(SceneObject* parent, const RectInfo& parentRect);
};
