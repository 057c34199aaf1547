/*
 * Pages through the barn menu by showing a window of neighbouring slots and hiding the others.
 * Both arrows and Start go through ShowPage, which finds the slots anew on every call, so the only
 * state kept is the index of the first visible one.
 */
#include "constructions/BarnMenu.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<SceneObject*> Slots(SceneObject* menu) {
    std::vector<SceneObject*> slots;
    for (int i = 0; i < menu->ChildCount(); ++i) {
        SceneObject* child = menu->Child(i);
        const std::string_view name = child->Name();
        // The length test rejects a child named just "Slot". Labels such as "BisonSlotPrice" fail
        // the suffix test.
        if (name.size() > 4 && name.ends_with("Slot")) {
            slots.push_back(child);
        }
    }
    return slots;
}

void Place(SceneObject* element, bool shown, float x) {
    if (element == nullptr) {
        return;
    }
    element->SetActive(shown);
    if (auto* rect = element->GetComponent<RectTransform>()) {
        const Vec2 at = rect->AnchoredPosition();
        rect->SetAnchoredPosition(Vec2(x, at.y));
    }
}

} // namespace

void BarnMenu::Start() {
    ShowPage(firstSlot);
}

int BarnMenu::SlotCount() const {
    return static_cast<int>(Slots(Object()).size());
}

void BarnMenu::NextButton() {
    ShowPage(firstSlot + 1);
}

void BarnMenu::PreviousButton() {
    ShowPage(firstSlot - 1);
}

void BarnMenu::ShowPage(int first) {
    SceneObject* menu = Object();
    const std::vector<SceneObject*> slots = Slots(menu);
    const int count = static_cast<int>(slots.size());
    // With 5 slots the last page starts at 2. With fewer than 3 the inner max keeps the upper
    // bound at 0, as std::clamp needs a range that is not reversed.
    firstSlot = std::clamp(first, 0, std::max(0, count - VisibleSlots));
    for (int i = 0; i < count; ++i) {
        const bool shown = i >= firstSlot && i < firstSlot + VisibleSlots;
        // The middle slot of the page stands at 0: with firstSlot 2, slots 2, 3 and 4 get -110, 0
        // and 110.
        const float x = static_cast<float>(i - firstSlot - 1) * SlotSpacing;
        SceneObject* slot = slots[static_cast<std::size_t>(i)];
        const std::string name = slot->Name();
        Place(slot, shown, x);
        Place(menu->Find(name + "Price"), shown, x + PriceOffset);
        Place(menu->Find(name + "Icon"), shown, x + IconOffset);
    }
    if (SceneObject* previous = menu->Find("PreviousButton")) {
        previous->SetActive(firstSlot > 0);
    }
    if (SceneObject* next = menu->Find("NextButton")) {
        next->SetActive(firstSlot + VisibleSlots < count);
    }
}
