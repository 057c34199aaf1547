/*
 * Appends each record to one growing byte buffer as a type byte followed by its fields in a fixed
 * order. The record methods are built from Byte, Int32 and LengthPrefixed, and none of them goes
 * back to bytes already written, so the order of calls is the order of the stream. Ids come in
 * from the caller as plain numbers. ObjectIds supplies such numbers and reports whether an object
 * is new, which tells a full record from a mere reference.
 */
#include "profile/nrbf/Writer.h"

namespace nrbf {

// The length goes out in groups of seven bits, lowest first, with the high bit set while more
// follow. A length of 300 becomes AC 02: 300 | 0x80 cut to a byte is AC, and 300 >> 7 leaves 2.
// Empty text is a single 0 byte.
void Writer::LengthPrefixed(std::string_view text) {
    auto length = static_cast<std::uint32_t>(text.size());
    while (length >= 0x80) {
        Byte(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    Byte(static_cast<std::uint8_t>(length));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void Writer::Int32(std::int32_t value) {
    // Shifting unsigned bits gives little-endian order on every host, negatives included: -1 is FF
    // FF FF FF and 300 is 2C 01 00 00.
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

void Writer::Boolean(bool value) {
    Byte(value ? 1 : 0);
}

void Writer::Header(std::int32_t rootId, std::int32_t headerId) {
    Record(RecordType::SerializedStreamHeader);
    Int32(rootId);
    Int32(headerId);
    Int32(1); // format version 1.0
    Int32(0);
}

void Writer::Library(std::int32_t id, std::string_view name) {
    Record(RecordType::BinaryLibrary);
    Int32(id);
    LengthPrefixed(name);
}

void Writer::ClassWithTypes(std::int32_t id, std::string_view name, std::span<const Member> members,
                            std::optional<std::int32_t> libraryId) {
    Record(libraryId ? RecordType::ClassWithMembersAndTypes : RecordType::SystemClassWithMembersAndTypes);
    Int32(id);
    LengthPrefixed(name);
    Int32(static_cast<std::int32_t>(members.size()));
    // Names, types and type details are three separate runs over all members, not one group per
    // member, so the loops can't be merged.
    for (const Member& member : members) {
        LengthPrefixed(member.name);
    }
    for (const Member& member : members) {
        Byte(static_cast<std::uint8_t>(member.type));
    }
    for (const Member& member : members) {
        switch (member.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            Byte(static_cast<std::uint8_t>(member.primitive));
            break;
        case BinaryType::SystemClass:
            LengthPrefixed(member.className);
            break;
        case BinaryType::Class:
            LengthPrefixed(member.className);
            Int32(member.libraryId);
            break;
        // The remaining types carry no detail, so nothing is written for them, not even a
        // placeholder.
        default:
            break;
        }
    }
    if (libraryId) {
        Int32(*libraryId);
    }
}

void Writer::ClassWithId(std::int32_t id, std::int32_t metadataId) {
    Record(RecordType::ClassWithId);
    Int32(id);
    Int32(metadataId);
}

void Writer::String(std::int32_t id, std::string_view text) {
    Record(RecordType::BinaryObjectString);
    Int32(id);
    LengthPrefixed(text);
}

void Writer::Reference(std::int32_t id) {
    Record(RecordType::MemberReference);
    Int32(id);
}

void Writer::Null() {
    Record(RecordType::ObjectNull);
}

void Writer::NullRun(std::uint32_t count) {
    if (count == 0) {
        return;
    }
    // The shortest form wins: one null takes one byte, 2 to 255 take two, and longer runs take
    // five.
    if (count == 1) {
        Null();
    } else if (count < 256) {
        Record(RecordType::ObjectNullMultiple256);
        Byte(static_cast<std::uint8_t>(count));
    } else {
        Record(RecordType::ObjectNullMultiple);
        Int32(static_cast<std::int32_t>(count));
    }
}

void Writer::SystemClassArray(std::int32_t id, std::int32_t length, std::string_view elementClass) {
    Record(RecordType::BinaryArray);
    Int32(id);
    Byte(static_cast<std::uint8_t>(BinaryArrayType::Single));
    Int32(1); // rank
    Int32(length);
    Byte(static_cast<std::uint8_t>(BinaryType::SystemClass));
    LengthPrefixed(elementClass);
}

void Writer::StringArray(std::int32_t id, std::int32_t length) {
    Record(RecordType::ArraySingleString);
    Int32(id);
    Int32(length);
}

void Writer::MessageEnd() {
    Record(RecordType::MessageEnd);
}

// Asking for A, B, A, A, C gives 1, 2, 1, 1, 4. The third request uses up 3 although A is known,
// while the fourth matches the previous key and leaves the counter alone.
ObjectIds::Id ObjectIds::Request(const Key& key) {
    if (previous && *previous == key) {
        return {previousId, false};
    }
    std::int32_t candidate = counter++;
    std::int32_t* known = nullptr;
    if (const auto* object = std::get_if<std::pair<int, const void*>>(&key)) {
        auto [slot, inserted] = objectIds.emplace(*object, candidate);
        known = inserted ? nullptr : &slot->second;
    } else {
        auto [slot, inserted] = stringIds.emplace(std::get<std::string>(key), candidate);
        known = inserted ? nullptr : &slot->second;
    }
    previous = key;
    previousId = known ? *known : candidate;
    return {previousId, known == nullptr};
}

// Takes its number from the same counter as Request: at 5 it returns -5, and the next new object
// gets 6. The id enters neither map.
std::int32_t ObjectIds::RequestValueType() {
    // A boxed value is a new object every time, so it never matches the previous request.
    std::int32_t id = -counter++;
    previous.reset();
    previousId = id;
    return id;
}

} // namespace nrbf
