/*
 * Checks that serialized streams become an object graph, and that damaged streams and graphs of
 * the wrong shape are refused with a fitting message. Sample streams go through ReadSample, then
 * tests follow members with MemberOf, Target and StringOf. Malformed streams are put together byte
 * by byte with Bytes, since a proper writer would not emit them. The last test uses the writer
 * instead, because its streams are well formed as records and fail only as profiles. The refusal
 * tables hold a fragment of the expected message for each case, so a stream refused for some other
 * reason still fails the test.
 */
#include "profile/ProfileFormat.h"
#include "profile/nrbf/Reader.h"
#include "profile/nrbf/Writer.h"
#include "support/ProfileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;
using profile_test::NrbfData;
using profile_test::ReadBytes;

// Raw bytes for streams that no writer would produce.
struct Bytes {
    // The helpers append here and return the same object, so a stream reads left to right in one
    // chain. Taking data at the end of a chain copies the bytes out before the temporary goes
    // away.
    std::vector<std::uint8_t> data;

    // Takes ints and keeps the low eight bits of each, so 0xFF is stored as the byte 255.
    Bytes& U8(std::initializer_list<int> values) {
        for (int value : values) {
            data.push_back(static_cast<std::uint8_t>(value));
        }
        return *this;
    }
    // Writes the lowest byte first: 1 << 20 comes out as 00 00 10 00.
    Bytes& I32(std::int64_t value) {
        for (int i = 0; i < 4; ++i) {
            // The value becomes unsigned before the shift, so negative numbers keep their two's
            // complement bytes: -1 gives FF FF FF FF.
            data.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        }
        return *this;
    }
    // The format stores a string length in groups of seven bits, with the high bit meaning that
    // another group follows. One length byte is therefore enough only for texts under 128 bytes.
    Bytes& Text(std::string_view text) {
        data.push_back(static_cast<std::uint8_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    // Seventeen bytes: the record type and four integers. The root id must match an object later
    // in the stream, so a stream whose root is not object 1 has to pass its own id.
    Bytes& Header(std::int32_t root = 1) { return U8({0}).I32(root).I32(-1).I32(1).I32(0); }
    Bytes& End() { return U8({11}); }
    // A system class "C" with one member of type Object named "m".
    Bytes& ObjectHolder(std::int32_t id) { return U8({4}).I32(id).Text("C").I32(1).Text("m").U8({2}); }
};

// ASSERT macros return void and cannot be used in a function with a result, so a missing member is
// recorded as a failure and the caller goes on with an empty value instead of a null pointer.
const nrbf::Value& MemberOf(const nrbf::Graph& graph, const nrbf::Object& object, const char* name) {
    const nrbf::Value* value = graph.Member(object, name);
    static const nrbf::Value none;
    EXPECT_NE(value, nullptr) << name;
    return value != nullptr ? *value : none;
}

// Directory order is unspecified, so the trace with the file name is what tells which sample
// failed.
TEST(NrbfReader, ReadsEverySampleFromRealSerializers) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NrbfData() / "samples")) {
        if (entry.path().extension() != ".bin") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
        core::Result<nrbf::Graph> graph = nrbf::Read(bytes);
        // Ends the test at the first unreadable sample, because the lines below need a graph.
        ASSERT_TRUE(graph) << graph.ErrorMessage();
        EXPECT_FALSE(graph->objects.empty());
        // None of them is a profile: the profile reader refuses each with a reason, not a crash.
        core::Result<UserData> userData = ProfileFormat::FromGraph(*graph);
        ASSERT_FALSE(userData);
        EXPECT_NE(userData.ErrorMessage().find("not a profile"), std::string::npos)
            << userData.ErrorMessage();
    }
    // A lower bound on the count: an empty or half-filled folder would otherwise let the loop pass
    // without checking much, while added samples do not break the test.
    EXPECT_GE(count, 19);
}

// On failure this returns an empty graph, which has no root. Callers must therefore assert that
// objects is not empty before they call Root.
nrbf::Graph ReadSample(const char* name) {
    core::Result<nrbf::Graph> graph = nrbf::Read(ReadBytes(NrbfData() / "samples" / name));
    EXPECT_TRUE(graph) << name << ": " << graph.ErrorMessage();
    return graph ? std::move(graph).Value() : nrbf::Graph{};
}

TEST(NrbfReader, DictionaryOfStringsGivesItsPairsInOrder) {
    nrbf::Graph graph = ReadSample("corefx_dict_string_string_a1_b2.bin");
    ASSERT_FALSE(graph.objects.empty());
    const nrbf::Object& root = graph.Root();
    EXPECT_EQ(MemberOf(graph, root, "HashSize").AsInteger(), 3);
    const nrbf::Object* pairs = graph.Target(MemberOf(graph, root, "KeyValuePairs"));
    ASSERT_NE(pairs, nullptr);
    ASSERT_EQ(pairs->values.size(), 2u);
    // A vector of pairs rather than a map, so that the comparison at the end also checks the order
    // in the file.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const nrbf::Value& element : pairs->values) {
        const nrbf::Object* pair = graph.Target(element);
        ASSERT_NE(pair, nullptr);
        EXPECT_LT(pair->id, 0); // value types are written nested, with negative ids
        entries.emplace_back(*graph.StringOf(MemberOf(graph, *pair, "key")),
                             *graph.StringOf(MemberOf(graph, *pair, "value")));
    }
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));
}

TEST(NrbfReader, EmptyDictionaryWithoutBucketsHasNoEntriesMember) {
    nrbf::Graph graph = ReadSample("corefx_dict_int_int_empty.bin");
    ASSERT_FALSE(graph.objects.empty());
    // Comparing the whole list of names proves that KeyValuePairs is absent, not merely null. The
    // empty table shows as a HashSize of 0, where the two-entry dictionary above has 3.
    EXPECT_EQ(graph.ClassOf(graph.Root())->memberNames,
              (std::vector<std::string>{"Version", "Comparer", "HashSize"}));
    EXPECT_EQ(MemberOf(graph, graph.Root(), "HashSize").AsInteger(), 0);
}

TEST(NrbfReader, StringArrayResolvesNullRunsAndStringsGivenByReference) {
    nrbf::Graph graph = ReadSample("tvarney_string_array.bin");
    ASSERT_FALSE(graph.objects.empty());
    const std::vector<nrbf::Value>& slots = graph.Root().values;
    ASSERT_EQ(slots.size(), 9u);
    // A nullptr here stands for a null slot and "" for a real empty string, two things the reader
    // must keep apart. Slots 4 to 6 are consecutive nulls: a run expanded to the wrong length
    // would move "Hello World" away from slot 7.
    const char* expected[] = {"Hello World", "This is a test string", nullptr, "", nullptr, nullptr,
                              nullptr,       "Hello World",           ""};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        if (expected[i] == nullptr) {
            EXPECT_TRUE(slots[i].IsNull());
        } else {
            ASSERT_NE(graph.StringOf(slots[i]), nullptr);
            EXPECT_EQ(*graph.StringOf(slots[i]), expected[i]);
        }
    }
    // The repeats are the same string object, not copies.
    EXPECT_EQ(slots[7].ObjectIndex(), slots[0].ObjectIndex());
    EXPECT_EQ(slots[8].ObjectIndex(), slots[3].ObjectIndex());
}

TEST(NrbfReader, PrimitiveMembersOfEveryWidthKeepTheirValues) {
    nrbf::Graph graph = ReadSample("tvarney_primitives.bin");
    ASSERT_FALSE(graph.objects.empty());
    const nrbf::Object& root = graph.Root();
    EXPECT_EQ(MemberOf(graph, root, "bool_v").AsBoolean(), true);
    EXPECT_EQ(MemberOf(graph, root, "byte_v").AsInteger(), 75);
    // Narrow signed members must be sign-extended when widened. The byte behind -39 is 0xD9, which
    // would read as 217 if taken as unsigned, and the short below would read as 34782 instead of
    // -30754.
    EXPECT_EQ(MemberOf(graph, root, "sbyte_v").AsInteger(), -39);
    EXPECT_EQ(MemberOf(graph, root, "short_v").AsInteger(), -30754);
    EXPECT_EQ(MemberOf(graph, root, "int_v").AsInteger(), -2019964829);
    // Far beyond 2^53, so the value would not survive a detour through a double.
    EXPECT_EQ(MemberOf(graph, root, "long_v").AsInteger(), INT64_C(-9122372936854775843));
    const nrbf::Value& decimal = MemberOf(graph, root, "decimal_v");
    // For a decimal, bits is the position of the value in graph.decimals. The type has to be
    // certain first, because with another type bits would be no such position and at() could
    // throw.
    ASSERT_EQ(decimal.type, PrimitiveType::Decimal);
    EXPECT_FALSE(graph.decimals.at(decimal.bits).empty());
}

TEST(NrbfReader, MultiDimensionalArraysKeepTheirShape) {
    nrbf::Graph graph = ReadSample("tvarney_binary_arrays.bin");
    ASSERT_FALSE(graph.objects.empty());
    const nrbf::Object* rect = graph.Target(MemberOf(graph, graph.Root(), "rect"));
    ASSERT_NE(rect, nullptr);
    // The shape is kept beside the elements, which lie in one flat array of 5 * 5 = 25 values. Row
    // 1, column 2 is thus at index 7; column-major order would put it at 11.
    EXPECT_EQ(rect->lengths, (std::vector<std::int32_t>{5, 5}));
    ASSERT_EQ(rect->values.size(), 25u);
    EXPECT_EQ(rect->values[1 * 5 + 2].AsInteger(), 12); // row-major
    const nrbf::Object* offset = graph.Target(MemberOf(graph, graph.Root(), "rectOffset"));
    ASSERT_NE(offset, nullptr);
    // Lower bounds are kept apart from the lengths: indices of this array start at 1 in both
    // dimensions.
    EXPECT_EQ(offset->lowerBounds, (std::vector<std::int32_t>{1, 1}));
}

TEST(NrbfReader, StreamsNamingTheirLibraryShortReadAlike) {
    nrbf::Graph graph = ReadSample("mono_maze_labdata_circle.bin");
    ASSERT_FALSE(graph.objects.empty());
    EXPECT_EQ(graph.ClassOf(graph.Root())->name, "LabData");
    EXPECT_EQ(*graph.StringOf(MemberOf(graph, graph.Root(), "saved")), "Circle");
    // Cells is a collection object, not an array: its element count is in the member _size.
    const nrbf::Object* cells = graph.Target(MemberOf(graph, graph.Root(), "Cells"));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(MemberOf(graph, *cells, "_size").AsInteger(), 8);
}

TEST(NrbfReader, ReferencesMayPointForwardAndStringsMayBeShared) {
    // The root holds a reference to a string written after it, at the top level of the stream.
    Bytes stream;
    // Record 9 names object 5 before record 6 defines it, so a reader that looked ids up as soon
    // as it met them would refuse this valid stream.
    stream.Header().ObjectHolder(1).U8({9}).I32(5).U8({6}).I32(5).Text("later").End();
    core::Result<nrbf::Graph> graph = nrbf::Read(stream.data);
    ASSERT_TRUE(graph) << graph.ErrorMessage();
    const std::string* text = graph->StringOf(MemberOf(*graph, graph->Root(), "m"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, "later");
}

TEST(NrbfReader, RefusesMalformedAndHostileStreamsWithAReason) {
    // The message is only a part of the expected error text, so the words around it may change
    // without touching the table.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Each step adds nine bytes: an object with a fresh id that borrows the layout of object 1.
    // That layout has a single member, so the next record becomes its value and the nesting grows
    // by one. The one null at the end fills the innermost member and thereby completes every
    // object.
    auto nested = [](int depth) {
        Bytes stream;
        stream.Header().ObjectHolder(1);
        for (int i = 0; i < depth; ++i) {
            stream.U8({1}).I32(i + 2).I32(1); // a ClassWithId nested in the previous one's member
        }
        return stream.U8({10}).End().data;
    };
    // Lengths are chosen to fail at one particular check. The string length FF FF FF FF 07 carries
    // 4 * 7 + 3 = 31 set bits, or 2147483647, valid but far past the end of the data; with 7F as
    // its last byte it needs 35 bits and is out of range. Three dimensions of 0x7FFFFFFF multiply
    // to about 2^93, which overflows 64 bits, so the product cannot simply be computed and then
    // compared. The array of 1 << 20 numbers is exactly at the limit of 1048576, so it fails for
    // lack of bytes instead.
    const Case cases[] = {
        {"an empty file", {}, "ends inside the header"},
        {"no header", Bytes().U8({6}).I32(1).Text("x").End().data,
         "does not start with a serialization header"},
        {"a header cut short", Bytes().U8({0}).I32(1).data, "ends inside the header"},
        {"another format version", Bytes().U8({0}).I32(1).I32(-1).I32(2).I32(0).End().data,
         "unsupported format version"},
        {"no message end", Bytes().Header().U8({6}).I32(1).Text("x").data, "ends inside a record"},
        {"an unknown record", Bytes().Header().U8({0x30}).data, "unknown record type 48"},
        {"a method call", Bytes().Header().U8({21}).data, "remote method call"},
        {"a second header", Bytes().Header().Header().data, "second serialization header"},
        {"the message ending inside an object", Bytes().Header().ObjectHolder(1).End().data,
         "message ends inside"},
        {"a dangling reference", Bytes().Header().ObjectHolder(1).U8({9}).I32(99).End().data,
         "object 99, which is not"},
        {"a missing root", Bytes().Header(5).U8({6}).I32(2).Text("x").End().data, "root object 5"},
        {"two objects with one id",
         Bytes().Header().U8({6}).I32(1).Text("x").U8({6}).I32(1).Text("y").End().data,
         "two objects have the id 1"},
        {"an object with id 0", Bytes().Header().U8({6}).I32(0).Text("x").End().data, "id 0"},
        {"a negative array length", Bytes().Header().U8({17}).I32(1).I32(-1).End().data,
         "negative array length"},
        {"a null run past its array", Bytes().Header().U8({17}).I32(1).I32(2).U8({13, 5}).End().data,
         "past the end of its array"},
        {"an empty null run", Bytes().Header().U8({17}).I32(1).I32(2).U8({13, 0}).End().data,
         "a run of 0 nulls"},
        {"a null run as a member", Bytes().Header().ObjectHolder(1).U8({13, 2}).End().data,
         "outside an array"},
        {"a huge array of nulls",
         Bytes().Header().U8({17}).I32(1).I32(0x7FFFFFFF).U8({14}).I32(0x7FFFFFFF).End().data,
         "more than 1048576 values"},
        {"a huge multi-dimensional array",
         Bytes()
             .Header()
             .U8({7})
             .I32(1)
             .U8({2})
             .I32(3)
             .I32(0x7FFFFFFF)
             .I32(0x7FFFFFFF)
             .I32(0x7FFFFFFF)
             .U8({0, 8})
             .End()
             .data,
         "more than 1048576 values"},
        {"a huge array of numbers", Bytes().Header().U8({15}).I32(1).I32(1 << 20).U8({9}).End().data,
         "ends inside an array of primitives"},
        {"an array of rank 0", Bytes().Header().U8({7}).I32(1).U8({0}).I32(0).End().data, "rank 0"},
        {"a huge member count", Bytes().Header().U8({4}).I32(1).Text("C").I32(0x7FFFFFFF).End().data,
         "ends inside a member list"},
        {"a huge string", Bytes().Header().U8({6}).I32(1).U8({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).End().data,
         "ends inside a string"},
        {"a string length past 31 bits",
         Bytes().Header().U8({6}).I32(1).U8({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).data, "out of range"},
        {"metadata that was never defined", Bytes().Header().U8({1}).I32(1).I32(7).End().data,
         "undefined class metadata 7"},
        {"a library that was never defined",
         Bytes().Header().U8({5}).I32(1).Text("C").I32(0).I32(3).End().data, "undefined library 3"},
        {"an unknown member type",
         Bytes().Header().U8({4}).I32(1).Text("C").I32(1).Text("m").U8({9}).End().data,
         "unknown member type 9"},
        {"an unknown primitive type",
         Bytes().Header().U8({4}).I32(1).Text("C").I32(1).Text("m").U8({0, 4}).End().data,
         "unknown primitive type 4"},
        {"nesting without end", nested(200), "nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Result<nrbf::Graph> graph = nrbf::Read(c.bytes);
        // An assertion, since there is an error message to compare only when reading failed. It
        // ends the whole test, not just this case.
        ASSERT_FALSE(graph);
        EXPECT_NE(graph.ErrorMessage().find(c.message), std::string::npos) << graph.ErrorMessage();
    }
    // Nesting within the bound is fine.
    EXPECT_TRUE(nrbf::Read(nested(60)));
}

TEST(NrbfReader, ObjectCountIsBounded) {
    Bytes stream;
    // Object 1 is an array of four strings, whose ids 2 to 5 are added below. The texts are equal,
    // but each has its own id and counts as an object, which makes five.
    stream.Header().U8({17}).I32(1).I32(4);
    for (int i = 0; i < 4; ++i) {
        stream.U8({6}).I32(i + 2).Text("s");
    }
    stream.End();
    nrbf::Limits limits;
    // Reading with the default limits first shows that the stream itself is sound, so the refusal
    // below comes from the lowered limit alone.
    EXPECT_TRUE(nrbf::Read(stream.data, limits));
    limits.maxObjects = 3;
    core::Result<nrbf::Graph> graph = nrbf::Read(stream.data, limits);
    ASSERT_FALSE(graph);
    EXPECT_NE(graph.ErrorMessage().find("more than 3 objects"), std::string::npos);
}

// Streams that read as graphs but not as profiles.
TEST(ProfileGraph, RefusesGraphsThatAreNotProfiles) {
    using Member = nrbf::Writer::Member;
    // A root with the profile's members, where the two dictionary members are written by `dictionaries`.
    auto profile = [](auto dictionaries, std::vector<Member> extra = {}) {
        // Id 1 belongs to the root here, so whatever the dictionaries callback writes must use
        // other ids.
        nrbf::Writer out;
        out.Header(1);
        // The order of this list is the order in which the values must follow: five primitives,
        // then the two dictionaries.
        std::vector<Member> members = {{"gold", BinaryType::Primitive, PrimitiveType::Int32},
                                       {"diamond", BinaryType::Primitive, PrimitiveType::Int32},
                                       {"isFirstTime", BinaryType::Primitive, PrimitiveType::Boolean},
                                       {"highestRound", BinaryType::Primitive, PrimitiveType::Int32},
                                       {"currentRound", BinaryType::Primitive, PrimitiveType::Int32},
                                       {"equippedItems", BinaryType::Object},
                                       {"ownItems", BinaryType::Object}};
        // Extra members come last, so the callback must write their values after those of
        // equippedItems and ownItems.
        members.insert(members.end(), extra.begin(), extra.end());
        out.ClassWithTypes(1, "UserData", members);
        for (int i = 0; i < 5; ++i) {
            // Index 2 is isFirstTime, which takes one byte where the others take four. Writing it
            // as an integer would shift everything after it.
            i == 2 ? out.Boolean(true) : out.Int32(1);
        }
        // Must write one value for each member that is still open: two, plus one per extra member.
        dictionaries(out);
        out.MessageEnd();
        return out.Take();
    };
    // Only the members that matter here. Members are found by name, so a dictionary without
    // Version and Comparer still decodes, as the sound profile at the end shows.
    const Member dictionaryMembers[] = {{"HashSize", BinaryType::Primitive, PrimitiveType::Int32},
                                        {"KeyValuePairs", BinaryType::Object}};
    const Member pairMembers[] = {{"key", BinaryType::Object}, {"value", BinaryType::Object}};
    const Member listMembers[] = {{"_items", BinaryType::Object},
                                  {"_size", BinaryType::Primitive, PrimitiveType::Int32}};
    // equippedItems: a dictionary with the given pairs, written nested.
    auto equipped = [&](std::vector<std::pair<const char*, const char*>> pairs) {
        // The pairs are captured by value because the returned function runs after this call has
        // ended. The member lists live as long as the test, so references to them will do.
        return [&dictionaryMembers, &pairMembers, pairs](nrbf::Writer& out) {
            out.ClassWithTypes(2, "D", dictionaryMembers);
            out.Int32(3);
            out.StringArray(3, static_cast<std::int32_t>(pairs.size())); // untyped elements are fine
            // Starts clear of ids 1 to 3, which are in use. With two full pairs the first takes
            // -10, 11 and 12 and the second -13, 14 and 15; a null takes no id. A repeated key is
            // thus written as two separate strings, so the duplicate must be found by text and not
            // by id.
            std::int32_t id = 10;
            for (auto [key, value] : pairs) {
                out.ClassWithTypes(-(id++), "P", pairMembers);
                key ? out.String(id++, key) : out.Null();
                value ? out.String(id++, value) : out.Null();
            }
            // The value of ownItems, which follows equippedItems in the root.
            out.Null();
        };
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // The root id leads to a string whose text is the class name, so the reader has to look at the
    // kind of object and not only at the name.
    nrbf::Writer stringRoot;
    stringRoot.Header(1);
    stringRoot.String(1, "UserData");
    stringRoot.MessageEnd();
    // The faults are kept small. The root with only "gold" is refused for "diamond", the first of
    // the six members it lacks. The list says it has 2 items while its array has one slot. The
    // dictionary without entries claims a table of 3, which sets it apart from a truly empty one,
    // where the size is 0.
    const Case cases[] = {
        {"a string at the root", stringRoot.Take(), "not a profile but a string"},
        {"a root without ownItems",
         [] {
             nrbf::Writer out;
             out.Header(1);
             const Member members[] = {{"gold", BinaryType::Primitive, PrimitiveType::Int32}};
             out.ClassWithTypes(1, "UserData", members);
             out.Int32(0);
             out.MessageEnd();
             return out.Take();
         }(),
         "has no member \"diamond\""},
        {"a key given twice", profile(equipped({{"Head", "A"}, {"Head", "B"}})),
         "holds the key \"Head\" twice"},
        {"a null key", profile(equipped({{nullptr, "A"}})), "a key of equippedItems is not a string"},
        {"a dictionary that is a string", profile([](nrbf::Writer& out) {
             out.String(2, "{}");
             out.Null();
         }),
         "equippedItems is not a dictionary"},
        {"a hash table without entries", profile([&](nrbf::Writer& out) {
             out.ClassWithTypes(2, "D", dictionaryMembers);
             out.Int32(3);
             out.Null();
             out.Null();
         }),
         "has a hash table but no entries"},
        {"a list longer than its array", profile([&](nrbf::Writer& out) {
             out.Null();
             out.ClassWithTypes(2, "D", dictionaryMembers);
             out.Int32(3);
             out.StringArray(3, 1);
             out.ClassWithTypes(-4, "P", pairMembers);
             out.String(5, "Head");
             out.ClassWithTypes(6, "L", listMembers);
             out.StringArray(7, 1);
             out.String(8, "Hat");
             out.Int32(2);
         }),
         "longer than its array"},
        {"a dictionary that holds itself",
         // The root also looks like a dictionary, and ownItems points back at it.
         profile(
             [](nrbf::Writer& out) {
                 out.Null();
                 out.Reference(1);
                 out.Int32(0);
                 out.Null();
             },
             {{"HashSize", BinaryType::Primitive, PrimitiveType::Int32},
              {"KeyValuePairs", BinaryType::Object}}),
         "reference cycle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Result<UserData> userData = ProfileFormat::Decode(c.bytes);
        ASSERT_FALSE(userData);
        EXPECT_NE(userData.ErrorMessage().find(c.message), std::string::npos) << userData.ErrorMessage();
    }
    // The same shapes with sound content read: the cases above fail for the reason given, nothing else.
    core::Result<UserData> sound =
        ProfileFormat::Decode(profile(equipped({{"Head", nullptr}, {"Cow", "Cow"}})));
    ASSERT_TRUE(sound) << sound.ErrorMessage();
    // A null value is allowed and comes back as nullopt, while a null key is refused above.
    EXPECT_EQ(sound->equippedItems, (EquippedItems{{"Head", std::nullopt}, {"Cow", "Cow"}}));
    // A null dictionary stays without a value and does not turn into an empty one.
    EXPECT_FALSE(sound->ownItems.has_value());
}

} // namespace
