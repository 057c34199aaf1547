/*
 * Converts a UserData to and from an MS-NRBF object stream. Decoding parses the bytes into a
 * graph, which a GraphReader then walks from the root, stopping at the first failure with one
 * message. Encoding runs a GraphWriter that writes the root record first and then drains a queue
 * of objects that were referred to but not yet written. Both helpers serve for a single run: the
 * reader carries its path, budget and error through the walk, the writer its ids, queue and known
 * class records.
 */
#include "profile/ProfileFormat.h"

#include "profile/nrbf/Writer.h"

#include <deque>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <variant>

namespace ProfileFormat {
namespace {

using nrbf::BinaryType;
using nrbf::Graph;
using nrbf::Object;
using nrbf::PrimitiveType;
using nrbf::Value;

// Run checks that these exist before it reads any, so the later reads dereference the result of
// Member without a null test. A member added to the reading has to be listed here too.
constexpr const char* ProfileMembers[] = {"gold",         "diamond",       "isFirstTime", "highestRound",
                                          "currentRound", "equippedItems", "ownItems"};

// Bytes that a profile may take once copied out of a graph, counting every entry and slot (null ones
// too) as well as its text: a list or string that many references share is copied for each of them,
// so this bounds what a small hostile file can cost.
constexpr std::size_t DecodedBudget = std::size_t{16} << 20;

// The bool helpers record a failure through Fail and their callers return at once. The path is
// then left unbalanced, so an instance is good for one Run.
class GraphReader {
public:
    // Keeps a reference, not a copy: the graph must outlive the reader.
    explicit GraphReader(const Graph& source) : graph(source) {}

    core::Result<UserData> Run() {
        const Object& root = graph.Root();
        if (root.kind != Object::Kind::Class) {
            return core::Fail(std::string("the root object is not a profile but ") +
                              (root.kind == Object::Kind::String ? "a string" : "an array"));
        }
        const nrbf::ClassInfo* info = graph.ClassOf(root);
        for (const char* name : ProfileMembers) {
            if (graph.Member(root, name) == nullptr) {
                return core::Fail("the root object is not a profile: its class \"" + info->name +
                                  "\" has no member \"" + name + "\"");
            }
        }
        UserData userData;
        // The root goes on the path before anything is read, so a dictionary or list that refers
        // back to it is reported as a cycle.
        path.push_back(graph.root);
        // The chain stops at the first member that fails, so the message names the earliest bad
        // one in this order.
        bool ok =
            ReadInt32(root, "gold", userData.gold) && ReadInt32(root, "diamond", userData.diamond) &&
            ReadBoolean(root, "isFirstTime", userData.isFirstTime) &&
            ReadInt32(root, "highestRound", userData.highestRound) &&
            ReadInt32(root, "currentRound", userData.currentRound) &&
            ReadDictionary(*graph.Member(root, "equippedItems"), "equippedItems", userData.equippedItems,
                           [this](const Value& value, std::optional<std::string>& out) {
                               return ReadOptionalString(value, "a value of equippedItems", out);
                           }) &&
            ReadDictionary(
                *graph.Member(root, "ownItems"), "ownItems", userData.ownItems,
                [this](const Value& value, std::optional<ItemList>& out) { return ReadList(value, out); });
        if (!ok) {
            return core::Fail(error);
        }
        return userData;
    }

private:
    // Keeps the first message and drops later ones. It returns false so that a caller can record
    // and leave in one statement.
    bool Fail(std::string what) {
        if (error.empty()) {
            error = std::move(what);
        }
        return false;
    }

    // Comparing before subtracting keeps the unsigned budget from wrapping round. Callers spend
    // before they copy or reserve, so text that does not fit is not copied at all.
    bool Spend(std::size_t bytes) {
        if (bytes > budget) {
            return Fail("the profile would take more than " + std::to_string(DecodedBudget >> 20) +
                        " MB once read");
        }
        budget -= bytes;
        return true;
    }

    // The objects on the way from the root to the one being read: meeting one of them again is a cycle.
    bool Enter(const Value& value, const std::string& what) {
        // The path holds only the ancestors, not everything visited: an object shared by two
        // siblings passes, one nested in itself fails. It is at most six deep (root, dictionary,
        // entries, pair, list, items), so a linear search is enough.
        for (std::uint32_t index : path) {
            if (index == value.ObjectIndex()) {
                return Fail("reference cycle: " + what + " refers back to an object that holds it");
            }
        }
        path.push_back(value.ObjectIndex());
        return true;
    }
    // Each successful Enter needs one Leave, in reverse order, once its object has been read. A
    // missing one would make a later sibling that shares the object look like a cycle.
    void Leave() { path.pop_back(); }

    bool ReadInt32(const Object& object, const char* name, std::int32_t& out) {
        std::optional<std::int64_t> number = graph.Member(object, name)->AsInteger();
        // The value arrives as 64 bits and is checked before narrowing: 2147483648 is refused
        // instead of turning negative.
        if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
            *number > std::numeric_limits<std::int32_t>::max()) {
            return Fail(std::string("the member \"") + name + "\" is not a 32-bit integer");
        }
        out = static_cast<std::int32_t>(*number);
        return true;
    }

    bool ReadBoolean(const Object& object, const char* name, bool& out) {
        std::optional<bool> flag = graph.Member(object, name)->AsBoolean();
        if (!flag) {
            return Fail(std::string("the member \"") + name + "\" is not a Boolean");
        }
        out = *flag;
        return true;
    }

    // Null succeeds as an empty optional, which stays distinct from an empty string. Strings hold
    // no references, so they do not go on the path, but their length is charged for each copy.
    bool ReadOptionalString(const Value& value, const std::string& what, std::optional<std::string>& out) {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        const std::string* text = graph.StringOf(value);
        if (text == nullptr) {
            return Fail(what + " is not a string");
        }
        if (!Spend(text->size())) {
            return false;
        }
        out = *text;
        return true;
    }

    // Recognises an object by its members alone. A non-null result promises that the listed
    // members exist, so callers dereference Member for those names.
    const Object* ClassWith(const Value& value, std::initializer_list<const char*> members) {
        const Object* object = graph.Target(value);
        if (object == nullptr || object->kind != Object::Kind::Class) {
            return nullptr;
        }
        for (const char* member : members) {
            if (graph.Member(*object, member) == nullptr) {
                return nullptr;
            }
        }
        return object;
    }

    // Any other number of dimensions is refused, because callers treat the values as one plain run
    // of elements.
    const Object* OneDimensionalArray(const Value& value) {
        const Object* object = graph.Target(value);
        if (object == nullptr || object->kind != Object::Kind::Array || object->lengths.size() != 1) {
            return nullptr;
        }
        return object;
    }

    // A generic dictionary: "HashSize" and the "KeyValuePairs" array of "key"/"value" records. A
    // dictionary that never held an entry has no "KeyValuePairs" member at all.
    template <class V, class ReadValue>
    bool ReadDictionary(const Value& value, const std::string& what, std::optional<OrderedDictionary<V>>& out,
                        ReadValue readValue) {
        // A null dictionary leaves out without a value, while an empty one gives a container with
        // no entries. The writer keeps the same distinction.
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        const Object* dictionary = ClassWith(value, {"HashSize"});
        if (dictionary == nullptr) {
            return Fail(what + " is not a dictionary");
        }
        if (!Enter(value, what)) {
            return false;
        }
        // Built aside and moved into out at the end, so a failure half way does not hand over a
        // partial dictionary.
        OrderedDictionary<V> entries;
        const Value* pairs = graph.Member(*dictionary, "KeyValuePairs");
        // A missing and a null entries member both count as empty, but only with a HashSize of 0.
        // Any other size is refused, since reading it as empty would silently lose the player's
        // items.
        if (pairs == nullptr || pairs->IsNull()) {
            std::optional<std::int64_t> hashSize = graph.Member(*dictionary, "HashSize")->AsInteger();
            if (!hashSize || *hashSize != 0) {
                return Fail(what + " has a hash table but no entries");
            }
            out = std::move(entries);
            // Balances the Enter for the dictionary; the entries array was not entered on this way
            // out.
            Leave();
            return true;
        }
        const Object* array = OneDimensionalArray(*pairs);
        if (array == nullptr) {
            return Fail("the entries of " + what + " are not an array");
        }
        if (!Enter(*pairs, "the entries of " + what)) {
            return false;
        }
        // Keys met so far. A repeated key fails the whole profile, as there is no telling which of
        // the two values should count.
        std::unordered_set<std::string> keys;
        for (const Value& element : array->values) {
            const Object* pair = ClassWith(element, {"key", "value"});
            if (pair == nullptr) {
                return Fail("an entry of " + what + " is not a key/value pair");
            }
            if (!Enter(element, "an entry of " + what)) {
                return false;
            }
            const std::string* key = graph.StringOf(*graph.Member(*pair, "key"));
            if (key == nullptr) {
                return Fail("a key of " + what + " is not a string");
            }
            if (!keys.insert(*key).second) {
                return Fail(what + " holds the key \"" + *key + "\" twice");
            }
            // The slot and the key text are charged before the entry is added, so entries with
            // null values use up budget too. The text of the value is charged by readValue.
            if (!Spend(sizeof(std::pair<std::string, V>) + key->size())) {
                return false;
            }
            // The value is read straight into the new slot. The reference is used only before the
            // next entry is added, which could move the storage.
            V& entryValue = entries.emplace_back(*key, V{}).second;
            if (!readValue(*graph.Member(*pair, "value"), entryValue)) {
                return false;
            }
            Leave();
        }
        // The first call ends the entries array, the second the dictionary itself.
        Leave();
        Leave();
        out = std::move(entries);
        return true;
    }

    // A generic list: "_items" (an array at least "_size" long) and "_size"; slots past the size are unused.
    bool ReadList(const Value& value, std::optional<ItemList>& out) {
        if (value.IsNull()) {
            out.reset();
            return true;
        }
        const Object* list = ClassWith(value, {"_items", "_size"});
        if (list == nullptr) {
            return Fail("a value of ownItems is not a list");
        }
        std::optional<std::int64_t> size = graph.Member(*list, "_size")->AsInteger();
        if (!size || *size < 0) {
            return Fail("a list of ownItems has no valid size");
        }
        if (!Enter(value, "a list of ownItems")) {
            return false;
        }
        const Value& itemsValue = *graph.Member(*list, "_items");
        ItemList items;
        // A list without an array is accepted only when its size is 0.
        if (itemsValue.IsNull()) {
            if (*size != 0) {
                return Fail("a list of ownItems has a size but no items");
            }
        } else {
            const Object* array = OneDimensionalArray(itemsValue);
            if (array == nullptr) {
                return Fail("the items of a list of ownItems are not an array");
            }
            // The size is known not to be negative here, so the cast keeps its value. This check
            // is what keeps the index in the loop below within the array.
            if (static_cast<std::uint64_t>(*size) > array->values.size()) {
                return Fail("a list of ownItems is longer than its array");
            }
            if (!Enter(itemsValue, "the items of a list of ownItems")) {
                return false;
            }
            // Charged by the size in use, not by the array's length, and before the reserve, so a
            // large declared size is refused without allocating for it.
            if (!Spend(static_cast<std::size_t>(*size) * sizeof(ItemList::value_type))) {
                return false;
            }
            items.reserve(static_cast<std::size_t>(*size));
            for (std::size_t i = 0; i < static_cast<std::size_t>(*size); ++i) {
                // Adds an empty slot and fills it in place. A null element leaves the slot empty
                // but still counts, so the items after it keep their positions.
                if (!ReadOptionalString(array->values[i], "an item of ownItems", items.emplace_back())) {
                    return false;
                }
            }
            // Ends the items array. The branch without an array entered only the list, which the
            // next call ends.
            Leave();
        }
        Leave();
        out = std::move(items);
        return true;
    }

    const Graph& graph;
    // Graph indexes from the root down to the object being read.
    std::vector<std::uint32_t> path;
    // Bytes still to be spent, shared by the whole profile rather than reset for each dictionary.
    std::size_t budget = DecodedBudget;
    // The first failure; empty as long as nothing has gone wrong.
    std::string error;
};

// --- Writing -----------------------------------------------------------------------------------------

#define WILDACRE_CORLIB "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089"
// Carries its own brackets and library name, ready to be used as a generic argument. Macros let
// the compiler join the pieces as adjacent literals.
#define WILDACRE_STRING "[System.String, " WILDACRE_CORLIB "]"
// Has neither outer brackets nor a library name, so that it can stand alone as ListType. Where it
// is a generic argument, the names below add both.
#define WILDACRE_LIST "System.Collections.Generic.List`1[" WILDACRE_STRING "]"

constexpr std::string_view StringDictionaryType =
    "System.Collections.Generic.Dictionary`2[" WILDACRE_STRING "," WILDACRE_STRING "]";
constexpr std::string_view ListDictionaryType =
    "System.Collections.Generic.Dictionary`2[" WILDACRE_STRING ",[" WILDACRE_LIST ", " WILDACRE_CORLIB "]]";
constexpr std::string_view ListType = WILDACRE_LIST;
constexpr std::string_view StringPairType =
    "System.Collections.Generic.KeyValuePair`2[" WILDACRE_STRING "," WILDACRE_STRING "]";
constexpr std::string_view StringPairArrayType =
    "System.Collections.Generic.KeyValuePair`2[" WILDACRE_STRING "," WILDACRE_STRING "][]";
constexpr std::string_view ListPairType =
    "System.Collections.Generic.KeyValuePair`2[" WILDACRE_STRING ",[" WILDACRE_LIST ", " WILDACRE_CORLIB "]]";
constexpr std::string_view ListPairArrayType = "System.Collections.Generic.KeyValuePair`2[" WILDACRE_STRING
                                               ",[" WILDACRE_LIST ", " WILDACRE_CORLIB "]][]";
// The address of this constant also identifies the one comparer object that the dictionaries
// share.
constexpr std::string_view ComparerType =
    "System.Collections.Generic.GenericEqualityComparer`1[" WILDACRE_STRING "]";

#undef WILDACRE_LIST
#undef WILDACRE_STRING
#undef WILDACRE_CORLIB

// The bucket counts a dictionary grows through as entries are added one by one.
std::int32_t HashSizeFor(std::size_t count) {
    // Must stay in ascending order: the lookup takes the first entry that is not below the
    // minimum.
    static constexpr std::int32_t Primes[] = {
        3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
        107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
        919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
        7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
        52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
        389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
        2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    auto primeAtLeast = [](std::int64_t minimum) -> std::int32_t {
        for (std::int32_t prime : Primes) {
            if (prime >= minimum) {
                return prime;
            }
        }
        // Beyond the table, odd numbers are tried by division up to their square root; the bit
        // operation makes an even minimum odd. The 64-bit type leaves room for the square and for
        // doubled sizes.
        for (std::int64_t candidate = minimum | 1; candidate < std::numeric_limits<std::int32_t>::max();
             candidate += 2) {
            bool prime = true;
            for (std::int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2) {
                if (candidate % divisor == 0) {
                    prime = false;
                    break;
                }
            }
            // This extra condition applies only to primes found by the search, not to those in the
            // table.
            if (prime && (candidate - 1) % 101 != 0) {
                return static_cast<std::int32_t>(candidate);
            }
        }
        return std::numeric_limits<std::int32_t>::max();
    };
    // The reader relies on this 0: it accepts a dictionary without entries only when its HashSize
    // is 0.
    if (count == 0) {
        return 0; // never allocated
    }
    // Follows the growth step by step, as the result is not simply the smallest prime that fits.
    // For 8 entries the size goes from 3 to 7 (at least 6) and then to 17 (at least 14), although
    // 11 would hold them.
    std::int64_t size = primeAtLeast(0);
    while (static_cast<std::int64_t>(count) > size) {
        size = primeAtLeast(2 * size); // the table grows when an Add finds it full
    }
    return static_cast<std::int32_t>(size);
}

// A list's capacity after its items were added one by one: 0, then 4, doubling when full.
std::int32_t CapacityFor(std::size_t count) {
    if (count == 0) {
        return 0;
    }
    std::int64_t capacity = 4;
    // A full list does not grow until the next item: 4 items keep a capacity of 4, while 5 need 8.
    while (capacity < static_cast<std::int64_t>(count)) {
        capacity *= 2;
    }
    return static_cast<std::int32_t>(capacity);
}

// Identifies objects by their addresses inside the UserData and queues pointers to them, so the
// profile must stay unchanged and in place until Run returns. The order of the calls shapes the
// stream: ids are requested as objects are first mentioned.
class GraphWriter {
public:
    std::vector<std::uint8_t> Run(const UserData& userData) {
        std::int32_t rootId = ids.Request(Identity(Kind::Root, &userData)).value;
        out.Header(rootId);
        std::int32_t libraryId = ids.Request(Identity(Kind::Library, &GameLibrary)).value;
        out.Library(libraryId, GameLibrary);
        // The record names the members once and their values follow without names, so the writes
        // below must keep this order and these types.
        const nrbf::Writer::Member members[] = {
            {"gold", BinaryType::Primitive, PrimitiveType::Int32},
            {"diamond", BinaryType::Primitive, PrimitiveType::Int32},
            {"isFirstTime", BinaryType::Primitive, PrimitiveType::Boolean},
            {"highestRound", BinaryType::Primitive, PrimitiveType::Int32},
            {"currentRound", BinaryType::Primitive, PrimitiveType::Int32},
            {"equippedItems", BinaryType::SystemClass, PrimitiveType::None, StringDictionaryType},
            {"ownItems", BinaryType::SystemClass, PrimitiveType::None, ListDictionaryType},
        };
        out.ClassWithTypes(rootId, "UserData", members, libraryId);
        out.Int32(userData.gold);
        out.Int32(userData.diamond);
        out.Boolean(userData.isFirstTime);
        out.Int32(userData.highestRound);
        out.Int32(userData.currentRound);
        // The address is taken of the container inside the optional, not of a copy. An absent one
        // becomes a null record, which the reader turns back into an empty optional.
        if (userData.equippedItems) {
            ReferTo(Identity(Kind::EquippedItems, &*userData.equippedItems),
                    Pending{&*userData.equippedItems});
        } else {
            out.Null();
        }
        if (userData.ownItems) {
            ReferTo(Identity(Kind::OwnItems, &*userData.ownItems), Pending{&*userData.ownItems});
        } else {
            out.Null();
        }
        // Objects behind references follow in the order they were first referred to.
        while (!queue.empty()) {
            // The entry is moved out before the pop destroys it. Writing it may add more objects
            // to the queue, which the loop then reaches in turn.
            std::int32_t id = queue.front().first;
            Pending pending = std::move(queue.front().second);
            queue.pop_front();
            // The type held in the variant picks the Write overload, so a new sort of object needs
            // both an alternative and an overload.
            std::visit([this, id](const auto& object) { Write(id, object); }, pending.object);
        }
        out.MessageEnd();
        return out.Take();
    }

private:
    // Part of the identity, because one address can stand for two objects: a dictionary and its
    // entries array share the dictionary's address, a list and its items array the list's.
    enum class Kind { Root, Library, EquippedItems, OwnItems, Comparer, Entries, List, Items, EmptyItems };

    // This and the next type are empty tags: the objects carry no data of their own, and the type
    // alone selects how they are written.
    struct ComparerObject {};
    struct EmptyItemsObject {};
    // Wraps the pointer so that the variant can tell the entries array from the dictionary itself.
    template <class V> struct EntriesOf { const OrderedDictionary<V>* dictionary; };
    // Does the same for a list and the array behind it.
    struct ItemsOf {
        const ItemList* list;
    };
    // Owns nothing: the pointers lead into the UserData given to Run.
    struct Pending {
        std::variant<const EquippedItems*, const OwnItems*, ComparerObject,
                     EntriesOf<std::optional<std::string>>, EntriesOf<std::optional<ItemList>>,
                     const ItemList*, ItemsOf, EmptyItemsObject>
            object;
    };

    static nrbf::ObjectIds::Key Identity(Kind kind, const void* address) {
        return std::pair<int, const void*>(static_cast<int>(kind), address);
    }

    // Writes a reference to an object, queueing the object itself when this is its first mention.
    void ReferTo(const nrbf::ObjectIds::Key& key, Pending pending) {
        nrbf::ObjectIds::Id id = ids.Request(key);
        // Queueing only on the first mention gives each object one record, however many references
        // lead to it.
        if (id.isNew) {
            queue.emplace_back(id.value, std::move(pending));
        }
        // The reference may point forward: the record follows under the same id when the queue
        // reaches it.
        out.Reference(id.value);
    }

    void WriteString(const std::string& text) {
        // The key is the text itself, not an address, so equal strings in different places share
        // an id. Unlike in ReferTo, a first mention writes the string on the spot instead of
        // queueing it.
        nrbf::ObjectIds::Id id = ids.Request(text);
        if (id.isNew) {
            out.String(id.value, text);
        } else {
            out.Reference(id.value);
        }
    }

    // Writes a class record, or a ClassWithId when a record of the same type and members came before.
    void ClassRecord(std::int32_t id, std::string_view type, std::span<const nrbf::Writer::Member> members) {
        // The member names belong to the key because the same type can have two shapes: an empty
        // dictionary has three members and a filled one four, and neither may reuse the other's
        // description.
        std::string key(type);
        for (const auto& member : members) {
            key += '|';
            key += member.name;
        }
        // An existing entry is left alone, so later records point back to the first one of that
        // shape.
        auto [known, inserted] = metadataIds.emplace(std::move(key), id);
        if (inserted) {
            out.ClassWithTypes(id, type, members);
        } else {
            out.ClassWithId(id, known->second);
        }
    }

    template <class V>
    void WriteDictionary(std::int32_t id, const OrderedDictionary<V>& dictionary, std::string_view type,
                         std::string_view entriesType) {
        const nrbf::Writer::Member members[] = {
            {"Version", BinaryType::Primitive, PrimitiveType::Int32},
            {"Comparer", BinaryType::SystemClass, PrimitiveType::None, ComparerType},
            {"HashSize", BinaryType::Primitive, PrimitiveType::Int32},
            {"KeyValuePairs", BinaryType::SystemClass, PrimitiveType::None, entriesType},
        };
        // A dictionary that never held an entry writes no entries member at all.
        bool hasEntries = !dictionary.empty();
        // An empty dictionary uses just the first three members, which is why the entries member
        // must stay last in the array.
        ClassRecord(id, type, std::span(members, hasEntries ? 4 : 3));
        out.Int32(static_cast<std::int32_t>(dictionary.size())); // one change per entry added
        // Both dictionaries pass the same key, so the second one refers to the comparer already
        // queued or written.
        ReferTo(Identity(Kind::Comparer, &ComparerType), Pending{ComparerObject{}});
        out.Int32(HashSizeFor(dictionary.size()));
        if (hasEntries) {
            // The entries array is a separate object that follows later through the queue.
            ReferTo(Identity(Kind::Entries, &dictionary), Pending{EntriesOf<V>{&dictionary}});
        }
    }

    void Write(std::int32_t id, const EquippedItems* dictionary) {
        WriteDictionary(id, *dictionary, StringDictionaryType, StringPairArrayType);
    }
    void Write(std::int32_t id, const OwnItems* dictionary) {
        WriteDictionary(id, *dictionary, ListDictionaryType, ListPairArrayType);
    }
    // There are no members, so the class record is the whole object.
    void Write(std::int32_t id, ComparerObject) { ClassRecord(id, ComparerType, {}); }

    void Write(std::int32_t id, EntriesOf<std::optional<std::string>> entries) {
        out.SystemClassArray(id, static_cast<std::int32_t>(entries.dictionary->size()), StringPairType);
        const nrbf::Writer::Member members[] = {{"key", BinaryType::String}, {"value", BinaryType::String}};
        for (const auto& [key, value] : *entries.dictionary) {
            // Pairs are written inside the array rather than queued. Each takes an id of its own;
            // the first brings the full description and the later ones refer to it.
            ClassRecord(ids.RequestValueType(), StringPairType, members);
            WriteString(key);
            if (value) {
                WriteString(*value);
            } else {
                // The key stays in the dictionary even though its value is null.
                out.Null();
            }
        }
    }

    void Write(std::int32_t id, EntriesOf<std::optional<ItemList>> entries) {
        out.SystemClassArray(id, static_cast<std::int32_t>(entries.dictionary->size()), ListPairType);
        const nrbf::Writer::Member members[] = {
            {"key", BinaryType::String}, {"value", BinaryType::SystemClass, PrimitiveType::None, ListType}};
        for (const auto& [key, list] : *entries.dictionary) {
            ClassRecord(ids.RequestValueType(), ListPairType, members);
            WriteString(key);
            if (list) {
                // Only the reference stands in the pair; the list itself comes after the array.
                // Lists are told apart by address, so two lists with equal items are still two
                // objects.
                ReferTo(Identity(Kind::List, &*list), Pending{&*list});
            } else {
                out.Null();
            }
        }
    }

    void Write(std::int32_t id, const ItemList* list) {
        const nrbf::Writer::Member members[] = {
            {"_items", BinaryType::StringArray},
            {"_size", BinaryType::Primitive, PrimitiveType::Int32},
            {"_version", BinaryType::Primitive, PrimitiveType::Int32},
        };
        ClassRecord(id, ListType, members);
        if (list->empty()) {
            // Every list without capacity shares one empty array.
            ReferTo(Identity(Kind::EmptyItems, &ListType), Pending{EmptyItemsObject{}});
        } else {
            ReferTo(Identity(Kind::Items, list), Pending{ItemsOf{list}});
        }
        // The number of items in use, not the capacity: a list of 5 writes 5 here while its array
        // has 8 slots.
        out.Int32(static_cast<std::int32_t>(list->size()));
        out.Int32(static_cast<std::int32_t>(list->size())); // one change per item added
    }

    void Write(std::int32_t id, ItemsOf items) {
        // The array is written with its spare slots, so its length can exceed the number of items.
        // The reader ignores the slots past the size.
        std::int32_t capacity = CapacityFor(items.list->size());
        out.StringArray(id, capacity);
        std::uint32_t nulls = 0;
        for (const std::optional<std::string>& item : *items.list) {
            if (!item) {
                ++nulls;
                continue;
            }
            // Nulls are gathered and written as one run just before the next string, which keeps
            // that string at its position.
            out.NullRun(nulls);
            nulls = 0;
            WriteString(*item);
        }
        // Trailing null items and spare slots form one last run. Five items ending in two nulls
        // have a capacity of 8, so the run is 2 + 8 - 5 = 5, and with the three strings all 8
        // slots are filled.
        out.NullRun(nulls + static_cast<std::uint32_t>(capacity) -
                    static_cast<std::uint32_t>(items.list->size()));
    }

    void Write(std::int32_t id, EmptyItemsObject) { out.StringArray(id, 0); }

    nrbf::Writer out;
    nrbf::ObjectIds ids;
    // Objects that have an id and a reference but no record yet, first in, first out.
    std::deque<std::pair<std::int32_t, Pending>> queue;
    // From a type with its member names to the id of the first record written with them.
    std::map<std::string, std::int32_t> metadataIds;
};

} // namespace

// Turns only a lack of memory into a failed result; any other exception goes on to the caller.
core::Result<UserData> FromGraph(const nrbf::Graph& graph) {
    try {
        return GraphReader(graph).Run();
    } catch (const std::bad_alloc&) {
        return core::Fail("there was not enough memory to read the profile");
    }
}

core::Result<UserData> Decode(std::span<const std::uint8_t> bytes, const nrbf::Limits& limits) {
    // Tested before parsing, so oversized input costs no work. A stream of exactly the limit is
    // still accepted.
    if (bytes.size() > limits.maxInputBytes) {
        return core::Fail("the stream is larger than " + std::to_string(limits.maxInputBytes) + " bytes");
    }
    try {
        core::Result<nrbf::Graph> graph = nrbf::Read(bytes, limits);
        if (!graph) {
            return core::Fail("not a readable object stream: " + graph.ErrorMessage());
        }
        // A failure from here keeps its own message: the stream was readable, but it did not hold
        // a valid profile.
        return FromGraph(*graph);
    } catch (const std::exception& failure) {
        // Whatever goes wrong while decoding (memory above all) makes the file unreadable, no more.
        return core::Fail(std::string("the stream could not be decoded: ") + failure.what());
    }
}

// Each call takes a fresh writer, as ids and class records must not carry over from one stream to
// the next. Nothing is caught here, so running out of memory reaches the caller as an exception.
std::vector<std::uint8_t> Encode(const UserData& userData) {
    return GraphWriter().Run(userData);
}

} // namespace ProfileFormat
