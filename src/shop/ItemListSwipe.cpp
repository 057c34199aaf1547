#include "shop/ItemListSwipe.h"

#include "platform/scene/PointerEvent.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "shop/ShopManager.h"

void ItemListSwipe::OnBeginDrag(PointerEvent& /*event*/) {
    // Claimed: the window takes the drag rather than handing it on to its parents.
}

void ItemListSwipe::OnDrag(PointerEvent& event) {
    const RectTransform* rect = Object()->GetComponent<RectTransform>();
    if (!shopManager || rect == nullptr) {
        return;
    }
    // The finger's movement in the window's own units, so a swipe moves the cards with the finger
    // whatever the screen's size.
    Vec2 now;
    Vec2 before;
    if (!rect->ScreenPointToLocal(event.position, now) ||
        !rect->ScreenPointToLocal(event.position - event.delta, before)) {
        return;
    }
    const float distance = now.y - before.y;
    if (distance != 0.0f) {
        shopManager->RollButton(distance);
    }
}
