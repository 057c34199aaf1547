/*
 * Resolves the rectangles of a canvas's elements and maps points between screen and canvas. LayOut
 * takes a frame from FrameOf and walks the tree from the root, bringing each element's local
 * position into step with its anchors before composing its placement. The result is a list of
 * nodes in drawing order and the clips they index. SyncRects and SyncChain do the syncing alone,
 * for a whole canvas or for one object and its ancestors. ScreenToCanvas and CanvasToScreen need
 * only a frame: scale and offset for screen canvases, the event camera for world ones.
 */
#include "platform/ui/UiLayout.h"

#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UserInterface.h"

#include <algorithm>
#include <cmath>

bool Affine2::Invert(Affine2& out) const {
    // A determinant near zero means the element is squashed flat, and `out` is left untouched.
    // `out` must be another object, as x is read again after out.x is written. For x=(2,0),
    // y=(0,4), t=(10,20) the determinant is 8 and the inverse has x=(0.5,0), y=(0,0.25),
    // t=(-5,-5).
    const float det = x.x * y.y - y.x * x.y;
    if (std::abs(det) < 1e-12f) {
        return false;
    }
    out.x = Vec2(y.y, -x.y) / det;
    out.y = Vec2(-y.x, x.x) / det;
    out.t = -(out.x * t.x + out.y * t.y);
    return true;
}

float Affine2::RotationDegrees() const {
    return std::atan2(x.y, x.x) * Maths::Rad2Deg;
}

bool Affine2::IsAxisAligned() const {
    // The tolerance grows with the axes, so the answer does not depend on the element's scale.
    // Both diagonal terms must be positive, which rules out mirrored elements and half turns.
    const float tolerance = 1e-5f * (std::abs(x.x) + std::abs(y.y) + 1e-12f);
    return std::abs(x.y) <= tolerance && std::abs(y.x) <= tolerance && x.x > 0.0f && y.y > 0.0f;
}

namespace {

bool HasCanvasAbove(const SceneObject* object) {
    // Starts at the parent: a canvas on the object itself does not count. Switched-off canvases
    // do.
    for (const SceneObject* node = object->Parent(); node != nullptr; node = node->Parent()) {
        if (node->GetComponent<Canvas>() != nullptr) {
            return true;
        }
    }
    return false;
}

bool IsRootCanvasObject(const SceneObject* object) {
    return object->GetComponent<Canvas>() != nullptr && !HasCanvasAbove(object);
}

UiClip Bounds(const Affine2& toCanvas, const Vec2& min, const Vec2& max) {
    // All four corners are needed because a turned rectangle reaches further than its min and max:
    // a 2 by 2 square turned 45 degrees about its centre spans about 2.83 each way.
    const Vec2 corners[4] = {toCanvas.Apply(min), toCanvas.Apply({max.x, min.y}), toCanvas.Apply(max),
                             toCanvas.Apply({min.x, max.y})};
    UiClip box{corners[0], corners[0]};
    for (const Vec2& corner : corners) {
        box.min = glm::min(box.min, corner);
        box.max = glm::max(box.max, corner);
    }
    return box;
}

// Whether a child takes part in its canvas's layout: alive, active, and not a switched-off canvas.
bool IsLaidOut(const SceneObject* child) {
    // ActiveSelf is enough because the walks do not descend into a child that fails this test.
    if (child == nullptr || !child->IsAlive() || !child->ActiveSelf()) {
        return false;
    }
    const Canvas* nested = child->GetComponent<Canvas>();
    return nested == nullptr || nested->IsEnabled();
}

} // namespace

void UiLayout::Walk(SceneObject* parent, const Affine2& parentToCanvas, const UiLayout::RectInfo& parentRect,
                    int clip, CanvasLayout& out) {
    // Each child is added before its own children and after its earlier siblings' subtrees, which
    // is the back-to-front order the draw list relies on.
    for (int i = 0; i < parent->ChildCount(); ++i) {
        SceneObject* child = parent->Child(i);
        if (!IsLaidOut(child)) {
            continue;
        }
        UiNode node;
        node.object = child;
        node.rect = child->GetComponent<RectTransform>();
        // A child without a RectTransform keeps RectInfo's defaults, and its own children are
        // anchored in those.
        UiLayout::RectInfo info;
        if (node.rect != nullptr) {
            // Must come before LocalAffine reads the local position, since syncing may rewrite
            // that position from the anchors.
            node.rect->SyncInCanvas(parentRect.size, parentRect.pivot);
            info.size = node.rect->ResolvedSize(parentRect.size);
            info.pivot = node.rect->pivot;
        }
        node.toCanvas = parentToCanvas * UiLayout::LocalAffine(*child);
        // Coordinates are relative to the pivot: a size of 200 by 100 with pivot (0,0.5) runs from
        // (0,-50) to (200,50).
        node.localMin = -info.size * info.pivot;
        node.localMax = info.size * (Vec2(1.0f) - info.pivot);
        node.clip = clip;
        // The masked element itself keeps the outer clip; only its descendants get the new one.
        int childClip = clip;
        if (const RectMask* mask = child->GetComponent<RectMask>(); mask != nullptr && mask->IsEnabled()) {
            UiClip box = Bounds(node.toCanvas, node.localMin, node.localMax);
            if (clip >= 0) {
                box.min = glm::max(box.min, out.clips[static_cast<std::size_t>(clip)].min);
                // The outer max keeps a box that misses its parent clip from turning inside out:
                // on one axis, 0..10 inside 20..30 becomes 20..20, an empty clip.
                box.max = glm::max(box.min, glm::min(box.max, out.clips[static_cast<std::size_t>(clip)].max));
            }
            out.clips.push_back(box);
            childClip = static_cast<int>(out.clips.size()) - 1;
        }
        out.nodes.push_back(node);
        Walk(child, node.toCanvas, info, childClip, out);
    }
}

// The same walk as Walk's, for the rectangles alone.
void UiLayout::SyncBelow(SceneObject* parent, const UiLayout::RectInfo& parentRect) {
    for (int i = 0; i < parent->ChildCount(); ++i) {
        SceneObject* child = parent->Child(i);
        if (!IsLaidOut(child)) {
            continue;
        }
        UiLayout::RectInfo info;
        if (RectTransform* rect = child->GetComponent<RectTransform>()) {
            rect->SyncInCanvas(parentRect.size, parentRect.pivot);
            info.size = rect->ResolvedSize(parentRect.size);
            info.pivot = rect->pivot;
        }
        SyncBelow(child, info);
    }
}

void UiLayout::SyncRects(Canvas& canvas, const Vec2& screenSize) {
    // The root's own rectangle is not synced, because its size comes from the screen or from
    // sizeDelta rather than from a parent.
    RectInfo info;
    if (canvas.IsWorld()) {
        if (const RectTransform* rect = canvas.Object()->GetComponent<RectTransform>()) {
            info.size = rect->sizeDelta;
            info.pivot = rect->pivot;
        }
    } else {
        // A 1920 by 1080 screen at scale factor 2 gives a canvas of 960 by 540 units.
        info.size = screenSize / canvas.ScaleFactor(screenSize);
        info.pivot = Vec2(0.5f);
    }
    SyncBelow(canvas.Object(), info);
}

Vec2 UiLayout::ScreenSize() {
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

std::vector<Canvas*> UiLayout::RootCanvases(const Scene& scene) {
    std::vector<Canvas*> roots;
    Engine* engine = Engine::Current();
    UserInterface* ui = engine != nullptr ? engine->GetModule<UserInterface>() : nullptr;
    if (ui == nullptr) {
        return roots; // no canvas has come to life yet
    }
    for (Canvas* canvas : ui->EnabledCanvases()) {
        // Nested canvases are left out because Walk reaches them from their root. An enabled
        // canvas below a switched-off one is not a root either.
        if (canvas->Object()->GetScene() == &scene && !HasCanvasAbove(canvas->Object())) {
            roots.push_back(canvas);
        }
    }
    return roots;
}

Canvas* UiLayout::RootCanvasOf(const SceneObject* object) {
    // The loop goes on past the first canvas found, so the topmost wins; the object's own canvas
    // counts too. Null gives null.
    Canvas* root = nullptr;
    for (const SceneObject* node = object; node != nullptr; node = node->Parent()) {
        if (Canvas* canvas = node->GetComponent<Canvas>()) {
            root = canvas;
        }
    }
    return root;
}

CanvasFrame UiLayout::FrameOf(Canvas& canvas, const Vec2& screenSize) {
    CanvasFrame frame;
    frame.canvas = &canvas;
    frame.world = canvas.IsWorld();
    if (frame.world) {
        const SceneObject* object = canvas.Object();
        if (const RectTransform* rect = object->GetComponent<RectTransform>()) {
            // With no parent rectangle to anchor to, sizeDelta alone is the size of a world
            // canvas.
            frame.size = rect->sizeDelta;
            frame.pivot = rect->pivot;
        }
        frame.toWorld = object->LocalToWorld();
    } else {
        frame.scale = canvas.ScaleFactor(screenSize);
        frame.size = screenSize / frame.scale;
        frame.pivot = Vec2(0.5f);
        // With the pivot in the middle, canvas point (0,0) lies at the centre of the screen, so
        // that is the offset.
        frame.origin = screenSize * 0.5f;
    }
    return frame;
}

UiLayout::RectInfo UiLayout::ResolveRect(const SceneObject* object, const Vec2& screenSize) {
    RectInfo info;
    if (object == nullptr) {
        return info;
    }
    // A root canvas ends the recursion with its frame's size. An object without a RectTransform
    // ends it too, with the default rectangle.
    if (IsRootCanvasObject(object)) {
        const CanvasFrame frame = FrameOf(*object->GetComponent<Canvas>(), screenSize);
        info.size = frame.size;
        info.pivot = frame.pivot;
        return info;
    }
    if (const RectTransform* rect = object->GetComponent<RectTransform>()) {
        const RectInfo parent = ResolveRect(object->Parent(), screenSize);
        info.size = rect->ResolvedSize(parent.size);
        info.pivot = rect->pivot;
    }
    return info;
}

void UiLayout::SyncChain(const SceneObject* object, const Vec2& screenSize) {
    // Going from the object upwards works because ResolveRect depends on anchors and sizeDelta,
    // not on the positions that Sync changes.
    for (const SceneObject* node = object; node != nullptr; node = node->Parent()) {
        if (RectTransform* rect = node->GetComponent<RectTransform>();
            rect != nullptr && !IsRootCanvasObject(node)) {
            const RectInfo parent = ResolveRect(node->Parent(), screenSize);
            rect->Sync(parent.size, parent.pivot);
        }
    }
}

Affine2 UiLayout::ToCanvas(const SceneObject* object, const Canvas& root, const Vec2& screenSize) {
    // The positions must be in step before LocalAffine reads them below.
    SyncChain(object, screenSize);
    Affine2 placement;
    for (const SceneObject* node = object; node != nullptr && node != root.Object(); node = node->Parent()) {
        // Each ancestor is multiplied on the left, so a point passes through the object's own
        // placement first and the one just below the root last.
        placement = LocalAffine(*node) * placement;
    }
    return placement;
}

Affine2 UiLayout::LocalAffine(const SceneObject& object) {
    const Quat rotation = object.LocalRotation();
    const Vec3 scale = object.LocalScale();
    const Vec3 position = object.LocalPosition();
    // The axes are turned in 3D and then lose their z, which flattens the element onto its
    // parent's plane: a 60 degree turn about the y axis halves its width.
    const Vec3 xAxis = rotation * Vec3(scale.x, 0.0f, 0.0f);
    const Vec3 yAxis = rotation * Vec3(0.0f, scale.y, 0.0f);
    Affine2 local;
    local.x = {xAxis.x, xAxis.y};
    local.y = {yAxis.x, yAxis.y};
    local.t = {position.x, position.y};
    return local;
}

bool UiLayout::ScreenToCanvas(const CanvasFrame& frame, const Vec2& screenPoint, Vec2& canvasPoint,
                              float& distance, Vec3& worldPoint) {
    if (!frame.world) {
        // With origin (960,540) and scale 2, screen point (1160,740) becomes canvas point
        // (100,100).
        canvasPoint = (screenPoint - frame.origin) / frame.scale;
        distance = 0.0f;
        worldPoint = Vec3(screenPoint, 0.0f);
        return true;
    }
    const Camera* camera = frame.canvas != nullptr ? frame.canvas->EventCamera() : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const Camera::Ray ray = camera->ScreenPointToRay(screenPoint);
    const Mat4 toLocal = glm::inverse(frame.toWorld);
    // The ray is moved into canvas space, where the canvas is the plane z = 0. The w of 1 lets the
    // translation act on the origin; 0 keeps it off the direction.
    const Vec4 origin = toLocal * Vec4(ray.origin, 1.0f);
    const Vec4 direction = toLocal * Vec4(ray.direction, 0.0f);
    if (std::abs(direction.z) < 1e-9f) {
        return false; // seen edge-on
    }
    // Solves origin.z + direction.z * along = 0: from z -10 with a slope of 2, along is 5. The
    // local direction is not normalised, so the same value also measures along the world ray.
    const float along = -origin.z / direction.z;
    if (along < 0.0f) {
        return false; // behind the camera
    }
    canvasPoint = Vec2(origin.x + direction.x * along, origin.y + direction.y * along);
    worldPoint = ray.origin + ray.direction * along;
    distance = along; // the ray's direction has unit length in the world
    return true;
}

bool UiLayout::CanvasToScreen(const CanvasFrame& frame, const Vec2& canvasPoint, Vec2& screenPoint) {
    if (!frame.world) {
        screenPoint = canvasPoint * frame.scale + frame.origin;
        return true;
    }
    const Camera* camera = frame.canvas != nullptr ? frame.canvas->EventCamera() : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const Vec4 world = frame.toWorld * Vec4(canvasPoint, 0.0f, 1.0f);
    const Vec3 onScreen = camera->WorldToScreenPoint(Vec3(world));
    // A depth of zero or less counts as not on the screen, and screenPoint keeps its old value.
    if (onScreen.z <= 0.0f) {
        return false;
    }
    screenPoint = Vec2(onScreen.x, onScreen.y);
    return true;
}

CanvasLayout UiLayout::LayOut(Canvas& canvas, const Vec2& screenSize) {
    CanvasLayout out;
    out.frame = FrameOf(canvas, screenSize);
    SceneObject* root = canvas.Object();
    UiNode node;
    node.object = root;
    node.rect = root->GetComponent<RectTransform>();
    node.localMin = -out.frame.size * out.frame.pivot;
    node.localMax = out.frame.size * (Vec2(1.0f) - out.frame.pivot);
    if (const RectMask* mask = root->GetComponent<RectMask>(); mask != nullptr && mask->IsEnabled()) {
        out.clips.push_back(UiClip{node.localMin, node.localMax});
    }
    // The root's mask, if enabled, is the first clip, so its descendants start with index 0; -1
    // means unclipped.
    const int clip = out.clips.empty() ? -1 : 0;
    out.nodes.push_back(node);
    RectInfo info;
    info.size = out.frame.size;
    info.pivot = out.frame.pivot;
    // The walk starts from the identity, so node placements are in canvas units about the root's
    // pivot, and the root's own position enters only through the frame.
    Walk(root, Affine2{}, info, clip, out);
    return out;
}
