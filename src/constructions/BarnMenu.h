#pragma once

#include "platform/scene/Component.h"

// The barn build menu holds one slot per tame kind, cheapest first, more than its row shows at once:
// it shows a page of three neighbouring slots and its arrows move the page by one kind. The slots are
// the children named "<Kind>Slot" in their order, each with its labels "<Kind>SlotPrice" and
// "<Kind>SlotIcon" beside it in the menu.
class BarnMenu final : public Component {
public:
    static constexpr int VisibleSlots = 3;
    static constexpr float SlotSpacing = 110.0f; // reference units between slot centres
    // Where a slot's price and picture stand beside it, across.
    static constexpr float PriceOffset = 14.0f;
    static constexpr float IconOffset = -36.0f;

    void NextButton();
    void PreviousButton();
    // Shows the page starting at `first` (kept within the slots).
    void ShowPage(int first);
    int FirstSlot() const { return firstSlot; }
    int SlotCount() const;

protected:
    void Start() override;

private:
    int firstSlot = 0;
};
