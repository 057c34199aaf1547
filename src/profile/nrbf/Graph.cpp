/*
 * Answers lookups on a parsed graph, giving nullopt or nullptr when a value has another kind or an
 * index lies outside its table. Member finds a slot through the class that ClassOf returns, and
 * StringOf follows such a slot through Target to its text. The pointers lead into the graph's own
 * vectors, so they hold only while those stay unchanged.
 */
#include "profile/nrbf/Graph.h"

#include <bit>

namespace nrbf {

std::optional<std::int64_t> Value::AsInteger() const {
    if (kind != Kind::Primitive) {
        return std::nullopt;
    }
    switch (type) {
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Int64:
        return static_cast<std::int64_t>(bits);
    case PrimitiveType::UInt64:
        // From 2^63 up, the cast would turn the value negative, so it counts as no integer.
        if (bits > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(bits);
    default:
        return std::nullopt;
    }
}

std::optional<bool> Value::AsBoolean() const {
    if (kind != Kind::Primitive || type != PrimitiveType::Boolean) {
        return std::nullopt;
    }
    return bits != 0;
}

std::optional<double> Value::AsReal() const {
    if (kind != Kind::Primitive || (type != PrimitiveType::Single && type != PrimitiveType::Double)) {
        return std::nullopt;
    }
    // The reader widens a Single to a double, so one decoding serves both types.
    return std::bit_cast<double>(bits);
}

const Object* Graph::Target(const Value& value) const {
    if (!value.IsObject() || value.ObjectIndex() >= objects.size()) {
        return nullptr;
    }
    return &objects[value.ObjectIndex()];
}

const ClassInfo* Graph::ClassOf(const Object& object) const {
    if (object.kind != Object::Kind::Class || object.classIndex >= classes.size()) {
        return nullptr;
    }
    return &classes[object.classIndex];
}

const Value* Graph::Member(const Object& object, std::string_view name) const {
    const ClassInfo* info = ClassOf(object);
    if (info == nullptr) {
        return nullptr;
    }
    // Bounding both lists makes an object with fewer values than its class has names give nullptr
    // for the rest.
    for (std::size_t i = 0; i < info->memberNames.size() && i < object.values.size(); ++i) {
        if (info->memberNames[i] == name) {
            return &object.values[i];
        }
    }
    return nullptr;
}

const std::string* Graph::StringOf(const Value& value) const {
    const Object* object = Target(value);
    if (object == nullptr || object->kind != Object::Kind::String) {
        return nullptr;
    }
    return &object->text;
}

} // namespace nrbf
