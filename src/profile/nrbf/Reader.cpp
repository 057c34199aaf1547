// The binary profile reader. In this order:
//   sizes and codes     byte sizes of primitives, which type codes are valid
//   Parser: reading     failures, bounds and the primitive readers (bytes, integers, counts,
//                       length-prefixed strings, primitives and type descriptions)
//   Parser: records     the header, the top-level records, libraries, classes, arrays and strings
//                       (ReadRecord dispatches on the record type)
//   Parser: finishing   references resolved to object indices, libraries checked
//   Read                the entry point

#include "profile/nrbf/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace nrbf {
namespace {

// Where a record stands decides what it may be: nulls, references and typed primitives need an
// enclosing object, a run of nulls needs an array, and the message end is accepted at the top
// level only.
enum class Position { TopLevel, Member, ArrayElement };

std::size_t PrimitiveSize(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
        return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        return 8;
    default:
        return 0; // Char and Decimal have variable sizes
    }
}

// Marks a value that still holds the id of a reference rather than an object index.
constexpr auto UnresolvedReference = static_cast<PrimitiveType>(0xFF);

// Code 4 is a gap in PrimitiveType. Checking here, before the cast, keeps undeclared codes, and
// the 0xFF used as the reference marker, out of the type fields.
bool IsPrimitiveType(std::uint8_t code) {
    return (code >= 1 && code <= 16 && code != 4);
}

// A single-use recursive reader. Each step returns false on failure and leaves its message in
// `error`, so callers only pass the false on. Objects go into the graph's table as they are met,
// while references and library ids wait until the stream has been read to its end.
class Parser {
public:
    Parser(std::span<const std::uint8_t> input, const Limits& bounds) : bytes(input), limits(bounds) {}

    core::Result<Graph> Run() {
        if (bytes.size() > limits.maxInputBytes) {
            return core::Fail("the stream is " + std::to_string(bytes.size()) +
                              " bytes long, more than the " + std::to_string(limits.maxInputBytes) +
                              " allowed");
        }
        // Most records take 9 bytes or more; reserving for that spares the tables most of their regrowth.
        const std::size_t expectedObjects = std::min(bytes.size() / 9, limits.maxObjects);
        graph.objects.reserve(expectedObjects);
        objectIndexById.reserve(expectedObjects);
        // The order matters: ResolveReferences needs the id table that ReadTopLevel fills, and
        // CheckLibraries needs the full set of library ids. The first step to fail stops the
        // chain, with its message already in `error`.
        if (!ReadHeader() || !ReadTopLevel() || !ResolveReferences() || !CheckLibraries()) {
            return core::Fail(error);
        }
        // The header gives the root as an id, not a position, so it can be looked up only now. The
        // root may be any object of the stream, not just the first.
        auto root = objectIndexById.find(rootId);
        if (root == objectIndexById.end()) {
            return core::Fail("the root object " + std::to_string(rootId) + " is not in the stream");
        }
        graph.root = root->second;
        return std::move(graph);
    }

private:
    // Records the first failure; every reading step returns false from then on.
    bool Fail(const std::string& what) {
        // Only the first message is kept, as it is the nearest to the cause. The offset is where
        // the latest record began, not the exact byte that failed.
        if (error.empty()) {
            error = what + " (at byte " + std::to_string(recordStart) + ")";
        }
        return false;
    }

    bool Truncated(const char* what) { return Fail(std::string("the stream ends inside ") + what); }

    bool Need(std::size_t count, const char* what) {
        // `position` never passes the end, so the subtraction cannot wrap, whereas position +
        // count could overflow for a huge count.
        if (bytes.size() - position < count) {
            return Truncated(what);
        }
        return true;
    }

    bool ReadByte(std::uint8_t& out, const char* what) {
        if (!Need(1, what)) {
            return false;
        }
        out = bytes[position++];
        return true;
    }

    // Takes a little-endian integer of up to 8 bytes: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300.
    // The upper bits of `out` stay zero, so a signed type still needs its sign extended by the
    // caller.
    bool ReadBits(std::size_t size, std::uint64_t& out, const char* what) {
        if (!Need(size, what)) {
            return false;
        }
        out = 0;
        for (std::size_t i = 0; i < size; ++i) {
            out |= static_cast<std::uint64_t>(bytes[position + i]) << (8 * i);
        }
        position += size;
        return true;
    }

    bool ReadInt32(std::int32_t& out, const char* what) {
        std::uint64_t raw = 0;
        if (!ReadBits(4, raw, what)) {
            return false;
        }
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        return true;
    }

    // For counts and lengths that are later cast to unsigned types: a negative one would become
    // huge there, so it is refused here.
    bool ReadCount(std::int32_t& out, const char* what) {
        if (!ReadInt32(out, what)) {
            return false;
        }
        if (out < 0) {
            return Fail(std::string("negative ") + what + " " + std::to_string(out));
        }
        return true;
    }

    // LengthPrefixedString: a 7-bit variable-length byte count (at most five bytes), then UTF-8.
    bool ReadString(std::string& out, const char* what) {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t part = 0;
            if (!ReadByte(part, what)) {
                return false;
            }
            // The fifth byte may add only three bits and may not ask for a sixth byte; 0xF8 covers
            // both cases. That ends the loop here at the latest and keeps the length at or below
            // 2^31 - 1.
            if (shift == 28 && (part & 0xF8) != 0) {
                return Fail(std::string("the length of ") + what + " is out of range");
            }
            // The low seven bits come first: the bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 =
            // 300.
            length |= static_cast<std::uint32_t>(part & 0x7F) << shift;
            if ((part & 0x80) == 0) {
                break;
            }
        }
        // Checked before the copy, so a damaged length can neither read past the input nor cause a
        // large allocation.
        if (!Need(length, what)) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(bytes.data() + position), length);
        position += length;
        return true;
    }

    bool ReadPrimitive(PrimitiveType type, Value& out) {
        std::uint64_t raw = 0;
        switch (type) {
        case PrimitiveType::Char: {
            // One UTF-8 encoded character.
            std::uint8_t lead = 0;
            if (!ReadByte(lead, "a character")) {
                return false;
            }
            // The lead byte's high bits tell how many bytes follow. 4 is not a real count but
            // marks a byte that cannot start a character, such as a stray continuation byte (0x80
            // to 0xBF).
            std::size_t extra = lead < 0x80             ? 0
                                : (lead & 0xE0) == 0xC0 ? 1
                                : (lead & 0xF0) == 0xE0 ? 2
                                : (lead & 0xF8) == 0xF0 ? 3
                                                        : 4;
            if (extra == 4) {
                return Fail("a character is not valid UTF-8");
            }
            // The mask drops the length bits of the lead byte, leaving 5, 4 or 3 payload bits for
            // 1, 2 or 3 extra bytes. For E2 82 AC it keeps 2, and the two rounds below give 0x82
            // and then 0x20AC.
            std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
            for (std::size_t i = 0; i < extra; ++i) {
                std::uint8_t next = 0;
                if (!ReadByte(next, "a character")) {
                    return false;
                }
                if ((next & 0xC0) != 0x80) {
                    return Fail("a character is not valid UTF-8");
                }
                code = (code << 6) | (next & 0x3F);
            }
            out = Value::ForPrimitive(type, code);
            return true;
        }
        case PrimitiveType::Decimal: {
            std::string text;
            if (!ReadString(text, "a decimal")) {
                return false;
            }
            // A decimal is stored as text, which does not fit into `bits`; the value holds the
            // index that the text gets in the next line, so the size must be taken before the
            // push.
            out = Value::ForPrimitive(type, graph.decimals.size());
            graph.decimals.push_back(std::move(text));
            return true;
        }
        case PrimitiveType::Single: {
            if (!ReadBits(4, raw, "a float")) {
                return false;
            }
            float single = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
            // Widened to a double so that Value::AsReal can decode both real types alike; no float
            // loses precision by this.
            out = Value::ForPrimitive(type, std::bit_cast<std::uint64_t>(static_cast<double>(single)));
            return true;
        }
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::Int32: {
            std::size_t size = PrimitiveSize(type);
            if (!ReadBits(size, raw, "a number")) {
                return false;
            }
            // Flipping the sign bit and subtracting it again copies it into all higher bits. For
            // the Int16 FFFE: FFFE ^ 8000 = 7FFE, and 7FFE - 8000 = -2 as 64 bits. A positive
            // value comes out unchanged.
            std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
            out = Value::ForPrimitive(type, (raw ^ sign) - sign); // sign-extend to 64 bits
            return true;
        }
        default:
            break;
        }
        // What is left needs no conversion: unsigned types are already zero-extended and the
        // 8-byte types fill `bits`. Char and Decimal, whose size is 0 too, have returned above, so
        // a 0 here means a type that cannot be read.
        std::size_t size = PrimitiveSize(type);
        if (size == 0) {
            return Fail("unknown primitive type " + std::to_string(static_cast<int>(type)));
        }
        if (!ReadBits(size, raw, "a primitive value")) {
            return false;
        }
        out = Value::ForPrimitive(type, raw);
        return true;
    }

    bool ReadPrimitiveType(PrimitiveType& out) {
        std::uint8_t code = 0;
        if (!ReadByte(code, "a primitive type")) {
            return false;
        }
        if (!IsPrimitiveType(code)) {
            return Fail("unknown primitive type " + std::to_string(code));
        }
        out = static_cast<PrimitiveType>(code);
        return true;
    }

    // Reads the details that follow a type code; String, Object, ObjectArray and StringArray have
    // none. The code itself is passed in, because a class record separates its codes from their
    // details.
    bool ReadTypeInfo(BinaryType binaryType, TypeInfo& out) {
        out.binaryType = binaryType;
        switch (binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            return ReadPrimitiveType(out.primitiveType);
        case BinaryType::SystemClass:
            return ReadString(out.className, "a class name");
        case BinaryType::Class:
            if (!ReadString(out.className, "a class name") || !ReadInt32(out.libraryId, "a library id")) {
                return false;
            }
            // Only noted here and checked by CheckLibraries at the end, so the library's record
            // may still come later in the stream.
            usedLibraries.push_back(out.libraryId);
            return true;
        default:
            return true;
        }
    }

    bool ReadBinaryType(BinaryType& out) {
        std::uint8_t code = 0;
        if (!ReadByte(code, "a member type")) {
            return false;
        }
        // The codes run from 0 to 7 without a gap, so one comparison is enough before the cast.
        if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
            return Fail("unknown member type " + std::to_string(code));
        }
        out = static_cast<BinaryType>(code);
        return true;
    }

    bool ReadHeader() {
        recordStart = 0;
        std::uint8_t type = 0;
        std::int32_t headerId = 0;
        std::int32_t major = 0;
        std::int32_t minor = 0;
        if (!ReadByte(type, "the header")) {
            return false;
        }
        if (type != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
            return Fail("the stream does not start with a serialization header");
        }
        // The root id is kept for Run; the header id is read only to move past it.
        if (!ReadInt32(rootId, "the header") || !ReadInt32(headerId, "the header") ||
            !ReadInt32(major, "the header") || !ReadInt32(minor, "the header")) {
            return false;
        }
        if (major != 1 || minor != 0) {
            return Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }
        return true;
    }

    // Reads records until the message end. The value of each is dropped, because its object is
    // already in the graph's table. A stream that stops without a message end fails, since
    // ReadRecord then finds no byte to read.
    bool ReadTopLevel() {
        for (;;) {
            Value ignored;
            std::uint32_t nulls = 0;
            bool ended = false;
            if (!ReadRecord(Position::TopLevel, 0, ignored, nulls, ended)) {
                return false;
            }
            if (ended) {
                return true;
            }
        }
    }

    // Charges values to a budget for the whole stream, before room is made for them. `valueCount`
    // never exceeds the limit, so the subtraction cannot wrap, and even a very large count is
    // compared without overflow.
    bool CountValues(std::uint64_t count) {
        if (count > limits.maxValues - valueCount) {
            return Fail("the stream holds more than " + std::to_string(limits.maxValues) + " values");
        }
        valueCount += static_cast<std::size_t>(count);
        return true;
    }

    // Adds an empty object and returns its index rather than a reference, because reading nested
    // records can regrow the table and move its objects. The id must be new and not 0, which
    // ReadRecord also refuses as a reference target.
    bool NewObject(std::int32_t id, Object::Kind kind, std::uint32_t& index) {
        if (id == 0) {
            return Fail("an object has the id 0");
        }
        if (graph.objects.size() >= limits.maxObjects) {
            return Fail("the stream holds more than " + std::to_string(limits.maxObjects) + " objects");
        }
        index = static_cast<std::uint32_t>(graph.objects.size());
        if (!objectIndexById.emplace(id, index).second) {
            return Fail("two objects have the id " + std::to_string(id));
        }
        Object& object = graph.objects.emplace_back();
        object.kind = kind;
        object.id = id;
        return true;
    }

    bool ReadLibrary() {
        Library library;
        if (!ReadInt32(library.id, "a library record") || !ReadString(library.name, "a library name")) {
            return false;
        }
        // Library ids are kept apart from object ids, so a library and an object may share a
        // number, but two libraries may not.
        if (!libraryIds.insert(library.id).second) {
            return Fail("two libraries have the id " + std::to_string(library.id));
        }
        graph.libraries.push_back(std::move(library));
        return true;
    }

    // Reads one record where `where` allows it. Libraries ahead of it are taken in passing. A null run
    // sets `nulls` to its length (one for ObjectNull); `ended` is set by the message end.
    bool ReadRecord(Position where, int depth, Value& out, std::uint32_t& nulls, bool& ended) {
        // ReadClass and ReadArray call back into this method with depth + 1, so this bound also
        // limits the call stack. Top-level records have depth 0, and a depth equal to the limit is
        // still allowed.
        if (depth > limits.maxDepth) {
            return Fail("records are nested more than " + std::to_string(limits.maxDepth) + " deep");
        }
        out = Value::Null();
        nulls = 0;
        for (;;) {
            // Set again on each pass, so that after a library record an error points at the record
            // that follows it.
            recordStart = position;
            std::uint8_t code = 0;
            if (!ReadByte(code, "a record")) {
                return false;
            }
            auto type = static_cast<RecordType>(code);
            switch (type) {
            case RecordType::BinaryLibrary:
                if (!ReadLibrary()) {
                    return false;
                }
                continue; // the record it was written for follows
            case RecordType::MessageEnd:
                // Since the end is refused inside objects, ReadClass and ReadArray need not look
                // at `ended`.
                if (where != Position::TopLevel) {
                    return Fail("the message ends inside an object");
                }
                ended = true;
                return true;
            case RecordType::ObjectNull:
                if (where == Position::TopLevel) {
                    return Fail("a null record outside any object");
                }
                nulls = 1;
                return true;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // A member slot takes exactly one value, so a run would spill over into the next
                // members. This is why ReadClass can ignore `nulls`.
                if (where != Position::ArrayElement) {
                    return Fail("a run of nulls outside an array");
                }
                std::int32_t count = 0;
                if (type == RecordType::ObjectNullMultiple256) {
                    std::uint8_t small = 0;
                    if (!ReadByte(small, "a run of nulls")) {
                        return false;
                    }
                    count = small;
                } else if (!ReadInt32(count, "a run of nulls")) {
                    return false;
                }
                // A run of 0 must not pass: ReadArray takes `nulls` = 0 to mean that an ordinary
                // value was read, and would add an element that the stream does not hold.
                if (count <= 0) {
                    return Fail("a run of " + std::to_string(count) + " nulls");
                }
                nulls = static_cast<std::uint32_t>(count);
                return true;
            }
            case RecordType::MemberReference: {
                if (where == Position::TopLevel) {
                    return Fail("a reference outside any object");
                }
                std::int32_t id = 0;
                if (!ReadInt32(id, "a reference")) {
                    return false;
                }
                if (id == 0) {
                    return Fail("a reference to the id 0");
                }
                // Resolved once the whole stream is read: the target may come later.
                out = Value{Value::Kind::Object, UnresolvedReference, static_cast<std::uint32_t>(id)};
                // Lets ResolveReferences skip its walk over all values when the stream has no
                // references.
                pendingReference = true;
                return true;
            }
            case RecordType::MemberPrimitiveTyped: {
                if (where == Position::TopLevel) {
                    return Fail("a primitive value outside any object");
                }
                PrimitiveType primitive = PrimitiveType::None;
                // This record carries its own type code, unlike a member declared as primitive,
                // whose type comes from the class and whose bytes stand in the stream without a
                // record.
                return ReadPrimitiveType(primitive) && ReadPrimitive(primitive, out);
            }
            case RecordType::BinaryObjectString:
                return ReadStringObject(out);
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                return ReadClass(type, depth, out);
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return ReadArray(type, depth, out);
            case RecordType::SerializedStreamHeader:
                return Fail("a second serialization header");
            case RecordType::MethodCall:
            case RecordType::MethodReturn:
                return Fail("a remote method call record, which no object stream holds");
            }
            return Fail("unknown record type " + std::to_string(code));
        }
    }

    bool ReadStringObject(Value& out) {
        std::int32_t id = 0;
        std::string text;
        std::uint32_t index = 0;
        if (!ReadInt32(id, "a string record") || !ReadString(text, "a string") ||
            !NewObject(id, Object::Kind::String, index)) {
            return false;
        }
        graph.objects[index].text = std::move(text);
        out = Value::ForObject(index);
        return true;
    }

    bool ReadClass(RecordType type, int depth, Value& out) {
        std::int32_t id = 0;
        if (!ReadInt32(id, "a class record")) {
            return false;
        }
        std::uint32_t classIndex = 0;
        // Reuses the class of an earlier object: if object 1 brought its class along, a record
        // with metadata id 1 holds just the ids and the member values. The metadata must already
        // have been read; unlike a reference, it cannot be resolved later, because the members
        // could not be read without it.
        if (type == RecordType::ClassWithId) {
            std::int32_t metadataId = 0;
            if (!ReadInt32(metadataId, "a class record")) {
                return false;
            }
            auto metadata = classIndexById.find(metadataId);
            if (metadata == classIndexById.end()) {
                return Fail("a class record refers to the undefined class metadata " +
                            std::to_string(metadataId));
            }
            classIndex = metadata->second;
        } else {
            ClassInfo info;
            std::int32_t memberCount = 0;
            if (!ReadString(info.name, "a class name") || !ReadCount(memberCount, "member count")) {
                return false;
            }
            // Every member name takes at least one byte: a count beyond the rest of the stream is damage.
            if (static_cast<std::size_t>(memberCount) > bytes.size() - position) {
                return Truncated("a member list");
            }
            // The names alone fix how many members are read, for this object and for later ones
            // that share the class.
            info.memberNames.resize(static_cast<std::size_t>(memberCount));
            for (std::string& name : info.memberNames) {
                if (!ReadString(name, "a member name")) {
                    return false;
                }
            }
            bool typed = type == RecordType::SystemClassWithMembersAndTypes ||
                         type == RecordType::ClassWithMembersAndTypes;
            if (typed) {
                info.memberTypes.resize(info.memberNames.size());
                // The stream lists the type codes of all members first and then the details of all
                // of them, so this takes two passes. For a primitive, a string and a class member
                // the codes are 0 1 4, followed by the primitive's code and the class's name and
                // library id.
                for (TypeInfo& member : info.memberTypes) {
                    if (!ReadBinaryType(member.binaryType)) {
                        return false;
                    }
                }
                for (TypeInfo& member : info.memberTypes) {
                    if (!ReadTypeInfo(member.binaryType, member)) {
                        return false;
                    }
                }
            }
            // The library id comes after any type information, and only these two record types
            // have one; for the others `libraryId` stays empty.
            if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
                std::int32_t libraryId = 0;
                if (!ReadInt32(libraryId, "a class record")) {
                    return false;
                }
                info.libraryId = libraryId;
                usedLibraries.push_back(libraryId);
            }
            classIndex = static_cast<std::uint32_t>(graph.classes.size());
            graph.classes.push_back(std::move(info));
        }
        std::uint32_t index = 0;
        // The object takes its place before its members are read, so it stands ahead of its nested
        // objects in the table, and a nested object that repeats its id is refused.
        if (!NewObject(id, Object::Kind::Class, index)) {
            return false;
        }
        graph.objects[index].classIndex = classIndex;
        // Later ClassWithId records may name this object's id for its metadata, even a nested one's.
        classIndexById.emplace(id, classIndex);

        // Nested records below may grow the class table, so what the loop needs is taken out first: the
        // primitive type of each primitive member (None for members written as records).
        const ClassInfo& info = graph.classes[classIndex];
        const std::size_t memberCount = info.memberNames.size();
        // Charged for every object, not once per class: a ClassWithId record of a few bytes can
        // name a class with many members, so the record's size says nothing about the memory its
        // values need.
        if (!CountValues(memberCount)) {
            return false;
        }
        std::vector<PrimitiveType> primitives(memberCount, PrimitiveType::None);
        // `memberTypes` is empty for the records without types; `primitives` then stays None
        // throughout, and each member is read as a record.
        for (std::size_t i = 0; i < info.memberTypes.size(); ++i) {
            if (info.memberTypes[i].binaryType == BinaryType::Primitive) {
                primitives[i] = info.memberTypes[i].primitiveType;
            }
        }
        // Collected in a local list, because a reference into `graph.objects` would dangle as soon
        // as a nested record made the table grow.
        std::vector<Value> values(memberCount);
        for (std::size_t i = 0; i < memberCount; ++i) {
            if (primitives[i] != PrimitiveType::None) {
                if (!ReadPrimitive(primitives[i], values[i])) {
                    return false;
                }
                continue;
            }
            std::uint32_t nulls = 0;
            bool ended = false;
            if (!ReadRecord(Position::Member, depth + 1, values[i], nulls, ended)) {
                return false;
            }
        }
        graph.objects[index].values = std::move(values);
        out = Value::ForObject(index);
        return true;
    }

    bool ReadArray(RecordType type, int depth, Value& out) {
        std::int32_t id = 0;
        if (!ReadInt32(id, "an array record")) {
            return false;
        }
        // Gathers the header fields until the array has passed its checks and has a place in the
        // table. Its `id` and `kind` are never set, so it must not be stored whole.
        Object shape;
        shape.arrayRecord = type;
        std::uint64_t total = 1;
        if (type == RecordType::BinaryArray) {
            std::uint8_t kind = 0;
            std::int32_t rank = 0;
            if (!ReadByte(kind, "an array record") || !ReadInt32(rank, "an array record")) {
                return false;
            }
            if (kind > static_cast<std::uint8_t>(BinaryArrayType::RectangularOffset)) {
                return Fail("unknown array kind " + std::to_string(kind));
            }
            shape.arrayType = static_cast<BinaryArrayType>(kind);
            // Checked before the resize, so a damaged rank can neither turn into a huge size nor
            // leave an array without dimensions.
            if (rank < 1 || rank > 32) {
                return Fail("an array of rank " + std::to_string(rank));
            }
            shape.lengths.resize(static_cast<std::size_t>(rank));
            for (std::int32_t& length : shape.lengths) {
                if (!ReadCount(length, "array length")) {
                    return false;
                }
                // Lengths 3 and 4 give 12 elements. A length of 0 brings the total to 0 even after
                // the cap below has applied, which is correct because such an array has no
                // elements.
                total *= static_cast<std::uint64_t>(length);
                if (total > limits.maxValues) {
                    total = limits.maxValues + std::uint64_t{1}; // keeps the product from overflowing
                }
            }
            if (shape.arrayType == BinaryArrayType::SingleOffset ||
                shape.arrayType == BinaryArrayType::JaggedOffset ||
                shape.arrayType == BinaryArrayType::RectangularOffset) {
                shape.lowerBounds.resize(shape.lengths.size());
                // One bound per dimension. A lower bound may be negative, so it is not read with
                // ReadCount.
                for (std::int32_t& bound : shape.lowerBounds) {
                    if (!ReadInt32(bound, "an array record")) {
                        return false;
                    }
                }
            }
            if (!ReadBinaryType(shape.elementType.binaryType) ||
                !ReadTypeInfo(shape.elementType.binaryType, shape.elementType)) {
                return false;
            }
        } else {
            std::int32_t length = 0;
            if (!ReadCount(length, "array length")) {
                return false;
            }
            shape.lengths = {length};
            total = static_cast<std::uint64_t>(length);
            if (type == RecordType::ArraySinglePrimitive) {
                shape.elementType.binaryType = BinaryType::Primitive;
                if (!ReadPrimitiveType(shape.elementType.primitiveType)) {
                    return false;
                }
            } else {
                shape.elementType.binaryType =
                    type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
            }
        }
        // `total` may be the capped value here, one above the limit, which this call always
        // refuses. Past this point it is a true element count.
        if (!CountValues(total)) {
            return false;
        }
        // Only a plain primitive element type has its values packed without records. Char and
        // Decimal have size 0, which lets them through the check below; they are tested one by one
        // as they are read.
        bool primitive = shape.elementType.binaryType == BinaryType::Primitive;
        // Fixed-size primitives must all be in the stream: checked before anything is allocated.
        if (primitive && total * PrimitiveSize(shape.elementType.primitiveType) > bytes.size() - position) {
            return Truncated("an array of primitives");
        }
        std::uint32_t index = 0;
        if (!NewObject(id, Object::Kind::Array, index)) {
            return false;
        }
        std::vector<Value> elements;
        // Each record or primitive takes at least one byte, so the rest of the stream bounds the
        // useful reserve. A run of nulls fills many slots from a few bytes, so the list may still
        // grow beyond it.
        elements.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, bytes.size() - position)));
        // Counts filled slots, not records: an array of 5 may come as one string and one run of 4
        // nulls.
        while (elements.size() < total) {
            if (primitive) {
                Value element;
                if (!ReadPrimitive(shape.elementType.primitiveType, element)) {
                    return false;
                }
                elements.push_back(element);
                continue;
            }
            Value element;
            std::uint32_t nulls = 0;
            bool ended = false;
            if (!ReadRecord(Position::ArrayElement, depth + 1, element, nulls, ended)) {
                return false;
            }
            // With 2 of 5 slots filled, a run of 3 fits and one of 4 fails. This must come before
            // the resize, which would otherwise follow whatever length the stream gives.
            if (nulls > total - elements.size()) {
                return Fail("a run of " + std::to_string(nulls) + " nulls goes past the end of its array");
            }
            if (nulls > 0) {
                // New slots are default values, which are null. A single null record arrives here
                // too, as a run of 1.
                elements.resize(elements.size() + nulls);
            } else {
                elements.push_back(element);
            }
        }
        // Looked up only now, as nested records may have moved the table. The fields are moved one
        // by one to keep the id and kind that NewObject set.
        Object& array = graph.objects[index];
        array.arrayRecord = shape.arrayRecord;
        array.arrayType = shape.arrayType;
        array.elementType = std::move(shape.elementType);
        array.lengths = std::move(shape.lengths);
        array.lowerBounds = std::move(shape.lowerBounds);
        array.values = std::move(elements);
        out = Value::ForObject(index);
        return true;
    }

    // References were read as ids; now that every object is known they become indices.
    bool ResolveReferences() {
        if (!pendingReference) {
            return true;
        }
        for (Object& object : graph.objects) {
            for (Value& value : object.values) {
                // The marker tells a pending id from a finished index: a nested object at index 7
                // is left alone, while a reference to id 7 is looked up.
                if (value.kind != Value::Kind::Object || value.type != UnresolvedReference) {
                    continue;
                }
                // Undoes the cast made when the reference was read, so a negative id comes back as
                // it was and matches its key in the table.
                auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.bits));
                auto target = objectIndexById.find(id);
                if (target == objectIndexById.end()) {
                    // The reference's own offset was not kept, so the message gives the point
                    // where reading stopped instead of the start of some unrelated record.
                    recordStart = position;
                    return Fail("a reference to the object " + std::to_string(id) +
                                ", which is not in the stream");
                }
                value = Value::ForObject(target->second);
            }
        }
        return true;
    }

    bool CheckLibraries() {
        // Holds the ids named by class records and by type descriptions of members and array
        // elements; one that occurs twice is simply tested twice.
        for (std::int32_t id : usedLibraries) {
            if (!libraryIds.contains(id)) {
                recordStart = position;
                return Fail("a class names the undefined library " + std::to_string(id));
            }
        }
        return true;
    }

    std::span<const std::uint8_t> bytes;
    // Held by reference, so the caller's limits must outlive the parser.
    const Limits& limits;
    std::size_t position = 0;
    std::size_t recordStart = 0;
    std::string error;

    Graph graph;
    std::int32_t rootId = 0;
    std::unordered_map<std::int32_t, std::uint32_t> objectIndexById;
    // Keyed by the id of any class object read so far, so several ids can lead to one entry of the
    // class table.
    std::unordered_map<std::int32_t, std::uint32_t> classIndexById;
    std::unordered_set<std::int32_t> libraryIds;
    std::vector<std::int32_t> usedLibraries;
    std::size_t valueCount = 0;
    bool pendingReference = false;
};

} // namespace

// The parser lives for this one call, as Run moves the graph out of it. Strings are copied from
// the input, so the graph stays valid after `bytes` is gone.
core::Result<Graph> Read(std::span<const std::uint8_t> bytes, const Limits& limits) {
    return Parser(bytes, limits).Run();
}

} // namespace nrbf
