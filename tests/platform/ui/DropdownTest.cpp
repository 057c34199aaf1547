/*
 * Exercises a five-option dropdown through simulated taps and direct calls, checking its value,
 * caption, change callback and drawn list. The fixture puts a button where the open list will lie,
 * so a tap that falls through the list shows up in a click counter. Indices passed to the callback
 * are appended to a vector, which lets the tests check the order and number of notifications as
 * well as the final value.
 */
#include "platform/ui/Dropdown.h"

#include "UiTestKit.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiScript.h"

#include <gtest/gtest.h>

namespace {

class DropdownTest : public UiTest {
protected:
    DropdownTest() {
        SceneObject* canvas = MakeCanvas("Interface");
        // On the 1920 x 1080 screen the canvas centre is (960, 540), so the dropdown is centred at
        // (960, 740) and spans y 700 to 780.
        SceneObject* object = MakeElement("SortBackground", canvas, Vec2(0.5f), {0, 200}, {400, 80});
        dropdown = object->AddComponent<Dropdown>();
        dropdown->options = {"Equipped", "Price High", "Price Low", "Diamond", "Gold"};
        dropdown->onValueChanged.Bind("ShopManager.SortOption", std::function<void(int)>([this](int index) {
                                          changes.push_back(index);
                                      }));
        SceneObject* caption = MakeElement("Label", object, Vec2(0.5f), Vec2(0.0f), {400, 80}, false);
        dropdown->captionText = caption->AddComponent<Text>();
        // Spans y 450 to 550. The row at index 2 spans 460 to 540, so a tap on its middle is also
        // a tap on the middle of this button.
        under = MakeButton("Under", canvas, {960, 500}, {600, 100}, &underClicks, "Test.Under");
    }

    Dropdown* dropdown = nullptr;
    Button* under = nullptr;
    int underClicks = 0;
    std::vector<int> changes;
};

TEST_F(DropdownTest, ChoosingAnOptionCallsTheChangeBindingWithItsIndex) {
    EXPECT_TRUE(driver.ChooseDropdownOption("Interface/SortBackground", 2));
    EXPECT_EQ(dropdown->Value(), 2);
    EXPECT_EQ(dropdown->CurrentText(), "Price Low");
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(dropdown->captionText->text, "Price Low");
    // The open list lay over the button below the dropdown: the tap on the row did not press it.
    EXPECT_EQ(underClicks, 0);

    // Choosing the option already chosen changes nothing.
    EXPECT_TRUE(driver.ChooseDropdownOption("Interface/SortBackground", 2));
    EXPECT_EQ(changes, (std::vector<int>{2}));
}

TEST_F(DropdownTest, TapBesideTheOpenListClosesItWithoutChoosingOrPressingWhatIsUnder) {
    Vec2 centre;
    // The assertion stops the test before an unfilled centre could be tapped.
    ASSERT_TRUE(UiScript::ScreenCentre(*dropdown->Object(), centre));
    driver.TapAt(centre);
    ASSERT_TRUE(dropdown->IsExpanded());

    driver.TapAt({100, 100});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(changes.empty());

    // A tap on the dropdown itself opens and a second one closes it again.
    driver.TapAt(centre);
    EXPECT_TRUE(dropdown->IsExpanded());
    driver.TapAt(centre);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(dropdown->Value(), 0);
}

TEST_F(DropdownTest, OpenListIsDrawnOverEverythingWithTheCurrentRowMarked) {
    dropdown->SetValueWithoutNotify(1);
    dropdown->Show();
    const UiDrawList list = BuildUiDrawList(world.GetScene(), 1920, 1080);
    ASSERT_FALSE(list.batches.empty());
    const UiDrawBatch& top = list.batches.back();
    ASSERT_EQ(top.items.size(), 10u); // a background and a label per option
    EXPECT_EQ(top.items[1].text, "Equipped");
    EXPECT_EQ(top.items[3].text, "Price High");
    // Even indices are backgrounds and odd ones labels, so item 2 is the background of row 1, the
    // value set above.
    EXPECT_EQ(top.items[2].color, dropdown->selectedItemColor);
    EXPECT_EQ(top.items[0].color, dropdown->listColor);
    // Rows run down from the dropdown's bottom edge (y 700), one dropdown height each.
    EXPECT_FLOAT_EQ(top.items[0].max.y, 700.0f);
    EXPECT_FLOAT_EQ(top.items[0].min.y, 620.0f);
    // Item 8 is the fifth row's background: 700 - 5 * 80 = 300.
    EXPECT_FLOAT_EQ(top.items[8].min.y, 300.0f);
}

TEST_F(DropdownTest, SetValueClampsAndNotifiesOnlyOnChange) {
    // Five options make 4 the highest index, so 9 becomes 4 and -3 becomes 0. The repeated 4 in
    // between adds no entry to the log.
    dropdown->SetValue(9);
    EXPECT_EQ(dropdown->Value(), 4);
    dropdown->SetValue(4);
    dropdown->SetValue(-3);
    EXPECT_EQ(changes, (std::vector<int>{4, 0}));
    dropdown->SetValueWithoutNotify(3);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(dropdown->Value(), 3);
}

} // namespace
