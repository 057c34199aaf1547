/*
 * Keeps an element's anchored position in step with its scene object's local position, and
 * converts points between the element and the screen. The anchored position is an offset from a
 * reference point given by the parent's rectangle, the anchors and the pivot. The last local
 * position written is remembered, so that a sync can tell a move made elsewhere from a change of
 * layout. Conversions go through the root canvas and fail without one.
 */
#include "platform/ui/RectTransform.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiLayout.h"

namespace {

// A canvas nested under another is not its own root, so it is laid out like an ordinary element.
bool IsRootCanvas(const SceneObject* object) {
    return object->GetComponent<Canvas>() != nullptr &&
           UiLayout::RootCanvasOf(object) == object->GetComponent<Canvas>();
}

} // namespace

Vec2 RectTransform::AnchorReference(const Vec2& parentSize, const Vec2& parentPivot) const {
    // The parent's origin is its pivot: a 200 x 100 parent with pivot 0.5 has its minimum at
    // (-100, -50), so both anchors at (1, 1) give the reference (100, 50). With anchors apart, the
    // element's own pivot picks the point between them.
    const Vec2 parentMin = -parentSize * parentPivot;
    const Vec2 from = parentMin + anchorMin * parentSize;
    const Vec2 to = parentMin + anchorMax * parentSize;
    return from + (to - from) * pivot;
}

void RectTransform::Sync(const Vec2& parentSize, const Vec2& parentPivot) {
    SceneObject* self = Object();
    if (self == nullptr || IsRootCanvas(self)) {
        return; // a root canvas is placed by its self (world) or covers the screen
    }
    SyncInCanvas(parentSize, parentPivot);
}

void RectTransform::SyncInCanvas(const Vec2& parentSize, const Vec2& parentPivot) {
    SceneObject* self = Object();
    if (self == nullptr) {
        return;
    }
    const Vec2 reference = AnchorReference(parentSize, parentPivot);
    const Vec3 local = self->LocalPosition();
    const Vec2 current{local.x, local.y};
    // The exact comparison relies on reading back the very floats that were written; the first
    // sync has nothing to compare and adopts the object's position.
    if (!hasWritten || current != writtenLocal) {
        // Moved by someone else: that position stands exactly as given.
        anchoredPosition = current - reference;
        writtenLocal = current;
        hasWritten = true;
        return;
    }
    // If an element anchored to the right edge sits at -20 and its centred parent grows from 200
    // to 300 wide, the reference moves from 100 to 150 and the target from 80 to 130.
    const Vec2 target = reference + anchoredPosition;
    if (target != current) {
        self->SetLocalPosition({target.x, target.y, local.z});
    }
    writtenLocal = target;
}

Vec2 RectTransform::AnchoredPosition() {
    if (Object() != nullptr) {
        // Syncs first, so a position set directly on the object shows up in the answer.
        const UiLayout::RectInfo parent = UiLayout::ResolveRect(Object()->Parent(), UiLayout::ScreenSize());
        Sync(parent.size, parent.pivot);
    }
    return anchoredPosition;
}

void RectTransform::SetAnchoredPosition(const Vec2& position) {
    anchoredPosition = position;
    SceneObject* self = Object();
    // A root canvas only stores the value; its object is not moved.
    if (self == nullptr || IsRootCanvas(self)) {
        return;
    }
    const UiLayout::RectInfo parent = UiLayout::ResolveRect(self->Parent(), UiLayout::ScreenSize());
    const Vec2 target = AnchorReference(parent.size, parent.pivot) + anchoredPosition;
    const Vec3 local = self->LocalPosition();
    self->SetLocalPosition({target.x, target.y, local.z});
    // Recorded so that the next sync does not take this write for a move made elsewhere.
    writtenLocal = target;
    hasWritten = true;
}

void RectTransform::Place(const Vec2& newAnchorMin, const Vec2& newAnchorMax, const Vec2& newPivot,
                          const Vec2& position, const Vec2& newSizeDelta) {
    anchorMin = newAnchorMin;
    anchorMax = newAnchorMax;
    pivot = newPivot;
    sizeDelta = newSizeDelta;
    // Comes last, because the reference is computed from the anchors and pivot set above.
    SetAnchoredPosition(position);
}

void RectTransform::PlaceAt(const Vec2& anchor, const Vec2& offset, const Vec2& size) {
    // The anchor serves as pivot too: anchor (1, 1) with offset (-20, -10) puts the element's top
    // right corner 20 left of and 10 below the parent's.
    Place(anchor, anchor, anchor, offset, size);
}

void RectTransform::Stretch(float inset) {
    // The inset counts once for each side, so 10 gives a size delta of -20.
    Place(Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), Vec2(0.0f), Vec2(-2.0f * inset));
}

Vec2 RectTransform::Size() const {
    return UiLayout::ResolveRect(Object(), UiLayout::ScreenSize()).size;
}

ScreenRect RectTransform::GetScreenRect() const {
    ScreenRect bounds;
    const Vec2 corners[4] = {
        LocalMin(), {LocalMax().x, LocalMin().y}, LocalMax(), {LocalMin().x, LocalMax().y}};
    bool first = true;
    // All four corners are needed, as a turned element can have any of them outermost on the
    // screen; if one cannot be projected, the result is an empty-handed default rectangle.
    for (const Vec2& corner : corners) {
        Vec2 onScreen;
        if (!LocalToScreenPoint(corner, onScreen)) {
            return ScreenRect{};
        }
        bounds.min = first ? onScreen : glm::min(bounds.min, onScreen);
        bounds.max = first ? onScreen : glm::max(bounds.max, onScreen);
        first = false;
    }
    return bounds;
}

bool RectTransform::ScreenPointToLocal(const Vec2& screenPoint, Vec2& local) const {
    Canvas* root = UiLayout::RootCanvasOf(Object());
    if (root == nullptr) {
        return false;
    }
    const Vec2 screen = UiLayout::ScreenSize();
    const CanvasFrame frame = UiLayout::FrameOf(*root, screen);
    Vec2 canvasPoint;
    float distance = 0.0f;
    Vec3 world;
    if (!UiLayout::ScreenToCanvas(frame, screenPoint, canvasPoint, distance, world)) {
        return false;
    }
    Affine2 inverse;
    // A transform without an inverse, such as one scaled to zero, cannot map the point back, and
    // `local` is left untouched.
    if (!UiLayout::ToCanvas(Object(), *root, screen).Invert(inverse)) {
        return false;
    }
    local = inverse.Apply(canvasPoint);
    return true;
}

bool RectTransform::LocalToScreenPoint(const Vec2& local, Vec2& screenPoint) const {
    Canvas* root = UiLayout::RootCanvasOf(Object());
    if (root == nullptr) {
        return false;
    }
    const Vec2 screen = UiLayout::ScreenSize();
    const CanvasFrame frame = UiLayout::FrameOf(*root, screen);
    return UiLayout::CanvasToScreen(frame, UiLayout::ToCanvas(Object(), *root, screen).Apply(local),
                                    screenPoint);
}
