#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class ShopManager;

// Lets a finger swipe the shop's card list: on the card window, it turns a vertical drag into the
// same scrolling as the scroll buttons, kept between the list's top and bottom positions. Drags
// that begin on a card's buttons reach it too, and the button then lets its press go.
class ItemListSwipe final : public Component {
public:
    Ref<ShopManager> shopManager;

private:
    void OnBeginDrag(PointerEvent& event) override;
    void OnDrag(PointerEvent& event) override;
};
