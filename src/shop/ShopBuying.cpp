// Buying from the shop: the three dialogs on the overlay (the purchase question, the short-of-gold
// offers and the exchange question), paying for an item and exchanging diamonds for gold.
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"
#include "profile/SaveSystem.h"
#include "shop/Item.h"
#include "shop/ShopManager.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A whole decimal number that fits an int32, digits only.
std::optional<std::int32_t> ReadAmount(std::string_view text) {
    std::int32_t value = 0;
    // from_chars would accept a minus sign, and a negative cost would pass the balance test and
    // add diamonds when subtracted.
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses a number followed by anything else, such as "12x", and one too large for the type,
    // such as 2147483648.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Creates whichever level is absent, the whole collection, the key's entry or its list, then
// appends. It does not look for duplicates; BuyButton rules them out with Owns before calling.
void AddOwned(UserData& userData, const std::string& key, const std::string& name) {
    if (!userData.ownItems) {
        userData.ownItems = OwnItems{};
    }
    std::optional<ItemList>* list = FindEntry(*userData.ownItems, key);
    if (list == nullptr) {
        userData.ownItems->emplace_back(key, ItemList{});
        // Taken after emplace_back, which may move the entries.
        list = &userData.ownItems->back().second;
    }
    if (!*list) {
        *list = ItemList{};
    }
    (*list)->emplace_back(name);
}

} // namespace

// The overlay and a dialog flip together; the clock stops while the overlay shows.
void ShopManager::ToggleDialog(SceneObject* dialog, const std::string& question) {
    // The overlay and the dialog each flip from their present state instead of being set to a
    // wanted one, so opening and closing calls have to come in pairs.
    const bool overlayShown = pauseBackground && pauseBackground->ActiveSelf();
    Time::SetTimeScale(overlayShown ? 1.0f : 0.0f);
    if (pauseBackground) {
        pauseBackground->SetActive(!overlayShown);
    }
    if (dialog == nullptr) {
        return;
    }
    if (SceneObject* label = dialog->Find("Text")) {
        if (Text* text = label->GetComponent<Text>()) {
            text->text = question;
        }
    }
    dialog->SetActive(!dialog->ActiveSelf());
}

void ShopManager::ShowBuyBackground() {
    const std::string shown =
        orderItem && orderItem->itemNameText ? orderItem->itemNameText->text : std::string();
    ToggleDialog(buyBackground.Get(), "Do you want to buy " + shown + "?");
}

void ShopManager::ShowBuyGoldBackground(const std::string& text) {
    ToggleDialog(buyGoldBackground.Get(), text);
}

void ShopManager::ShowBBOfBuyGoldBackground(const std::string& name) {
    ToggleDialog(bBOfBuyGoldBackground.Get(), "Do you want to buy " + name + "?");
}

// Charges for the card that BuyItem left in orderItem. The price is not compared with the balance
// here, since BuyItem did that before asking.
void ShopManager::BuyButton() {
    Item* item = orderItem.Get();
    // A second confirm (a double tap) finds the item owned already: nothing more is paid.
    if (item == nullptr || Owns(item->equipmentType, item->itemName)) {
        return;
    }
    if (item->priceType == "Gold") {
        userData.gold -= item->price;
    } else {
        userData.diamond -= item->price;
    }
    WriteCounters();
    // Added before SaveProfile, so that one save holds both the payment and the item.
    AddOwned(userData, item->equipmentType, item->itemName);
    SaveProfile();
    if (item->priceText) {
        item->priceText->fontSize = Item::OwnedFontSize;
    }
    // Turns the button from its price to "EQUIPPED" and repaints the card previously worn under
    // the same key.
    item->EquippedItem();
}

// Splits the offer at its dashes: "Bag-5000-10" offers 5000 gold for 10 diamonds under the name
// Bag. A dash inside the name makes a fourth field, and the offer is refused. Nothing is paid
// here; the amounts wait for BBOfBuyGoldBackground.
void ShopManager::BuyGoldButton(const std::string& newData) {
    std::vector<std::string_view> fields;
    std::string_view rest = newData;
    for (std::size_t dash = rest.find('-'); dash != std::string_view::npos; dash = rest.find('-')) {
        fields.push_back(rest.substr(0, dash));
        rest.remove_prefix(dash + 1);
    }
    fields.push_back(rest);
    const std::optional<std::int32_t> gold = fields.size() == 3 ? ReadAmount(fields[1]) : std::nullopt;
    const std::optional<std::int32_t> diamonds = fields.size() == 3 ? ReadAmount(fields[2]) : std::nullopt;
    if (!gold || !diamonds) {
        Log::Error("ShopManager: the gold offer \"" + newData +
                   "\" is not \"Name-Gold-Diamonds\" with two whole numbers");
        return;
    }
    if (userData.diamond < *diamonds) {
        return;
    }
    orderPrice = *diamonds;
    orderGold = *gold;
    exchangePending = true;
    ShowBBOfBuyGoldBackground(std::string(fields[0]));
}

void ShopManager::BBOfBuyGoldBackground() {
    if (!exchangePending) {
        return; // made already: a second confirm pays nothing
    }
    // Tested again at the moment of paying, as the first test was made when the offer was picked.
    if (userData.diamond < orderPrice) {
        return;
    }
    // Compared by subtraction because the sum itself could overflow. orderGold comes from
    // ReadAmount and is not negative, so the right side stays in range: for 1000 gold the balance
    // may be at most 2147482647.
    if (userData.gold > std::numeric_limits<std::int32_t>::max() - orderGold) {
        Log::Error("ShopManager: the exchange would take the gold past " +
                   std::to_string(std::numeric_limits<std::int32_t>::max()) + "; refused");
        return;
    }
    // Cleared only once the exchange goes through. The refusals above leave it set, so the same
    // offer can be confirmed again.
    exchangePending = false;
    userData.diamond -= orderPrice;
    userData.gold += orderGold;
    WriteCounters();
    SaveProfile();
}

void ShopManager::SaveProfile() {
    // A failed save is only logged; the change stays in userData in memory.
    if (const core::Status saved = SaveSystem::Save(userData); !saved) {
        Log::Error("ShopManager: the profile was not saved: " + saved.ErrorMessage());
    }
}
