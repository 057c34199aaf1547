// Sorting the shown cards by the dropdown: the orders of the five options, the positions that go
// with the child order, and lists too short to sort.
#include "platform/ui/Dropdown.h"
#include "shop/ShopWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The count is capped at the list's length, so a list that is too short comes back whole and fails
// the comparison instead of being read past its end: asking 15 of a one-name list gives that one
// name.
std::vector<std::string> Prefix(const std::vector<std::string>& names, std::size_t count) {
    return {names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(count, names.size()))};
}

// Child k sits at (0, -191 (k + 1), 0), whatever the sort did.
void ExpectLaidOut(const ShopWorld& shop) {
    // With three cards the expected heights are -191, -382 and -573. With no cards nothing is
    // checked, so the callers compare the names as well.
    for (int i = 0; i < shop.Shown(); ++i) {
        EXPECT_EQ(shop.shop->itemSlots->Child(i)->LocalPosition(),
                  Vec3(0.0f, -191.0f * static_cast<float>(i + 1), 0.0f))
            << "child " << i;
    }
}

// The test framework builds a new fixture for each test, so a sort, a filter or a change to the
// profile made in one test cannot reach the next.
class ShopSorting : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can count on at least
    // one shown card.
    void SetUp() override { ASSERT_TRUE(shop.Open()); }
    ShopWorld shop;
};

TEST_F(ShopSorting, EveryOptionOrdersAllCardsAsItsRuleSays) {
    shop.Sort("HIGH TO LOW");
    EXPECT_EQ(
        Prefix(shop.Order(), 15),
        (std::vector<std::string>{"OrangeBison", "DairyCow", "AlbinoBuffalo", "MasaiOstrich", "WildPig",
                                  "BlackSheep", "PolishRabbit", "RoyalPalmTurkey", "MallardDuck", "KingCrown",
                                  "KingMantle", "KingScepter", "VillageChicken", "Cat", "Dog"}));
    ExpectLaidOut(shop);

    shop.Sort("LOW TO HIGH");
    EXPECT_EQ(Prefix(shop.Order(), 13),
              (std::vector<std::string>{"Bison", "Buffalo", "Chicken", "Cow", "Duck", "NoPet", "Ostrich",
                                        "Pig", "Rabbit", "Sheep", "Turkey", "BlueHat", "BlueShirt"}));
    ExpectLaidOut(shop);

    // Currency first, then by name within each group.
    for (const char* option : {"DIAMOND", "GOLD"}) {
        SCOPED_TRACE(option);
        shop.Sort(option);
        const std::vector<std::string> order = shop.Order();
        const std::string first = std::string(option) == "DIAMOND" ? "Diamond" : "Gold";
        // Counts the leading cards priced in the chosen currency. The loop after it proves that
        // none comes later, so the count is the size of the whole group and not just of its first
        // run.
        std::size_t firstGroup = 0;
        while (firstGroup < order.size() && shop.Card(order[firstGroup])->priceType == first) {
            ++firstGroup;
        }
        EXPECT_EQ(firstGroup, first == "Diamond" ? 13u : 46u);
        for (std::size_t i = firstGroup; i < order.size(); ++i) {
            EXPECT_NE(shop.Card(order[i])->priceType, first) << order[i];
        }
        // The two groups are checked apart because name order starts again at the boundary; one
        // check over the whole list would fail there.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(firstGroup)));
        EXPECT_TRUE(std::is_sorted(order.begin() + static_cast<std::ptrdiff_t>(firstGroup), order.end()));
        ExpectLaidOut(shop);
    }

    shop.Sort("EQUIPPED");
    const std::vector<std::string> order = shop.Order();
    // The 14 equipped items lead in name order, with clothes and a tool mixed in among the breeds.
    // From index 14 the names start again from the beginning of the alphabet.
    EXPECT_EQ(Prefix(order, 14), (std::vector<std::string>{"Bison", "BlueHat", "Buffalo", "Chicken", "Cow",
                                                           "Duck", "NoPet", "Ostrich", "Pig", "Rabbit",
                                                           "RedShirt", "Sheep", "Turkey", "WoodHammer"}));
    EXPECT_TRUE(std::is_sorted(order.begin() + 14, order.end()));
    ExpectLaidOut(shop);
}

TEST_F(ShopSorting, OwnedButNotWornComesBetweenWornAndForSale) {
    // This changes the profile held by the running shop, not the saved file. The assertion on the
    // key ties index 2 to "Head", so a different key order stops the test.
    shop.shop->userData.ownItems->at(2).second->push_back("StrawHat"); // "Head": owned, not worn
    ASSERT_EQ(shop.shop->userData.ownItems->at(2).first, "Head");
    shop.shop->ChooseItemType("Head");
    shop.Sort("EQUIPPED");
    // By name alone BlackBrimmedHat would lead, since 'a' comes before 'u' in the third letter.
    // Its third place shows that being worn, then being owned, outranks the name.
    EXPECT_EQ(Prefix(shop.Order(), 3), (std::vector<std::string>{"BlueHat", "StrawHat", "BlackBrimmedHat"}));
}

TEST_F(ShopSorting, SortingAgainGivesTheSameOrderAndShortListsStayAsTheyAre) {
    shop.Sort("HIGH TO LOW");
    const std::vector<std::string> once = shop.Order();
    // Runs the sort directly on cards that are already in order, with the dropdown unchanged.
    // Cards that the rule ranks as equal must keep their places too.
    shop.shop->SortOption();
    EXPECT_EQ(shop.Order(), once);

    // One card: the filter of a single breed; none: a filter nothing matches.
    shop.shop->ChooseItemType("Chicken");
    // The filter has to leave two cards for this: one is detached here and the assertion expects
    // one to remain. That assertion also guards the front() call on the list of names.
    shop.shop->itemSlots->Child(0)->SetParent(nullptr, false);
    ASSERT_EQ(shop.Shown(), 1);
    const std::string only = shop.Order().front();
    shop.shop->SortOption();
    EXPECT_EQ(shop.Order(), std::vector<std::string>{only});
    shop.shop->ChooseItemType("Nothing");
    EXPECT_EQ(shop.Shown(), 0);
    shop.shop->SortOption();
    EXPECT_EQ(shop.Shown(), 0);
}

TEST(ShopCompareString, ComparesByCharacterCode) {
    struct Case {
        const char* a;
        const char* b;
        bool before;
    };
    // Capitals come before small letters ('Z' is 90, 'a' is 97), a prefix comes before the longer
    // name, and equal names give false both ways round, as a strict ordering for a sort requires.
    // Bison precedes BlueHat because 'i' is less than 'l'.
    const Case cases[] = {{"Cat", "Dog", true},    {"Dog", "Cat", false},       {"Zebra", "apple", true},
                          {"Cow", "Cowboy", true}, {"Cowboy", "Cow", false},    {"Cow", "Cow", false},
                          {"", "A", true},         {"King", "KingCrown", true}, {"Bison", "BlueHat", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShopManager::CompareString(c.a, c.b), c.before) << c.a << " / " << c.b;
    }
}

} // namespace
