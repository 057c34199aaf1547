// The shop's catalogue: a card for every hat, shirt, hammer, breed and pet, made from the card
// template and the profile, and the list of shown cards under the window's container.
#include "shop/ShopCatalogue.h"

#include "platform/animation/AnimatorController.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "shop/Item.h"
#include "shop/ShopManager.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each row gives type, profile key, item name, currency and price. Rows with the same key compete
// for one worn place, so a breed replaces another breed of its kind only. The names also build
// resource paths and are the values stored in the profile, so renaming one affects the resources
// and existing saves.
constexpr CatalogueRow Catalogue[] = {
    {"Equipment", "Head", "BlueHat", "Gold", 1000},
    {"Equipment", "Head", "GreenHat", "Gold", 1000},
    {"Equipment", "Head", "OrangeHat", "Gold", 1000},
    {"Equipment", "Head", "PurpleHat", "Gold", 1000},
    {"Equipment", "Head", "RedHat", "Gold", 1000},
    {"Equipment", "Head", "YellowHat", "Gold", 1000},
    {"Equipment", "Head", "StrawHat", "Gold", 150000},
    {"Equipment", "Head", "LeafHat", "Gold", 200000},
    {"Equipment", "Head", "WhiteHeadscarf", "Gold", 125000},
    {"Equipment", "Head", "BlackBrimmedHat", "Gold", 175000},
    {"Equipment", "Head", "VikingHelmet", "Diamond", 100},
    {"Equipment", "Head", "TribalHat", "Diamond", 100},
    {"Equipment", "Head", "StoneAgeHelmet", "Diamond", 100},
    {"Equipment", "Head", "KingCrown", "Diamond", 10000},
    {"Equipment", "Torso", "BlueShirt", "Gold", 1000},
    {"Equipment", "Torso", "GreenShirt", "Gold", 1000},
    {"Equipment", "Torso", "OrangeShirt", "Gold", 1000},
    {"Equipment", "Torso", "PurpleShirt", "Gold", 1000},
    {"Equipment", "Torso", "RedShirt", "Gold", 1000},
    {"Equipment", "Torso", "YellowShirt", "Gold", 1000},
    {"Equipment", "Torso", "StrawShirt", "Gold", 200000},
    {"Equipment", "Torso", "NoShirt", "Gold", 50000},
    {"Equipment", "Torso", "WhiteFarmerShirt", "Gold", 100000},
    {"Equipment", "Torso", "VikingArmor", "Diamond", 100},
    {"Equipment", "Torso", "StoneAgeShirt", "Diamond", 100},
    {"Equipment", "Torso", "KingMantle", "Diamond", 10000},
    {"Equipment", "RightHand", "DarkWoodHammer", "Gold", 1000},
    {"Equipment", "RightHand", "LightWoodHammer", "Gold", 1000},
    {"Equipment", "RightHand", "WoodHammer", "Gold", 1000},
    {"Equipment", "RightHand", "IronHammer", "Gold", 100000},
    {"Equipment", "RightHand", "NailHammer", "Gold", 150000},
    {"Equipment", "RightHand", "MachinistHammer", "Gold", 125000},
    {"Equipment", "RightHand", "VikingHammer", "Diamond", 100},
    {"Equipment", "RightHand", "TribalHammer", "Diamond", 100},
    {"Equipment", "RightHand", "StoneAgeHammer", "Diamond", 100},
    {"Equipment", "RightHand", "KingScepter", "Diamond", 10000},
    {"Tame", "Chicken", "Chicken", "Gold", 0},
    {"Tame", "Duck", "Duck", "Gold", 0},
    {"Tame", "Turkey", "Turkey", "Gold", 0},
    {"Tame", "Rabbit", "Rabbit", "Gold", 0},
    {"Tame", "Sheep", "Sheep", "Gold", 0},
    {"Tame", "Pig", "Pig", "Gold", 0},
    {"Tame", "Ostrich", "Ostrich", "Gold", 0},
    {"Tame", "Buffalo", "Buffalo", "Gold", 0},
    {"Tame", "Cow", "Cow", "Gold", 0},
    {"Tame", "Bison", "Bison", "Gold", 0},
    {"Tame", "Chicken", "VillageChicken", "Gold", 10000000},
    {"Tame", "Duck", "MallardDuck", "Gold", 12500000},
    {"Tame", "Turkey", "RoyalPalmTurkey", "Gold", 15000000},
    {"Tame", "Rabbit", "PolishRabbit", "Gold", 17500000},
    {"Tame", "Sheep", "BlackSheep", "Gold", 20000000},
    {"Tame", "Pig", "WildPig", "Gold", 22500000},
    {"Tame", "Ostrich", "MasaiOstrich", "Gold", 25000000},
    {"Tame", "Buffalo", "AlbinoBuffalo", "Gold", 27500000},
    {"Tame", "Cow", "DairyCow", "Gold", 30000000},
    {"Tame", "Bison", "OrangeBison", "Gold", 32500000},
    {"Pet", "Pet", "NoPet", "Gold", 0},
    {"Pet", "Pet", "Dog", "Diamond", 1000},
    {"Pet", "Pet", "Cat", "Diamond", 1000},
};

} // namespace

// The span views an array with static storage, so it stays valid for the whole run.
std::span<const CatalogueRow> ShopCatalogue() {
    return Catalogue;
}

// Gathers the resources in three steps: the fixed ones, those worn by a new profile, then those of
// each catalogue row. The paths are spelled here separately from most of the code that loads them,
// so a path changed there has to be changed here too.
std::vector<ResourceUse> ShopManager::ResourceUses() {
    std::vector<ResourceUse> uses = {
        ResourceUse::Of<AnimatorController>("Player/Farmers/Animation", "animation controller"),
        ResourceUse::Template("Material/Dust"),
        ResourceUse::Template("Player/Item"),
        ResourceUse::Of<Sprite>("Material/Gold", "sprite"),
        ResourceUse::Of<Sprite>("Material/Diamond", "sprite"),
        ResourceUse::Of<SpriteSheet>("Material/EmptyUISource", "sprite sheet"),
    };
    // A default-constructed profile supplies the starting outfit. Its equippedItems must hold a
    // value, because the lambda below dereferences it without a test.
    const UserData fresh;
    const auto worn = [&fresh](std::string_view key) {
        const std::optional<std::string>* item = FindEntry(*fresh.equippedItems, key);
        return item != nullptr && *item ? **item : std::string();
    };
    for (int variant = 0; variant < SkinVariants; ++variant) {
        uses.push_back(
            ResourceUse::Template("Player/Farmers/" + worn("Character") + std::to_string(variant)));
    }
    for (const char* part : {"Head", "Torso", "Hip", "RightHand"}) {
        uses.push_back(ResourceUse::Template("Player/Items/" + std::string(part) + "/" + worn(part)));
    }
    for (const CatalogueRow& row : ShopCatalogue()) {
        const std::string type = row.itemType;
        const std::string key = row.equipmentType;
        uses.push_back(ResourceUse::Of<Sprite>(Item::ImagePath(type, key, row.itemName), "sprite"));
        if (type == "Equipment") {
            uses.push_back(ResourceUse::Template("Player/Items/" + key + "/" + row.itemName));
        } else if (type == "Tame") {
            uses.push_back(ResourceUse::Template("Animal/Tame/" + key + "/" + row.itemName + "3"));
            // The controller is named after the kind, not the breed: "VillageChicken" has its own
            // template but shares "Animal/Tame/Chicken/Chicken3Animation" with "Chicken", so that
            // path enters the list twice.
            uses.push_back(ResourceUse::Of<AnimatorController>(
                "Animal/Tame/" + key + "/" + key + "3Animation", "animation controller"));
        }
    }
    return uses;
}

// Returns before the cards are ready, as ShowCatalogue needs at least one more frame.
void ShopManager::Initialization() {
    StartSequence(ShowCatalogue());
}

Sequence ShopManager::ShowCatalogue() {
    // Set to the full count before any card starts. A card whose template is missing counts itself
    // off straight away, and setting the total later would lose that and leave the wait below
    // endless.
    pendingCards = static_cast<int>(ShopCatalogue().size());
    for (const CatalogueRow& row : ShopCatalogue()) {
        StartSequence(LoadShopItem(row.itemType, row.equipmentType, row.itemName, row.priceType, row.price));
    }
    // Every card has bound its nodes and joined the list before the list is shown.
    do {
        // Waits at least one frame, even when every card has already failed.
        co_await WaitForEndOfFrame();
    } while (pendingCards > 0);
    ChooseItemType("");
}

// The strings are taken by value because this is a coroutine: the caller passes temporaries made
// from the catalogue's literals, and references to them would dangle after the first wait. Each
// way out lowers pendingCards exactly once, which ShowCatalogue relies on to finish.
Sequence ShopManager::LoadShopItem(std::string itemType, std::string equipmentType, std::string itemName,
                                   std::string priceType, std::int32_t price) {
    SceneObject* cardTemplate = Resources::LoadTemplate("Player/Item");
    if (cardTemplate == nullptr) {
        Log::Error("ShopManager: no card template \"Player/Item\"");
        --pendingCards;
        co_return;
    }
    // Held in a Ref because the clone may be destroyed during the wait; it is tested before use.
    Ref<SceneObject> card = Instantiate(cardTemplate);
    co_await WaitForEndOfFrame();
    Item* item = card ? card->GetComponent<Item>() : nullptr;
    // There is no further co_await below, so the card is bound and in shopItems before this
    // sequence gives up control, although it is counted off here.
    --pendingCards;
    if (item == nullptr) {
        Log::Error("ShopManager: the card template has no Item");
        co_return;
    }
    item->BindNodes(); // whether or not the clone has had its start yet
    card->SetActive(false);
    card->SetName(itemName); // so that a card's buttons have a path of their own
    shopItems.emplace_back(item);
    // Ownership is tested before wear, so an item the profile names as worn but does not own is
    // still shown for sale.
    if (!Owns(equipmentType, itemName)) {
        item->Initialization(itemType, equipmentType, itemName, priceType, price, "");
        co_return;
    }
    if (Worn(equipmentType) != itemName) {
        item->Initialization(itemType, equipmentType, itemName, priceType, price, "NOT EQUIPPED");
        co_return;
    }
    item->Initialization(itemType, equipmentType, itemName, priceType, price, "EQUIPPED");
    // Lets Item::EquippedItem find this card and repaint it when another item with the same key is
    // put on.
    equippedItemsScript[equipmentType] = item;
    // The slot panels mark the worn items; the tame panel starts on the first kind.
    if (itemType == "Equipment" && equipmentBackground) {
        // The slot's name comes from the key, as in "HeadSlot" or "RightHandSlot". The tame kinds
        // share the single "TameSlot", so only the worn chicken is placed there; the other kinds
        // would pile up on it.
        PlaceOutline(*item, equipmentBackground->Find(equipmentType + "Slot"));
    } else if (itemType == "Tame" && equipmentType == "Chicken" && tameBackground) {
        PlaceOutline(*item, tameBackground->Find("TameSlot"));
    } else if (itemType == "Pet" && petBackground) {
        PlaceOutline(*item, petBackground->Find("PetSlot"));
    }
}

// Clones the card's outline with the background and picture it has now, so the card must be filled
// first. Painting the card later does not change the copy.
void ShopManager::PlaceOutline(Item& card, SceneObject* slot) {
    SceneObject* outline = card.Object()->Find("ItemOutline");
    if (outline == nullptr || slot == nullptr) {
        Log::Error("ShopManager: no slot or outline for \"" + card.itemName + "\"");
        return;
    }
    SceneObject* copy = Instantiate(outline, slot);
    // Gives the copy a fixed name, so it can be found under its slot whatever name the clone
    // received.
    copy->SetName("ItemOutline");
    copy->SetLocalPosition(Maths::Zero);
    copy->SetLocalScale(Maths::One);
    copy->SetActive(true);
}

// Rebuilds the shown list from shopItems. The filter matches either the key or the type: "Head"
// shows the hats, "Equipment" the hats, shirts and hammers, and an empty filter everything.
void ShopManager::ChooseItemType(const std::string& filter) {
    currentPosition = topPosition;
    if (!itemSlots) {
        return;
    }
    itemSlots->SetLocalPosition(Vec3(0.0f, currentPosition, 0.0f));
    // Detaching a card shortens the child list, so the loop always takes the last one until none
    // is left. The cards are only hidden and unparented, not destroyed, because shopItems still
    // refers to them for the next filter.
    while (itemSlots->ChildCount() > 0) {
        SceneObject* card = itemSlots->Child(itemSlots->ChildCount() - 1);
        card->SetActive(false);
        card->SetParent(nullptr, false);
    }
    for (const Ref<Item>& item : shopItems) {
        if (item && (filter.empty() || filter == item->equipmentType || filter == item->itemType)) {
            AddShopItem(item.Get());
        }
    }
    SortOption();
}

void ShopManager::AddShopItem(Item* item) {
    if (item == nullptr || !itemSlots) {
        return;
    }
    SceneObject* card = item->Object();
    card->SetParent(itemSlots.Get(), false);
    // Counted after the card has joined, so the first card sits one CardSpacing below the
    // container's origin, the second two, and so on.
    const int n = itemSlots->ChildCount();
    card->SetLocalPosition(Vec3(0.0f, -CardSpacing * static_cast<float>(n), 0.0f));
    card->SetLocalScale(Maths::One);
    // Worked out again with each card, so the last one added decides how far the list scrolls. Up
    // to VisibleCards cards it equals ListTop; two cards more make it 2 * CardSpacing + ListTop.
    bottomPosition = static_cast<float>(std::max(n - VisibleCards, 0)) * CardSpacing + ListTop;
    // Activated last, once the card is in place and scaled.
    card->SetActive(true);
}
