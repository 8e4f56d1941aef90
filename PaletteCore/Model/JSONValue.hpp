#pragma once

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vexmoor {

// An untyped JSON tree, for JSON that passes through without a record type.
// `int` and `double` are kept apart: int 1 never equals double 1.0. Texts,
// string values and object keys alike, compare by canonical equivalence, so
// "é" and "e" + U+0301 are one key of an object.
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue, unicode::CanonicalLess>;
    // Cases in declaration order; the index is part of the hash.
    enum class Kind { null, boolean, integer, floating, string, array, object };

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : value_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) JSONValue(T value)
        : value_(static_cast<std::int64_t>(value)) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))
            if (value > static_cast<T>(INT64_MAX)) value_ = static_cast<double>(value);
    }
    JSONValue(double value) : value_(value) {}
    JSONValue(std::string value) : value_(std::move(value)) {}
    JSONValue(const char* value) : value_(std::string(value)) {}
    JSONValue(char character) : value_(std::string(1, character)) {}
    JSONValue(Array values) : value_(std::move(values)) {}
    JSONValue(Object values) : value_(std::move(values)) {}

    static JSONValue array(std::initializer_list<JSONValue> values) { return Array(values); }
    // A repeated key keeps the value of its last occurrence (and the text
    // of its first).
    static JSONValue object(std::initializer_list<std::pair<std::string, JSONValue>> entries);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The member under `key` of an object; nullptr when missing or not an object.
    const JSONValue* operator[](std::string_view key) const;
    std::optional<std::string> stringValue() const;
    // Integral doubles within the signed 64-bit range count too.
    std::optional<std::int64_t> intValue() const;
    std::optional<bool> boolValue() const;
    std::optional<double> doubleValue() const;
    const Array* arrayValue() const { return std::get_if<Array>(&value_); }
    const Object* objectValue() const { return std::get_if<Object>(&value_); }

    // Fails with EncodingError for a NaN or infinite double anywhere inside.
    Json toJson() const;
    // Integers beyond the signed 64-bit range become doubles. Fails with
    // dataCorrupted beyond `maxJSONDepth` levels of nesting.
    static JSONValue fromJson(const Json& json);

    // A record through its JSON form, and back.
    template <class T>
    static JSONValue encoding(const T& value) {
        return fromJson(toJSON(value));
    }
    template <class T>
    T decode() const {
        return fromJSON<T>(toJson());
    }

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> value_;
    static JSONValue fromJson(const Json& json, int depth);
    friend struct std::hash<JSONValue>;
};

template <>
struct JSONCodec<JSONValue> {
    static Json encode(const JSONValue& value) { return value.toJson(); }
    static JSONValue decode(const Json& json) { return JSONValue::fromJson(json); }
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::JSONValue> {
    std::size_t operator()(const vexmoor::JSONValue& value) const;
};
