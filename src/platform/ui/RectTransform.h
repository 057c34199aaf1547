#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

// A rectangle on screen, in screen pixels with the origin at the bottom-left.
struct ScreenRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    Vec2 Centre() const { return (min + max) * 0.5f; }
    Vec2 Size() const { return max - min; }
    bool Contains(const Vec2& point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }
};

// The rectangle of an interface element, laid out in its parent's rectangle.
//
// The anchors are fractions of the parent's rectangle (0,0 its bottom-left corner, 1,1 its top-right);
// the element's size is the distance between its anchors plus `sizeDelta`, and its pivot (a fraction
// of its own rectangle) sits at `AnchoredPosition()` from the anchors' reference point. Corners
// anchored to the parent's corners therefore stay in those corners whatever the screen's shape.
//
// The scene object's local position is the pivot's place relative to the parent's pivot, as for any
// object, so game code may move elements through their local position: the anchored position then
// follows, and when the parent's rectangle changes the element keeps its anchored position.
class RectTransform final : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};

    Vec2 AnchoredPosition();
    void SetAnchoredPosition(const Vec2& position);

    // The usual way content places an element: all of its layout at once.
    void Place(const Vec2& newAnchorMin, const Vec2& newAnchorMax, const Vec2& newPivot, const Vec2& position,
               const Vec2& newSizeDelta);
    // Anchored at one point of the parent (corners: (0,0), (1,1); centre (0.5,0.5)), with the pivot at
    // the same point of the element, `offset` away, `size` big.
    void PlaceAt(const Vec2& anchor, const Vec2& offset, const Vec2& size);
    // Fills the parent's rectangle, inset by `inset` on every side.
    void Stretch(float inset = 0.0f);

    // The resolved width and height, in the canvas's units.
    Vec2 Size() const;
    // The rectangle relative to the pivot, in the element's own units.
    Vec2 LocalMin() const { return -Size() * pivot; }
    Vec2 LocalMax() const { return Size() * (Vec2(1.0f) - pivot); }

    // Where the element appears on the screen: the bounds of its rectangle in screen pixels (an
    // element of a world canvas through the canvas's event camera). Zero when it is on no canvas.
    ScreenRect GetScreenRect() const;
    // Screen point to the element's own coordinates (relative to its pivot); false when the point
    // cannot be mapped (no canvas, or a world canvas seen edge-on).
    bool ScreenPointToLocal(const Vec2& screenPoint, Vec2& local) const;
    // The screen point of a point of the element's own coordinates.
    bool LocalToScreenPoint(const Vec2& local, Vec2& screenPoint) const;

private:
    friend class UiLayout;

    // Brings the anchored position and the object's local position into step: a local position
    // changed by someone else is taken as the truth, otherwise the local position follows the
    // anchored one in the parent's current rectangle.
    void Sync(const Vec2& parentSize, const Vec2& parentPivot);
    // The same for an element known to lie inside a canvas (so not a root canvas itself).
    void SyncInCanvas(const Vec2& parentSize, const Vec2& parentPivot);
    Vec2 AnchorReference(const Vec2& parentSize, const Vec2& parentPivot) const;
    Vec2 ResolvedSize(const Vec2& parentSize) const {
        return (anchorMax - anchorMin) * parentSize + sizeDelta;
    }

    Vec2 anchoredPosition{0.0f};
    Vec2 writtenLocal{0.0f}; // the local position this rectangle last set
    bool hasWritten = false;
};
