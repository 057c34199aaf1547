// The catalogue's cards: what a profile makes of them, their colours, names and prices, the slot
// panels' outlines, and the tabs' filters.
#include "platform/render/Rendering.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shop/ShopWorld.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Three pieces of clothing, ten tame kinds and the NoPet entry make 14. The farmer also starts in
// trousers, but they have no card and so are not listed.
const std::set<std::string> WornByANewProfile = {"BlueHat", "RedShirt", "WoodHammer", "Chicken", "Duck",
                                                 "Turkey",  "Rabbit",   "Sheep",      "Pig",     "Ostrich",
                                                 "Buffalo", "Cow",      "Bison",      "NoPet"};

TEST(ShopCatalogue, ANewProfileShowsEveryCardWithTheWornOnesEquippedAndTheRestPriced) {
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    // An ASSERT, because the later totals rest on this number. It is also the sum of the five
    // tabs: 14 hats, 12 shirts, 10 hammers, 20 breeds and 3 pets.
    ASSERT_EQ(shop.shop->shopItems.size(), 59u);
    EXPECT_EQ(shop.Shown(), 59);
    int equipped = 0;
    for (const Ref<Item>& item : shop.shop->shopItems) {
        SCOPED_TRACE(item->itemName);
        const bool worn = WornByANewProfile.contains(item->itemName);
        // Tallied so that a name in the set that matches no card is noticed: the loop alone would
        // pass, but the total would fall below 14.
        equipped += worn ? 1 : 0;
        EXPECT_EQ(item->priceText->text,
                  worn ? "EQUIPPED" : Item::StringToPriceText(std::to_string(item->price)));
        // The state words are longer than a short price, so they are set in the smaller size.
        EXPECT_EQ(item->priceText->fontSize, worn ? 30 : 40);
        // Being worn is tested first, so a worn card shows face 11 whatever its currency; 5 and 8
        // are for unowned cards priced in gold and in diamonds.
        const int face = worn ? 11 : item->priceType == "Gold" ? 5 : 8;
        ASSERT_NE(item->buyImage->sprite, nullptr);
        EXPECT_EQ(item->buyImage->sprite->slice, face);
        // Owned cards hide the currency and centre their state.
        EXPECT_EQ(item->priceTypeImage->color.a, worn ? 0.0f : 1.0f);
        if (worn) {
            EXPECT_EQ(item->priceText->Object()->LocalPosition(), Vec3(0.0f));
        }
        // Every card shows its picture.
        ASSERT_NE(item->itemImage->sprite, nullptr);
        EXPECT_NE(item->itemImage->sprite->texture, nullptr);
    }
    EXPECT_EQ(equipped, 14);
    // One entry for each worn card, keyed by body part, tame kind or pet.
    EXPECT_EQ(shop.shop->equippedItemsScript.size(), 14u);
}

TEST(ShopCatalogue, AnOwnedItemThatIsNotWornReadsNotEquipped) {
    UserData profile = NewProfile();
    // Own adds the hat without putting it on, whereas Wear below changes what the torso has on.
    // That gives two routes to an owned item that is not worn.
    Own(profile, "Head", "GreenHat");
    Wear(profile, "Torso", "KingMantle");
    ShopWorld shop(&profile);
    ASSERT_TRUE(shop.Open());
    const Item* green = shop.Card("GreenHat");
    EXPECT_EQ(green->priceText->text, "NOT EQUIPPED");
    EXPECT_EQ(green->buyImage->sprite->slice, 2);
    // The new profile's own shirt, displaced by the mantle, stays owned and so does not go back to
    // showing a price.
    EXPECT_EQ(shop.Card("RedShirt")->priceText->text, "NOT EQUIPPED");
    EXPECT_EQ(shop.Card("KingMantle")->priceText->text, "EQUIPPED");
    EXPECT_EQ(shop.shop->equippedItemsScript["Torso"]->itemName, "KingMantle");
}

TEST(ShopCatalogue, BackgroundsAreGradedByCurrencyAndPrice) {
    struct Case {
        const char* name;
        Color colour;
    };
    // Expected for the starting items in the table, which a new profile already wears.
    const Color grey{0.5f, 0.5f, 0.5f, 1.0f};
    // FromBytes takes channels from 0 to 255. Purple and red differ only in blue, 200 against 0,
    // so all the channels have to be compared.
    const Case cases[] = {
        {"KingCrown", Color::FromBytes(200, 0, 200)},
        {"Dog", Color::FromBytes(200, 0, 0)},
        {"Cat", Color::FromBytes(200, 0, 0)},
        {"VikingHelmet", Color::FromBytes(251, 193, 44)},
        {"StrawHat", Color::FromBytes(97, 211, 24)},
        {"VillageChicken", Color::FromBytes(0, 133, 255)},
        {"OrangeBison", Color::FromBytes(0, 133, 255)},
        {"BlueHat", grey},
        {"Chicken", grey},
        {"NoPet", grey},
    };
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Color got = shop.Card(c.name)->itemBackground->color;
        // Compared channel by channel with a tolerance of a few float steps, so a failure names
        // the channel that is off.
        EXPECT_FLOAT_EQ(got.r, c.colour.r);
        EXPECT_FLOAT_EQ(got.g, c.colour.g);
        EXPECT_FLOAT_EQ(got.b, c.colour.b);
        EXPECT_FLOAT_EQ(got.a, c.colour.a);
    }
    // The bounds of each band.
    EXPECT_EQ(Item::PriceColor("Gold", 1001).g, Color::FromBytes(97, 211, 24).g);
    // Both ends of this gold band give the straw hat's green; the blue value of 24 tells it from
    // the yellow band, which has 44.
    EXPECT_EQ(Item::PriceColor("Gold", 9999999).b, Color::FromBytes(97, 211, 24).b);
    EXPECT_EQ(Item::PriceColor("Diamond", 101).r, Color::FromBytes(200, 0, 0).r);
    // Zero blue at the top of this diamond band tells its red from the purple of the king's crown.
    EXPECT_EQ(Item::PriceColor("Diamond", 9999).b, 0.0f);
}

TEST(ShopCatalogue, NamesGetSpacesBeforeCapitalsAndPricesAShortForm) {
    // A digit gets a space before it as well, so Hat2B becomes Hat 2 B, while the first letter
    // gets none.
    const std::pair<const char*, const char*> names[] = {{"WhiteFarmerShirt", "White Farmer Shirt"},
                                                         {"VikingHelmet", "Viking Helmet"},
                                                         {"BlackBrimmedHat", "Black Brimmed Hat"},
                                                         {"NoPet", "No Pet"},
                                                         {"Dog", "Dog"},
                                                         {"Hat2B", "Hat 2 B"}};
    for (const auto& [text, shown] : names) {
        EXPECT_EQ(Item::StringToName(text), shown);
    }
    // Thousands turn to K and millions to M, with trailing zeros dropped but no rounding:
    // 12,500,000 gives 12.5M and 1,234,567 keeps all six decimals. Below 1000 the digits stay as
    // they are.
    const std::pair<const char*, const char*> prices[] = {
        {"1000", "1K"},        {"125000", "125K"},      {"150000", "150K"}, {"32500000", "32.5M"},
        {"12500000", "12.5M"}, {"10000000", "10M"},     {"100", "100"},     {"0", "0"},
        {"1500", "1.5K"},      {"1234567", "1.234567M"}};
    for (const auto& [text, shown] : prices) {
        EXPECT_EQ(Item::StringToPriceText(text), shown) << text;
    }
}

// The worn items' outlines stand in the slot panels; of the tame kinds only the chicken's.
TEST(ShopCatalogue, TheSlotPanelsMarkTheWornItemsAndTheTamePanelStartsOnTheChicken) {
    UserData profile = NewProfile();
    // A breed other than the starting one, so the slot must follow the profile and not simply show
    // the first chicken card.
    Wear(profile, "Chicken", "VillageChicken");
    ShopWorld shop(&profile);
    ASSERT_TRUE(shop.Open());
    Scene& scene = shop.world.GetScene();
    for (const char* slot :
         {"EquipmentBackground/HeadSlot", "EquipmentBackground/TorsoSlot",
          "EquipmentBackground/RightHandSlot", "TameBackground/TameSlot", "PetBackground/PetSlot"}) {
        SCOPED_TRACE(slot);
        const SceneObject* node = scene.Find(std::string("Interface/") + slot);
        ASSERT_NE(node, nullptr);
        // Checked before the child is read, and exactly one, so neither an empty slot nor a second
        // outline gets through.
        ASSERT_EQ(node->ChildCount(), 1);
        EXPECT_EQ(node->Child(0)->Name(), "ItemOutline");
        EXPECT_EQ(node->Child(0)->LocalPosition(), Vec3(0.0f));
    }
    // The chicken slot shows the worn breed's picture.
    const SceneObject* tameSlot = scene.Find("Interface/TameBackground/TameSlot/ItemOutline");
    const Image* picture = tameSlot->Find("ItemWindow/ItemBackground/ItemImage")->GetComponent<Image>();
    EXPECT_EQ(picture->sprite, shop.Card("VillageChicken")->itemImage->sprite);
    // The other kinds have no outline in the panel at the start, yet their worn cards are still on
    // record for when the arrows reach them.
    EXPECT_EQ(shop.shop->equippedItemsScript["Cow"]->itemName, "Cow");
}

TEST(ShopCatalogue, TabsFilterByKeyOrTypeAndTheListStartsAtTheTop) {
    // An empty tab means that no button is pressed for this filter and ChooseItemType is called
    // directly instead.
    struct Case {
        const char* tab;
        const char* filter;
        int shown;
    };
    // The Chicken row filters by one kind inside the tame group, so it finds 2 of the 20 breeds.
    // The empty filter lets every card through.
    const Case cases[] = {
        {"HatsTab", "Head", 14},        {"BreedsTab", "Tame", 20}, {"", "Chicken", 2},
        {"PetsTab", "Pet", 3},          {"AllTab", "", 59},        {"ShirtsTab", "Torso", 12},
        {"HammersTab", "RightHand", 10}};
    ShopWorld shop;
    ASSERT_TRUE(shop.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        shop.shop->RollButton(191.0f); // scrolled away first: a filter brings the list back up
        if (*c.tab != '\0') {
            ASSERT_TRUE(shop.ui.PressButton(std::string("Interface/ShopBackground/Tabs/") + c.tab));
        } else {
            shop.shop->ChooseItemType(c.filter);
        }
        EXPECT_EQ(shop.Shown(), c.shown);
        EXPECT_EQ(shop.shop->currentPosition, 477.5f);
        EXPECT_EQ(shop.shop->itemSlots->LocalPosition().y, 477.5f);
        // Four cards fit in the window and each further one adds a step of 191. The 14 hats give
        // 10 * 191 + 477.5 = 2387.5; the 3 pets would give a negative count, which is raised to 0,
        // so bottom and top coincide.
        EXPECT_EQ(shop.shop->bottomPosition, static_cast<float>(std::max(c.shown - 4, 0)) * 191.0f + 477.5f);
        for (int i = 0; i < shop.Shown(); ++i) {
            const Item* item = shop.shop->itemSlots->Child(i)->GetComponent<Item>();
            // A filter may name either the equipment type or the item type, so a match on one of
            // them is enough.
            EXPECT_TRUE(*c.filter == '\0' || item->equipmentType == c.filter || item->itemType == c.filter);
            EXPECT_TRUE(item->Object()->ActiveSelf());
        }
        // Cards that do not match are out of the list and inactive.
        int inactive = 0;
        for (const Ref<Item>& item : shop.shop->shopItems) {
            inactive += item->Object()->ActiveSelf() ? 0 : 1;
        }
        // Together with the shown count this accounts for every card, so none can be active while
        // out of the list.
        EXPECT_EQ(inactive, 59 - c.shown);
    }
}

} // namespace
