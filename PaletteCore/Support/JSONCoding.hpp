#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {


// A value that does not read as the type asked for. `description` is the
// text users and logs see; `codingPath` says where ("a.b[2]").
class DecodingError : public std::runtime_error, public Transferable<DecodingError> {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    DecodingError(Kind kind, std::string description, std::string codingPath = {});

    Kind kind() const noexcept { return kind_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& codingPath() const noexcept { return codingPath_; }

    // The same error one level further out: `component` is a key or "[i]".
    DecodingError within(std::string_view component) const;

private:
    Kind kind_;
    std::string description_;
    std::string codingPath_;
};

// A value that has no JSON form (NaN, infinity).
class EncodingError : public std::runtime_error, public Transferable<EncodingError> {
public:
    explicit EncodingError(std::string description);
    const std::string& description() const noexcept { return description_; }

private:
    std::string description_;
};


template <class T>
Json toJSON(const T& value) {
    return JSONCodec<T>::encode(value);
}

template <class T>
T fromJSON(const Json& json) {
    return JSONCodec<T>::decode(json);
}

namespace jsondetail {
[[noreturn]] void typeMismatch(std::string_view expected, const Json& found);
[[noreturn]] void numberDoesNotFit(const Json& found, std::string_view type);
[[noreturn]] void nonConformingDouble(double value);

template <class T>
constexpr std::string_view integerName() {
    if constexpr (std::is_same_v<T, std::int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return "Int16";
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return "Int8";
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return "UInt64";
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return "UInt32";
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return "UInt16";
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return "UInt8";
    else
        return "Int";
}
}  // namespace jsondetail

template <>
struct JSONCodec<bool> {
    static Json encode(bool value) { return value; }
    static bool decode(const Json& json) {
        if (!json.is_boolean()) jsondetail::typeMismatch("Bool", json);
        return json.get<bool>();
    }
};

template <>
struct JSONCodec<std::string> {
    static Json encode(const std::string& value) { return value; }
    static std::string decode(const Json& json) {
        if (!json.is_string()) jsondetail::typeMismatch("String", json);
        return json.get<std::string>();
    }
};

// Integers are read without truncation or wrap: a fraction or a value out of
// the type's range fails. Integral floating-point numbers (3.0) are accepted.
template <std::integral T>
requires(!std::same_as<T, bool>) struct JSONCodec<T> {
    static Json encode(T value) { return value; }
    static T decode(const Json& json) {
        using L = std::numeric_limits<T>;
        if (json.is_number_integer() && !json.is_number_unsigned()) {
            auto v = json.get<std::int64_t>();
            if (std::cmp_less(v, L::min()) || std::cmp_greater(v, L::max()))
                jsondetail::numberDoesNotFit(json, jsondetail::integerName<T>());
            return static_cast<T>(v);
        }
        if (json.is_number_unsigned()) {
            auto v = json.get<std::uint64_t>();
            if (std::cmp_greater(v, L::max())) jsondetail::numberDoesNotFit(json, jsondetail::integerName<T>());
            return static_cast<T>(v);
        }
        if (json.is_number_float()) {
            double v = json.get<double>();
            // The upper bound is exclusive: 2^63 itself does not fit an int64.
            if (v != std::floor(v) || !(v >= static_cast<double>(L::min())) || !(v < std::ldexp(1.0, L::digits)))
                jsondetail::numberDoesNotFit(json, jsondetail::integerName<T>());
            return static_cast<T>(v);
        }
        jsondetail::typeMismatch(jsondetail::integerName<T>(), json);
    }
};

template <std::floating_point T>
struct JSONCodec<T> {
    static Json encode(T value) {
        if (!std::isfinite(value)) jsondetail::nonConformingDouble(static_cast<double>(value));
        return static_cast<double>(value);
    }
    static T decode(const Json& json) {
        if (!json.is_number()) jsondetail::typeMismatch("Double", json);
        return static_cast<T>(json.get<double>());
    }
};

template <NamedEnum E>
struct JSONCodec<E> {
    static Json encode(E value) { return std::string(toString(value)); }
    static E decode(const Json& json) {
        if (!json.is_string()) jsondetail::typeMismatch("String", json);
        const auto& text = json.get_ref<const std::string&>();
        if (auto value = fromString<E>(text)) return *value;
        throw DecodingError(
            DecodingError::Kind::dataCorrupted,
            "Cannot initialize " + std::string(EnumTraits<E>::typeName) + " from invalid String value " + text);
    }
};

template <class T>
struct JSONCodec<std::optional<T>> {
    static Json encode(const std::optional<T>& value) { return value ? toJSON(*value) : Json(nullptr); }
    static std::optional<T> decode(const Json& json) {
        if (json.is_null()) return std::nullopt;
        return fromJSON<T>(json);
    }
};

template <class T>
struct JSONCodec<std::vector<T>> {
    static Json encode(const std::vector<T>& values) {
        Json out = Json::array();
        for (const auto& v : values) out.push_back(toJSON(v));
        return out;
    }
    static std::vector<T> decode(const Json& json) {
        if (!json.is_array()) jsondetail::typeMismatch("Array", json);
        std::vector<T> out;
        out.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                out.push_back(fromJSON<T>(json[i]));
            } catch (const DecodingError& e) {
                throw e.within("[" + std::to_string(i) + "]");
            }
        }
        return out;
    }
};

template <class T, class C>
struct JSONCodec<std::set<T, C>> {
    static Json encode(const std::set<T, C>& values) {
        Json out = Json::array();
        for (const auto& v : values) out.push_back(toJSON(v));
        return out;
    }
    static std::set<T, C> decode(const Json& json) {
        std::set<T, C> out;
        for (auto& v : JSONCodec<std::vector<T>>::decode(json)) out.insert(std::move(v));
        return out;
    }
};

template <class T, class C>
struct JSONCodec<std::map<std::string, T, C>> {
    static Json encode(const std::map<std::string, T, C>& values) {
        Json out = Json::object();
        for (const auto& [k, v] : values) out[k] = toJSON(v);
        return out;
    }
    static std::map<std::string, T, C> decode(const Json& json) {
        if (!json.is_object()) jsondetail::typeMismatch("Dictionary", json);
        std::map<std::string, T, C> out;
        for (auto it = json.begin(); it != json.end(); ++it) {
            try {
                out.emplace(it.key(), fromJSON<T>(it.value()));
            } catch (const DecodingError& e) {
                throw e.within(it.key());
            }
        }
        return out;
    }
};

template <>
struct JSONCodec<Json> {
    static Json encode(const Json& value) { return value; }
    static Json decode(const Json& json) { return json; }
};

// Reads the members of one JSON object, adding the member's key to the
// coding path of any error.
class JSONObjectReader {
public:
    // Fails with a type mismatch when `json` is not an object.
    explicit JSONObjectReader(const Json& json);

    // The member's value, null included; nullptr when the key is missing.
    const Json* find(std::string_view key) const;
    // Present and not null.
    bool has(std::string_view key) const;

    // Missing fails with keyNotFound, null with valueNotFound.
    template <class T>
    T required(std::string_view key) const {
        const Json* value = find(key);
        if (!value) throwKeyNotFound(key);
        if (value->is_null()) throwValueNotFound(key);
        return decodeMember<T>(key, *value);
    }

    // Missing or null is absent.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const Json* value = find(key);
        if (!value || value->is_null()) return std::nullopt;
        return decodeMember<T>(key, *value);
    }

    // Missing or null gives `fallback`; a value of the wrong type still fails.
    template <class T>
    T value(std::string_view key, T fallback) const {
        const Json* value = find(key);
        if (!value || value->is_null()) return fallback;
        return decodeMember<T>(key, *value);
    }

    template <class T>
    T decodeMember(std::string_view key, const Json& value) const {
        try {
            return fromJSON<T>(value);
        } catch (const DecodingError& e) {
            throw e.within(key);
        }
    }

    const Json& json() const { return json_; }

private:
    [[noreturn]] static void throwKeyNotFound(std::string_view key);
    [[noreturn]] static void throwValueNotFound(std::string_view key);
    const Json& json_;
};

// Builds one JSON object; absent optionals are left out, never null.
class JSONObjectWriter {
public:
    template <class T>
    JSONObjectWriter& set(const std::string& key, const T& value) {
        json_[key] = toJSON(value);
        return *this;
    }
    template <class T>
    JSONObjectWriter& setOptional(const std::string& key, const std::optional<T>& value) {
        if (value) json_[key] = toJSON(*value);
        return *this;
    }
    Json take() { return std::move(json_); }

private:
    Json json_ = Json::object();
};

struct JSONWriteOptions {
    bool pretty = false;         // indented, one member per line
    bool escapeSlashes = false;  // "/" as "\/"
};

// Keys come out sorted. Never fails: JSON trees hold no NaN (the codecs
// refuse them) and invalid UTF-8 is replaced.
std::string writeJSONText(const Json& json, JSONWriteOptions options = {});

// Fails with dataCorrupted "The given data was not valid JSON." for text
// that is not JSON, nests deeper than `maxJSONDepth`, or holds a number
// beyond the range of a double.
Json parseJSONText(std::string_view text);
inline constexpr int maxJSONDepth = 512;

template <class T>
T decodeJSONText(std::string_view text) {
    return fromJSON<T>(parseJSONText(text));
}

template <class T>
std::string encodeJSONText(const T& value, JSONWriteOptions options = {}) {
    return writeJSONText(toJSON(value), options);
}

}  // namespace vexmoor
