/*
 * Sends player profiles through the save file and checks both what comes back unchanged and what
 * loading repairs. Most tests fill a UserData, pass it through SaveAndLoad and compare entries of
 * the two keyed lists, equippedItems and ownItems; each list can be missing as a whole, and a
 * value inside it can be null. The other tests look at the data folder: the file's name, the
 * creation of the folder, and what a first load or a failed save leaves there. The folder and the
 * recorded log lines belong to the fixture.
 */
#include "profile/SaveSystem.h"

#include "support/ProfileFixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using profile_test::AllKeys;
using profile_test::KeysOf;
using profile_test::ProfileTest;

using SaveSystemTest = ProfileTest;

// Saves a profile as the file holds it and loads it back through the repairs.
UserData SaveAndLoad(const UserData& stored) {
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns UserData. After a failed save the load still runs.
    EXPECT_TRUE(SaveSystem::Save(stored));
    return SaveSystem::Load();
}

TEST_F(SaveSystemTest, FirstStartGivesTheInitialProfileAndWritesNothing) {
    UserData loaded = SaveSystem::Load();
    EXPECT_EQ(loaded.gold, 0);
    EXPECT_EQ(loaded.diamond, 0);
    EXPECT_TRUE(loaded.isFirstTime);
    EXPECT_EQ(loaded.highestRound, 0);
    EXPECT_EQ(loaded.currentRound, 1);
    // Both lists are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(loaded.equippedItems && loaded.ownItems);
    EXPECT_EQ(KeysOf(*loaded.equippedItems), AllKeys());
    EXPECT_EQ(KeysOf(*loaded.ownItems), AllKeys());
    const std::pair<const char*, const char*> worn[] = {
        {"Character", "Farmer"}, {"Torso", "RedShirt"},  {"Head", "BlueHat"},
        {"Hip", "BluePant"},     {"LeftHand", ""},       {"RightHand", "WoodHammer"},
        {"Pet", "NoPet"},        {"Chicken", "Chicken"}, {"Bison", "Bison"}};
    for (auto [key, item] : worn) {
        SCOPED_TRACE(key);
        EXPECT_EQ(*FindEntry(*loaded.equippedItems, key), std::optional<std::string>(item));
        // Each owned list starts with one element, the item worn under the same key: Head wears
        // BlueHat and owns {BlueHat}.
        EXPECT_EQ(*FindEntry(*loaded.ownItems, key), std::optional<ItemList>(ItemList{item}));
    }
    // Load returns the defaults without storing them; a file here would mean that reading changes
    // the disk.
    EXPECT_TRUE(FolderContents().empty());
}

TEST_F(SaveSystemTest, SaveWritesExactlyUserDataGameInTheDataFolder) {
    EXPECT_EQ(SaveSystem::SavePath(), folder.string() + "/UserData.game");
    ASSERT_TRUE(SaveSystem::Save(UserData{}));
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"UserData.game"}); // no temporary file left over
}

TEST_F(SaveSystemTest, SaveCreatesAMissingDataFolder) {
    // Two levels are missing, so creating just the innermost folder would not be enough.
    Storage::SetPersistentDataPath(folder / "not" / "yet");
    ASSERT_TRUE(SaveSystem::Save(UserData{}));
    EXPECT_TRUE(std::filesystem::exists(folder / "not" / "yet" / "UserData.game"));
}

TEST_F(SaveSystemTest, SavingAndLoadingKeepsEverythingInOrder) {
    UserData stored;
    stored.gold = 123456789;
    stored.diamond = 42;
    stored.isFirstTime = false;
    stored.highestRound = 17;
    stored.currentRound = 9;
    // Keys out of the usual order, an extra key, an owned list without the worn item: all kept as they are.
    stored.equippedItems = UserData::DefaultEquippedItems();
    // The sixth entry moves to the front and the first five go to the end, so a loader that sorted
    // the keys or rebuilt the list would fail the comparison.
    std::rotate(stored.equippedItems->begin(), stored.equippedItems->begin() + 5,
                stored.equippedItems->end());
    stored.equippedItems->emplace_back("Unicorn", "Sparkle");
    *FindEntry(*stored.equippedItems, "Head") = "KingCrown";
    stored.ownItems = UserData::DefaultOwnItems();
    std::reverse(stored.ownItems->begin(), stored.ownItems->end());
    *FindEntry(*stored.ownItems, "Head") = ItemList{"GreenHat", "BlueHat", "StrawHat"};
    *FindEntry(*stored.ownItems, "Torso") = ItemList{"NoShirt"};

    EXPECT_EQ(SaveAndLoad(stored), stored);
}

TEST_F(SaveSystemTest, RoundsBelowOneAreRepairedAndOtherNumbersKept) {
    struct Case {
        std::int32_t stored;
        std::int32_t loaded;
    };
    // The limit lies between 0, which becomes 1, and 1, which is kept. INT_MIN covers the far end
    // of the range.
    const Case cases[] = {{0, 1}, {-5, 1}, {INT_MIN, 1}, {1, 1}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        UserData stored;
        stored.currentRound = c.stored;
        // Negative gold and highestRound travel along to show that the repair of currentRound does
        // not spread to the other numbers.
        stored.gold = -3;
        stored.highestRound = -8;
        UserData loaded = SaveAndLoad(stored);
        EXPECT_EQ(loaded.currentRound, c.loaded);
        EXPECT_EQ(loaded.gold, -3);
        EXPECT_EQ(loaded.highestRound, -8);
    }
}

TEST_F(SaveSystemTest, MissingKeysAreAddedAtTheEndWithTheirDefaults) {
    UserData stored;
    // Each key leaves both lists, so neither list can supply the value that the other one lost.
    for (const char* key : {"Pet", "Bison"}) {
        std::erase_if(*stored.equippedItems, [&](const auto& entry) { return entry.first == key; });
        std::erase_if(*stored.ownItems, [&](const auto& entry) { return entry.first == key; });
    }
    UserData loaded = SaveAndLoad(stored);
    EXPECT_EQ(*FindEntry(*loaded.equippedItems, "Pet"), std::optional<std::string>("NoPet"));
    EXPECT_EQ(*FindEntry(*loaded.ownItems, "Pet"), std::optional<ItemList>(ItemList{"NoPet"}));
    EXPECT_EQ(*FindEntry(*loaded.equippedItems, "Bison"), std::optional<std::string>("Bison"));
    EXPECT_EQ(*FindEntry(*loaded.ownItems, "Bison"), std::optional<ItemList>(ItemList{"Bison"}));
    // Present keys keep their places; the missing ones follow, in key order.
    std::vector<std::string> expected = AllKeys();
    std::erase(expected, "Pet");
    std::erase(expected, "Bison");
    expected.insert(expected.end(), {"Pet", "Bison"});
    EXPECT_EQ(KeysOf(*loaded.equippedItems), expected);
    EXPECT_EQ(KeysOf(*loaded.ownItems), expected);
}

TEST_F(SaveSystemTest, MissingDictionariesAreRebuiltInKeyOrder) {
    UserData stored;
    stored.equippedItems.reset();
    stored.ownItems.reset();
    // Comparing with a fresh UserData ties the rebuilt lists to the same defaults and the same key
    // order that a new profile has.
    EXPECT_EQ(SaveAndLoad(stored), UserData{});
}

TEST_F(SaveSystemTest, OnlyNullPartValuesGetTheirDefaults) {
    UserData stored;
    *FindEntry(*stored.equippedItems, "Head") = std::nullopt;
    *FindEntry(*stored.equippedItems, "Torso") = "";
    *FindEntry(*stored.equippedItems, "Cow") = std::nullopt; // a tame kind: left null
    *FindEntry(*stored.ownItems, "Cow") = ItemList{};
    // A missing part key is added with null and then defaulted; its owned list follows.
    std::erase_if(*stored.equippedItems, [](const auto& entry) { return entry.first == "RightHand"; });
    *FindEntry(*stored.ownItems, "RightHand") = std::nullopt;

    UserData loaded = SaveAndLoad(stored);
    EXPECT_EQ(*FindEntry(*loaded.equippedItems, "Head"), std::optional<std::string>("BlueHat"));
    EXPECT_EQ(*FindEntry(*loaded.equippedItems, "Torso"), std::optional<std::string>(""));
    EXPECT_EQ(*FindEntry(*loaded.equippedItems, "Cow"), std::nullopt);
    // The worn Cow stays null, yet its empty owned list still receives the worn value, so it ends
    // with one null element and not with none.
    EXPECT_EQ(*FindEntry(*loaded.ownItems, "Cow"), std::optional<ItemList>(ItemList{std::nullopt}));
    EXPECT_EQ(*FindEntry(*loaded.equippedItems, "RightHand"), std::optional<std::string>("WoodHammer"));
    // This holds only if the worn value is repaired first: RightHand becomes WoodHammer, then the
    // null owned list becomes {WoodHammer}. In the other order the list would take the null.
    EXPECT_EQ(*FindEntry(*loaded.ownItems, "RightHand"), std::optional<ItemList>(ItemList{"WoodHammer"}));
}

TEST_F(SaveSystemTest, EmptyOrNullOwnedListsGetTheWornItemOthersStayAsTheyAre) {
    UserData stored;
    *FindEntry(*stored.equippedItems, "Torso") = "BlueShirt";
    *FindEntry(*stored.ownItems, "Torso") = ItemList{};
    *FindEntry(*stored.equippedItems, "Head") = "GreenHat";
    *FindEntry(*stored.ownItems, "Head") = std::nullopt;
    *FindEntry(*stored.equippedItems, "Pet") = "Dog";
    *FindEntry(*stored.ownItems, "Pet") = ItemList{"Cat"}; // does not hold the worn pet: unchanged

    UserData loaded = SaveAndLoad(stored);
    // BlueShirt and GreenHat differ from the defaults RedShirt and BlueHat, so filling an owned
    // list from the defaults instead of from the worn item would fail here.
    EXPECT_EQ(*FindEntry(*loaded.ownItems, "Torso"), std::optional<ItemList>(ItemList{"BlueShirt"}));
    EXPECT_EQ(*FindEntry(*loaded.ownItems, "Head"), std::optional<ItemList>(ItemList{"GreenHat"}));
    EXPECT_EQ(*FindEntry(*loaded.ownItems, "Pet"), std::optional<ItemList>(ItemList{"Cat"}));
}

TEST_F(SaveSystemTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    UserData first;
    first.gold = 1;
    ASSERT_TRUE(SaveSystem::Save(first));
    // Raw bytes are kept so that a rewrite of the file shows up even where the loaded values would
    // still agree.
    std::vector<std::uint8_t> before = profile_test::ReadBytes(SaveFilePath());
    // The temporary file's name is taken by a folder, so the save cannot even start.
    std::filesystem::create_directory(SaveFilePath().string() + ".saving");
    UserData second;
    second.gold = 2;
    EXPECT_FALSE(SaveSystem::Save(second));
    EXPECT_EQ(profile_test::ReadBytes(SaveFilePath()), before);
    // back() on an empty container is undefined, so an empty log has to stop the test before the
    // next lines.
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back().first, Log::Level::Warning);
    EXPECT_NE(logLines.back().second.find("not saved"), std::string::npos);
    EXPECT_EQ(SaveSystem::Load().gold, 1);
}

} // namespace
