/*
 * Checks how a profile is turned into bytes and back. One pair of tests compares both directions
 * with a reference file, and another sends unusual profiles through Encode and Decode and expects
 * equality. Equality after a round trip cannot show a mistake made alike on both sides, so the
 * remaining tests read the encoded bytes as a plain object graph and look at the records
 * themselves. MemberOf and Follow walk that graph from the root.
 */
#include "profile/ProfileFormat.h"

#include "profile/nrbf/Reader.h"
#include "support/ProfileFixture.h"

#include <gtest/gtest.h>

namespace {

using profile_test::NrbfData;
using profile_test::ReadBytes;

// The member value of a class object in a graph, failing the test when it is missing.
const nrbf::Value& MemberOf(const nrbf::Graph& graph, const nrbf::Object& object, const char* name) {
    const nrbf::Value* value = graph.Member(object, name);
    EXPECT_NE(value, nullptr) << name;
    // Static, because the function returns a reference that must outlive the call.
    static const nrbf::Value none;
    return value != nullptr ? *value : none;
}

// Falls back to the root only to have an object to return; by then the test has already failed.
// The graph must not be empty for this.
const nrbf::Object& Follow(const nrbf::Graph& graph, const nrbf::Value& value) {
    const nrbf::Object* object = graph.Target(value);
    EXPECT_NE(object, nullptr);
    return object != nullptr ? *object : graph.Root();
}

TEST(ProfileFormat, NewProfileIsWrittenByteForByteAsThePlatformSerializerWritesIt) {
    std::vector<std::uint8_t> expected = ReadBytes(NrbfData() / "reference" / "new_profile.bin");
    ASSERT_FALSE(expected.empty());
    std::vector<std::uint8_t> written = ProfileFormat::Encode(UserData{});
    // Equal sizes are needed before the loop, which uses one index for both vectors.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Stops at the first difference: one inserted byte would otherwise report nearly every
        // byte after it.
        ASSERT_EQ(written[i], expected[i]) << "first difference at byte " << i;
    }
}

// Ties the defaults of UserData to the reference file from the reading side, so changing a default
// breaks this test as well as the one above.
TEST(ProfileFormat, ReferenceNewProfileReadsAsTheInitialProfile) {
    core::Result<UserData> read =
        ProfileFormat::Decode(ReadBytes(NrbfData() / "reference" / "new_profile.bin"));
    ASSERT_TRUE(read) << read.ErrorMessage();
    EXPECT_EQ(*read, UserData{});
}

// Profiles that the game never builds itself but a file can hold: they must come back exactly,
// nulls, empty containers, order and all.
TEST(ProfileFormat, UnusualProfilesSurviveWritingAndReading) {
    struct Case {
        const char* what;
        UserData userData;
    };
    std::vector<Case> cases;
    {
        // No dictionary at all, as opposed to the next case, where both exist and hold nothing.
        // The file must keep the two apart.
        UserData nulls;
        nulls.equippedItems.reset();
        nulls.ownItems.reset();
        cases.push_back({"missing dictionaries", nulls});
    }
    {
        UserData empty;
        empty.equippedItems.emplace();
        empty.ownItems.emplace();
        cases.push_back({"empty dictionaries", empty});
    }
    {
        UserData odd;
        // The literal 2147483648 does not fit an int, so the lowest value is spelled as a
        // subtraction.
        odd.gold = -2147483647 - 1;
        odd.diamond = 2147483647;
        odd.isFirstTime = false;
        odd.highestRound = 41;
        odd.currentRound = -5;
        odd.equippedItems =
            EquippedItems{{"Head", std::nullopt}, {"Cow", ""}, {"Zebra", "Striped"}, {"Pet", "Dog"}};
        // The Zebra list ends in a null item. Its array has a spare slot after that, also null, so
        // only the stored size of 3 tells the item from the unused slot.
        odd.ownItems = OwnItems{{"Head", std::nullopt},
                                {"Cow", ItemList{}},
                                {"Torso", ItemList{}}, // two empty lists share one empty array
                                {"Zebra", ItemList{std::nullopt, "Striped", std::nullopt}},
                                {"Pet", ItemList{"NoPet", "Dog", "Cat", "Dog", "Parrot"}},
                                {"Ünïcödé ключ", ItemList{"😀", ""}}};
        cases.push_back({"nulls, empty lists, repeats and more than four items", odd});
    }
    {
        UserData many;
        for (int i = 0; i < 300; ++i) {
            many.equippedItems->emplace_back("Extra" + std::to_string(i), std::to_string(i % 7));
            // Lists are 1 to 9 long and null except for the last slot. For i = 8 that is eight
            // nulls and then "Item8".
            ItemList list(static_cast<std::size_t>(i % 9 + 1), std::nullopt);
            list.back() = "Item" + std::to_string(i);
            many.ownItems->emplace_back("Extra" + std::to_string(i), list);
        }
        cases.push_back({"hundreds of entries and long null runs", many});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Result<UserData> read = ProfileFormat::Decode(ProfileFormat::Encode(c.userData));
        ASSERT_TRUE(read) << read.ErrorMessage();
        EXPECT_EQ(*read, c.userData);
    }
}

// The collection members follow the platform's growth rules: a reader of the other side would check
// that a dictionary with entries has buckets, and a list's array is at least as long as the list.
TEST(ProfileFormat, CollectionsCarryTheSizesTheirGrowthGives) {
    struct Case {
        std::size_t entries;
        std::int64_t hashSize;
        std::size_t items;
        std::size_t capacity;
    };
    // The rows sit around the points where a collection grows. Three entries still fit a table of
    // 3 and a fourth makes it 7; 17 fit 17 and one more makes it 37. List arrays start at 4 and
    // double, so 5 items need 8 slots and 33 need 64.
    const Case cases[] = {{0, 0, 0, 0},   {1, 3, 1, 4},    {3, 3, 4, 4},     {4, 7, 5, 8},
                          {17, 17, 8, 8}, {18, 37, 9, 16}, {90, 197, 33, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE("entries " + std::to_string(c.entries) + ", items " + std::to_string(c.items));
        UserData userData;
        // Replaces the default entries with an empty dictionary, so that it ends up with exactly
        // the number of entries the row asks for.
        userData.equippedItems.emplace();
        for (std::size_t i = 0; i < c.entries; ++i) {
            userData.equippedItems->emplace_back("k" + std::to_string(i), "v");
        }
        // A single key, so the first pair below is certain to lead to this list.
        userData.ownItems = OwnItems{{"Head", ItemList(c.items, std::string("Hat"))}};
        core::Result<nrbf::Graph> graph = nrbf::Read(ProfileFormat::Encode(userData));
        ASSERT_TRUE(graph) << graph.ErrorMessage();
        const nrbf::Object& equipped = Follow(*graph, MemberOf(*graph, graph->Root(), "equippedItems"));
        EXPECT_EQ(MemberOf(*graph, equipped, "HashSize").AsInteger(), c.hashSize);
        // Version counts the additions, and each entry was added once.
        EXPECT_EQ(MemberOf(*graph, equipped, "Version").AsInteger(), static_cast<std::int64_t>(c.entries));
        // A dictionary that never held an entry has no entries member at all.
        EXPECT_EQ(graph->Member(equipped, "KeyValuePairs") != nullptr, c.entries > 0);

        const nrbf::Object& owned = Follow(*graph, MemberOf(*graph, graph->Root(), "ownItems"));
        const nrbf::Object& pairs = Follow(*graph, MemberOf(*graph, owned, "KeyValuePairs"));
        const nrbf::Object& list =
            Follow(*graph, MemberOf(*graph, Follow(*graph, pairs.values.at(0)), "value"));
        EXPECT_EQ(MemberOf(*graph, list, "_size").AsInteger(), static_cast<std::int64_t>(c.items));
        // Counts the slots of the array, unused ones included: 9 items give a size of 9 but 16
        // slots.
        EXPECT_EQ(Follow(*graph, MemberOf(*graph, list, "_items")).values.size(), c.capacity);
    }
}

TEST(ProfileFormat, EqualStringsAreWrittenOnceAndReferenced) {
    UserData userData;
    std::vector<std::uint8_t> bytes = ProfileFormat::Encode(userData);
    core::Result<nrbf::Graph> graph = nrbf::Read(bytes);
    ASSERT_TRUE(graph);
    int chickens = 0;
    for (const nrbf::Object& object : graph->objects) {
        // The comparison adds 0 or 1. A reference is not an object of its own, so writing the text
        // out again instead of referring to it would raise the count.
        chickens += object.kind == nrbf::Object::Kind::String && object.text == "Chicken";
    }
    EXPECT_EQ(chickens, 1); // key, worn breed and owned breed are one string record
}

} // namespace
