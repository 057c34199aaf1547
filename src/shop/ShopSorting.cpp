// Sorting the shown cards by the dropdown's option: an in-place quicksort over the children of the
// card container that swaps two cards at a time, in the child order and on screen alike. Every
// option falls back to the item's name, so the order is fully determined.
#include "platform/scene/SceneObject.h"
#include "platform/ui/Dropdown.h"
#include "shop/Item.h"
#include "shop/ShopManager.h"

#include <cstdint>

namespace {

// One diamond counts as 1000 gold.
std::int32_t PriceValue(const Item& item) {
    return item.priceType == "Diamond" ? item.price * 1000 : item.price;
}

Item* CardAt(SceneObject* slots, int index) {
    SceneObject* child = slots->Child(index);
    return child != nullptr ? child->GetComponent<Item>() : nullptr;
}

} // namespace

void ShopManager::SortOption() {
    if (!itemSlots) {
        return;
    }
    const std::string option = sortBackground ? sortBackground->CurrentText() : std::string();
    QuickSort(0, itemSlots->ChildCount() - 1, option);
}

void ShopManager::QuickSort(int left, int right, const std::string& option) {
    // The right part is taken by the loop rather than a second call.
    while (left >= 0 && right >= 0 && left <= right) {
        const int p = Partition(left, right, option);
        if (p == -1) {
            return;
        }
        QuickSort(left, p - 1, option);
        left = p + 1;
    }
}

int ShopManager::Partition(int left, int right, const std::string& option) {
    if (left > right || !itemSlots) {
        return -1;
    }
    const Item* pivot = CardAt(itemSlots.Get(), right);
    int store = left;
    for (int i = left; i < right; ++i) {
        const Item* card = CardAt(itemSlots.Get(), i);
        if (card != nullptr && pivot != nullptr && CompareItem(*card, *pivot, option)) {
            SwapItem(i, store);
            ++store;
        }
    }
    SwapItem(store, right);
    return store;
}

bool ShopManager::CompareItem(const Item& a, const Item& b, const std::string& option) const {
    if (option == "EQUIPPED") {
        const bool aOwned = Owns(a.equipmentType, a.itemName);
        const bool bOwned = Owns(b.equipmentType, b.itemName);
        if (aOwned != bOwned) {
            return aOwned;
        }
        if (aOwned) {
            const bool aWorn = Worn(a.equipmentType) == a.itemName;
            const bool bWorn = Worn(b.equipmentType) == b.itemName;
            if (aWorn != bWorn) {
                return aWorn;
            }
        }
        return CompareString(a.itemName, b.itemName);
    }
    if (option == "HIGH TO LOW" || option == "LOW TO HIGH") {
        const std::int32_t aValue = PriceValue(a);
        const std::int32_t bValue = PriceValue(b);
        if (aValue != bValue) {
            return option == "HIGH TO LOW" ? aValue > bValue : aValue < bValue;
        }
        return CompareString(a.itemName, b.itemName);
    }
    if (option == "DIAMOND" || option == "GOLD") {
        if (a.priceType != b.priceType) {
            return a.priceType == (option == "DIAMOND" ? "Diamond" : "Gold");
        }
        return CompareString(a.itemName, b.itemName);
    }
    return false;
}

bool ShopManager::CompareString(std::string_view a, std::string_view b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        if (a[i] != b[i]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
    }
    return a.size() < b.size();
}

void ShopManager::SwapItem(int left, int right) {
    if (!itemSlots || left == right) {
        return;
    }
    SceneObject* first = itemSlots->Child(left);
    SceneObject* second = itemSlots->Child(right);
    if (first == nullptr || second == nullptr) {
        return;
    }
    const Vec3 place = first->LocalPosition();
    first->SetLocalPosition(second->LocalPosition());
    second->SetLocalPosition(place);
    // Moving the later one first keeps the earlier index valid, whichever of the two is first.
    if (left < right) {
        second->SetSiblingIndex(left);
        first->SetSiblingIndex(right);
    } else {
        first->SetSiblingIndex(right);
        second->SetSiblingIndex(left);
    }
}
