#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <string>
#include <string_view>

class Image;
class Text;
class ShopManager;

// One card of the shop list (a clone of "Player/Item"): the item's name and picture on a background
// graded by price, and a button that shows the price, or "EQUIPPED" / "NOT EQUIPPED" for an item the
// player owns. The card binds its nodes when it starts; the shop fills it with Initialization.
class Item final : public Component {
public:
    static constexpr int ForSaleFontSize = 40;
    static constexpr int OwnedFontSize = 30;
    // Faces of the buy button in "Material/EmptyUISource".
    static constexpr int NotEquippedFace = 2;
    static constexpr int GoldFace = 5;
    static constexpr int DiamondFace = 8;
    static constexpr int EquippedFace = 11;

    // --- data model, in declaration order ------------------------------------------------------
    std::string itemType;      // "Equipment", "Tame" or "Pet"
    std::string equipmentType; // the profile key: a part key, a tame kind or "Pet"
    std::string itemName;      // also the value the profile stores
    Ref<Text> itemNameText;    // "ItemName"
    Ref<Image> itemBackground; // "ItemOutline/ItemWindow/ItemBackground"
    Ref<Image> itemImage;      // "ItemImage" under the background
    Ref<Image> buyImage;       // "BuyButton"
    std::string priceType;     // "Gold" or "Diamond"
    std::int32_t price = 0;
    Ref<Image> priceTypeImage; // "BuyButton/PriceTypeImage"
    Ref<Text> priceText;       // "BuyButton/PriceText"
    Ref<ShopManager> shopManagerReference;

    // Fills and paints the card. `availableType` is "" for an item on sale, otherwise the text its
    // button shows ("EQUIPPED" or "NOT EQUIPPED").
    void Initialization(const std::string& newItemType, const std::string& newEquipmentType,
                        const std::string& newItemName, const std::string& newPriceType,
                        std::int32_t newPrice, const std::string& availableType);

    // "BlackBrimmedHat" -> "Black Brimmed Hat": a space before every character that is not a
    // lower-case letter, except the first.
    static std::string StringToName(std::string_view text);
    // A price for the card's button: "1K", "12.5M", or the number itself below 1000.
    static std::string StringToPriceText(std::string_view text);
    // The background's colour for a currency and price.
    static Color PriceColor(std::string_view currency, std::int32_t amount);
    // The picture's resource path for an item.
    static std::string ImagePath(std::string_view type, std::string_view key, std::string_view name);

    // Shows the item on the shop's previews without changing the profile: the farmer's clothing,
    // the tame preview's body or the pet.
    void TryItem();
    // The card's buy button: equips an owned item; otherwise, with the money for it, asks whether
    // to buy it, or, short of gold, offers an exchange of diamonds. Short of diamonds, nothing.
    void BuyItem();
    // Repaints the card worn so far under this item's key "NOT EQUIPPED" and this one "EQUIPPED",
    // then equips it.
    void EquippedItem();
    // Paints the button with an owned state, "EQUIPPED" or "NOT EQUIPPED".
    void PaintOwned(const std::string& state);

    // Binds the card's nodes (done when the card starts; public for cards made outside a scene).
    void BindNodes();

private:
    void Start() override { BindNodes(); }
};
