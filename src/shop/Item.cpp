/*
 * Fills one shop card from a catalogue entry and answers its preview and buy buttons. BindNodes
 * has to run before Initialization, which skips nodes that are not bound and ends either in the
 * sale look or in PaintOwned. BuyItem takes no money itself: it equips an owned item, or leaves
 * the card in the shop's orderItem and opens a dialog, and ShopManager::BuyButton then pays and
 * comes back through EquippedItem. The profile, the previewed pieces and the table of worn cards
 * live in the ShopManager and are shared by the cards.
 */
#include "shop/Item.h"

#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shop/ShopManager.h"

#include <charconv>
#include <string>

namespace {

constexpr std::string_view FaceSheet = "Material/EmptyUISource";

// A missing node and a missing component are both logged and give null. Callers test each pointer,
// so a card lacking one node still shows the others.
template <class T> T* Bind(SceneObject* card, std::string_view path) {
    SceneObject* node = card->Find(path);
    T* component = node != nullptr ? node->GetComponent<T>() : nullptr;
    if (component == nullptr) {
        Log::Error("Item: the card \"" + card->Name() + "\" has no \"" + std::string(path) + "\"");
    }
    return component;
}

} // namespace

void Item::BindNodes() {
    SceneObject* card = Object();
    itemNameText = Bind<Text>(card, "ItemName");
    itemBackground = Bind<Image>(card, "ItemOutline/ItemWindow/ItemBackground");
    itemImage = Bind<Image>(card, "ItemOutline/ItemWindow/ItemBackground/ItemImage");
    buyImage = Bind<Image>(card, "BuyButton");
    priceTypeImage = Bind<Image>(card, "BuyButton/PriceTypeImage");
    priceText = Bind<Text>(card, "BuyButton/PriceText");
    // Without a manager the card still paints, but TryItem, BuyItem and EquippedItem return at
    // once.
    SceneObject* manager = SceneManager::Active().Find("ShopManager");
    shopManagerReference = manager != nullptr ? manager->GetComponent<ShopManager>() : nullptr;
}

void Item::Initialization(const std::string& newItemType, const std::string& newEquipmentType,
                          const std::string& newItemName, const std::string& newPriceType,
                          std::int32_t newPrice, const std::string& availableType) {
    itemType = newItemType;
    equipmentType = newEquipmentType;
    itemName = newItemName;
    if (itemNameText) {
        itemNameText->text = StringToName(itemName);
    }
    if (itemBackground) {
        // Takes the parameters, because the priceType and price fields still hold their old values
        // at this point.
        itemBackground->color = PriceColor(newPriceType, newPrice);
    }
    if (itemImage) {
        const std::string path = ImagePath(itemType, equipmentType, itemName);
        itemImage->sprite = Resources::Load<Sprite>(path);
        if (itemImage->sprite == nullptr) {
            Log::Error("Item: no picture \"" + path + "\"");
        }
    }
    priceType = newPriceType;
    price = newPrice;

    if (availableType.empty()) {
        if (priceTypeImage) {
            priceTypeImage->sprite = Resources::Load<Sprite>("Material/" + priceType);
        }
        if (priceText) {
            priceText->fontSize = ForSaleFontSize;
            priceText->text = StringToPriceText(std::to_string(price));
        }
        if (buyImage) {
            buyImage->sprite = Image::FromSheet(FaceSheet, priceType == "Gold" ? GoldFace : DiamondFace);
        }
        return;
    }
    PaintOwned(availableType);
}

void Item::PaintOwned(const std::string& state) {
    // Owned: no currency, the state in the middle of the button.
    if (priceTypeImage) {
        // Hidden by zero alpha. The sale branch of Initialization restores neither this colour nor
        // the text's position, so a card goes from sale to owned and not back.
        priceTypeImage->color = Color{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (priceText) {
        priceText->Object()->SetLocalPosition(Maths::Zero);
        priceText->fontSize = OwnedFontSize;
        priceText->text = state;
    }
    if (buyImage) {
        buyImage->sprite =
            Image::FromSheet(FaceSheet, state == "NOT EQUIPPED" ? NotEquippedFace : EquippedFace);
    }
}

void Item::TryItem() {
    ShopManager* shop = shopManagerReference.Get();
    if (shop == nullptr) {
        return;
    }
    if (itemType == "Equipment") {
        // A reference to the shop's own entry, so the assignment below replaces the piece recorded
        // for this key.
        Ref<SceneObject>& piece = shop->equippedItems[equipmentType];
        piece = shop->AddItem(piece.Get(), equipmentType, itemName);
    } else if (itemType == "Tame") {
        shop->ShowTame(equipmentType, itemName);
    } else if (itemType == "Pet") {
        shop->ReplacePet(itemName);
    }
}

void Item::BuyItem() {
    ShopManager* shop = shopManagerReference.Get();
    if (shop == nullptr) {
        return;
    }
    // Ownership comes before the money test, so equipping an owned item costs nothing.
    if (shop->Owns(equipmentType, itemName)) {
        EquippedItem();
        return;
    }
    // Money equal to the price is enough.
    if (priceType == "Gold") {
        if (shop->userData.gold < price) {
            shop->ShowBuyGoldBackground(ShopManager::ShortOfGold);
            return;
        }
    } else if (shop->userData.diamond < price) {
        return;
    }
    // Set before the dialog opens: ShowBuyBackground reads the item's name from it, and BuyButton
    // later charges for it.
    shop->orderItem = this;
    shop->ShowBuyBackground();
}

void Item::EquippedItem() {
    ShopManager* shop = shopManagerReference.Get();
    if (shop == nullptr) {
        return;
    }
    // The card worn so far is repainted first. If it is this same card, the second PaintOwned
    // still leaves it "EQUIPPED".
    const auto worn = shop->equippedItemsScript.find(equipmentType);
    if (worn != shop->equippedItemsScript.end() && worn->second) {
        worn->second->PaintOwned("NOT EQUIPPED");
    }
    PaintOwned("EQUIPPED");
    shop->EquippedItem(this);
}

std::string Item::StringToName(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // 97 is 'a'. The cast keeps bytes of 128 and above from turning negative, so no space
        // lands inside a multi-byte character.
        if (i > 0 && static_cast<unsigned char>(text[i]) < 97) {
            name += ' ';
        }
        name += text[i];
    }
    return name;
}

std::string Item::StringToPriceText(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::string(text); // not a number: shown as it is
    }
    float quotient = 0.0f;
    const char* unit = "";
    // The number of characters picks the unit: "12500000" has 8 and becomes 12.5M, "150000" has 6
    // and becomes 150K, "100" stays as it is.
    if (text.size() >= 7) {
        quotient = static_cast<float>(value) / 1000000.0f;
        unit = "M";
    } else if (text.size() < 4) {
        return std::string(text);
    } else {
        quotient = static_cast<float>(value) / 1000.0f;
        unit = "K";
    }
    char digits[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 1000 gives "1K" with no trailing zeros.
    const auto written = std::to_chars(digits, digits + sizeof digits, quotient);
    return std::string(digits, written.ptr) + unit;
}

// Both upper limits of the lowest grade are inclusive. Gold: 1000 is grey, 150000 green, 10000000
// blue. Any other currency uses the diamond scale: 100 is amber, 1000 red, 10000 purple.
Color Item::PriceColor(std::string_view currency, std::int32_t amount) {
    if (currency == "Gold") {
        if (amount <= 1000) {
            return Color{0.5f, 0.5f, 0.5f, 1.0f};
        }
        return amount < 10000000 ? Color::FromBytes(97, 211, 24) : Color::FromBytes(0, 133, 255);
    }
    if (amount <= 100) {
        return Color::FromBytes(251, 193, 44);
    }
    return amount < 10000 ? Color::FromBytes(200, 0, 0) : Color::FromBytes(200, 0, 200);
}

// Initialization loads from this path and ShopManager::ResourceUses lists it, so both follow a
// change here. "Equipment", "Head", "BlueHat" gives "Player/Items/Head/BlueHatImage"; a type other
// than "Equipment" or "Tame" falls through to the pet folder, where the key is not used.
std::string Item::ImagePath(std::string_view type, std::string_view key, std::string_view name) {
    const std::string suffix = std::string(name) + "Image";
    if (type == "Equipment") {
        return "Player/Items/" + std::string(key) + "/" + suffix;
    }
    if (type == "Tame") {
        return "Animal/Tame/" + std::string(key) + "/" + suffix;
    }
    return "Animal/Pet/" + suffix;
}
