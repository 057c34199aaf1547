#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The object graph of an MS-NRBF stream, with every reference resolved: objects sit in one table and
// refer to each other by their index in it, so shared objects and cycles need no special shape.
namespace nrbf {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    None = 0, // not a primitive: used for null and object values
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// One member value or array slot: null, a primitive, or an object of the graph.
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Object };

    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::None;
    // Boolean 0/1; signed integers, TimeSpan and DateTime as int64 bits; unsigned integers; Char as its
    // code point; Single and Double as the bits of a double; Decimal as an index into Graph::decimals;
    // an object as its index into Graph::objects.
    std::uint64_t bits = 0;

    bool IsNull() const { return kind == Kind::Null; }
    bool IsObject() const { return kind == Kind::Object; }
    std::uint32_t ObjectIndex() const { return static_cast<std::uint32_t>(bits); }

    // Integer primitives of any width (not Char, TimeSpan or DateTime); none for anything else.
    std::optional<std::int64_t> AsInteger() const;
    std::optional<bool> AsBoolean() const;
    std::optional<double> AsReal() const; // Single and Double

    static Value Null() { return {}; }
    static Value ForObject(std::uint32_t index) { return {Kind::Object, PrimitiveType::None, index}; }
    static Value ForPrimitive(PrimitiveType type, std::uint64_t bits) {
        return {Kind::Primitive, type, bits};
    }
};

// The declared type of a class member or array element.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitiveType = PrimitiveType::None; // Primitive and PrimitiveArray
    std::string className;                             // SystemClass and Class
    std::int32_t libraryId = 0;                        // Class
};

// A class record's metadata, shared by every object that a ClassWithId record points at it.
struct ClassInfo {
    std::string name;
    std::vector<std::string> memberNames;
    std::vector<TypeInfo> memberTypes;     // empty for the records without member types
    std::optional<std::int32_t> libraryId; // none for the system library's classes
};

struct Library {
    std::int32_t id = 0;
    std::string name;
};

struct Object {
    enum class Kind : std::uint8_t { Class, String, Array };

    Kind kind = Kind::Class;
    std::int32_t id = 0;
    std::uint32_t classIndex = 0; // Class: index into Graph::classes
    std::string text;             // String
    // Array: the record it came from, its element type, dimensions and lower bounds (offset kinds).
    RecordType arrayRecord = RecordType::ArraySingleObject;
    BinaryArrayType arrayType = BinaryArrayType::Single;
    TypeInfo elementType;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds;
    // Class: member values in member order. Array: the elements in row-major order.
    std::vector<Value> values;
};

struct Graph {
    std::vector<Library> libraries;
    std::vector<ClassInfo> classes;
    std::vector<Object> objects;
    std::vector<std::string> decimals;
    std::uint32_t root = 0;

    const Object& Root() const { return objects[root]; }
    // The object a value holds, or nullptr for null and primitives.
    const Object* Target(const Value& value) const;
    const ClassInfo* ClassOf(const Object& object) const;
    // A class object's member by name; nullptr when the object is not a class or has no such member.
    const Value* Member(const Object& object, std::string_view name) const;
    // The text of a string object that a value holds; nullptr for anything else.
    const std::string* StringOf(const Value& value) const;
};

} // namespace nrbf
