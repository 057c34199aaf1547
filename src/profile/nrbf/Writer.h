#pragma once

#include "profile/nrbf/Graph.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace nrbf {

// Appends MS-NRBF records to a byte buffer. It knows the byte layout only; which records to write and
// in what order is the caller's business.
class Writer {
public:
    struct Member {
        std::string_view name;
        BinaryType type;
        PrimitiveType primitive = PrimitiveType::None; // Primitive members
        std::string_view className = {};               // SystemClass and Class members
        std::int32_t libraryId = 0;                    // Class members
    };

    void Header(std::int32_t rootId, std::int32_t headerId = -1);
    void Library(std::int32_t id, std::string_view name);
    // ClassWithMembersAndTypes when `libraryId` is given, SystemClassWithMembersAndTypes otherwise.
    void ClassWithTypes(std::int32_t id, std::string_view name, std::span<const Member> members,
                        std::optional<std::int32_t> libraryId = std::nullopt);
    void ClassWithId(std::int32_t id, std::int32_t metadataId);
    void String(std::int32_t id, std::string_view text);
    void Reference(std::int32_t id);
    void Null();
    // A run of null array slots: ObjectNull for one, ObjectNullMultiple256 up to 255, else
    // ObjectNullMultiple.
    void NullRun(std::uint32_t count);
    void SystemClassArray(std::int32_t id, std::int32_t length, std::string_view elementClass);
    void StringArray(std::int32_t id, std::int32_t length);
    void MessageEnd();

    void Int32(std::int32_t value);
    void Boolean(bool value);

    std::vector<std::uint8_t> Take() { return std::move(bytes); }

private:
    void Byte(std::uint8_t value) { bytes.push_back(value); }
    void Record(RecordType type) { Byte(static_cast<std::uint8_t>(type)); }
    void LengthPrefixed(std::string_view text);

    std::vector<std::uint8_t> bytes;
};

// Hands out object ids the way the platform's serializer does: one counter for everything, which moves
// even when the object asked about is already known (so ids have gaps), except when the same object is
// asked about twice in a row; nested value types get the counter's value negated.
class ObjectIds {
public:
    // What identifies an object: a kind of the caller's choosing with an address, or a string's text
    // (strings with equal text count as one object, so each is written once).
    using Key = std::variant<std::pair<int, const void*>, std::string>;

    struct Id {
        std::int32_t value;
        bool isNew;
    };

    Id Request(const Key& key);
    std::int32_t RequestValueType();

private:
    std::int32_t counter = 1;
    std::optional<Key> previous;
    std::int32_t previousId = 0;
    std::map<std::pair<int, const void*>, std::int32_t> objectIds;
    std::unordered_map<std::string, std::int32_t> stringIds;
};

} // namespace nrbf
