#include "PaletteCore/Model/JSONValue.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <cmath>

namespace vexmoor {

JSONValue JSONValue::object(std::initializer_list<std::pair<std::string, JSONValue>> entries) {
    Object out;
    for (const auto& [key, value] : entries) out.insert_or_assign(key, value);
    return out;
}

const JSONValue* JSONValue::operator[](std::string_view key) const {
    const Object* object = objectValue();
    if (!object) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

std::optional<std::string> JSONValue::stringValue() const {
    if (auto s = std::get_if<std::string>(&value_)) return *s;
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::intValue() const {
    if (auto i = std::get_if<std::int64_t>(&value_)) return *i;
    if (auto d = std::get_if<double>(&value_)) {
        // [-2^63, 2^63): 2^63 itself does not fit.
        if (std::isfinite(*d) && *d == std::trunc(*d) && *d >= -0x1p63 && *d < 0x1p63)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (auto b = std::get_if<bool>(&value_)) return *b;
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const {
    if (auto d = std::get_if<double>(&value_)) return *d;
    return std::nullopt;
}

Json JSONValue::toJson() const {
    switch (kind()) {
        case Kind::null:
            return nullptr;
        case Kind::boolean:
            return std::get<bool>(value_);
        case Kind::integer:
            return std::get<std::int64_t>(value_);
        case Kind::floating:
            return vexmoor::toJSON(std::get<double>(value_));
        case Kind::string:
            return std::get<std::string>(value_);
        case Kind::array: {
            Json out = Json::array();
            for (const auto& v : std::get<Array>(value_)) out.push_back(v.toJson());
            return out;
        }
        case Kind::object: {
            Json out = Json::object();
            for (const auto& [k, v] : std::get<Object>(value_)) out[k] = v.toJson();
            return out;
        }
    }
    return nullptr;
}

JSONValue JSONValue::fromJson(const Json& json) { return fromJson(json, 0); }

JSONValue JSONValue::fromJson(const Json& json, int depth) {
    if (depth > maxJSONDepth)
        throw DecodingError(DecodingError::Kind::dataCorrupted, "The given data was not valid JSON.");
    switch (json.type()) {
        case Json::value_t::null:
            return nullptr;
        case Json::value_t::boolean:
            return json.get<bool>();
        case Json::value_t::number_integer:
            return json.get<std::int64_t>();
        case Json::value_t::number_unsigned:
            return JSONValue(json.get<std::uint64_t>());
        case Json::value_t::number_float:
            return json.get<double>();
        case Json::value_t::string:
            return json.get<std::string>();
        case Json::value_t::array: {
            Array out;
            out.reserve(json.size());
            for (const auto& v : json) out.push_back(fromJson(v, depth + 1));
            return out;
        }
        case Json::value_t::object: {
            // Of canonically equivalent keys, the first in byte order stays.
            Object out;
            for (auto it = json.begin(); it != json.end(); ++it) out.emplace(it.key(), fromJson(it.value(), depth + 1));
            return out;
        }
        default:
            jsondetail::typeMismatch("JSONValue", json);
    }
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.value_.index() != b.value_.index()) return false;
    if (auto s = std::get_if<std::string>(&a.value_)) return unicode::equal(*s, std::get<std::string>(b.value_));
    if (auto x = std::get_if<JSONValue::Object>(&a.value_)) {
        // Both sides are in canonical key order, so equal objects pair up
        // entry by entry.
        const auto& y = std::get<JSONValue::Object>(b.value_);
        return x->size() == y.size() && std::equal(x->begin(), x->end(), y.begin(), [](const auto& p, const auto& q) {
                   return unicode::equal(p.first, q.first) && p.second == q.second;
               });
    }
    return a.value_ == b.value_;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::JSONValue>::operator()(const vexmoor::JSONValue& value) const {
    using vexmoor::JSONValue;
    std::size_t seed = value.value_.index();
    switch (value.kind()) {
        case JSONValue::Kind::null:
            break;
        case JSONValue::Kind::boolean:
            vexmoor::hashAppend(seed, std::get<bool>(value.value_));
            break;
        case JSONValue::Kind::integer:
            vexmoor::hashAppend(seed, std::get<std::int64_t>(value.value_));
            break;
        case JSONValue::Kind::floating: {
            double d = std::get<double>(value.value_);
            vexmoor::hashAppend(seed, d == 0.0 ? 0.0 : d);  // 0.0 and -0.0 are equal
            break;
        }
        case JSONValue::Kind::string:
            vexmoor::hashCombine(seed, vexmoor::unicode::hash(std::get<std::string>(value.value_)));
            break;
        case JSONValue::Kind::array:
            for (const auto& v : std::get<JSONValue::Array>(value.value_)) vexmoor::hashCombine(seed, (*this)(v));
            break;
        case JSONValue::Kind::object: {
            // Independent of key order: a sum of per-entry hashes.
            std::size_t entries = 0;
            for (const auto& [k, v] : std::get<JSONValue::Object>(value.value_)) {
                std::size_t entry = vexmoor::unicode::hash(k);
                vexmoor::hashCombine(entry, (*this)(v));
                entries += entry;
            }
            vexmoor::hashCombine(seed, entries);
            break;
        }
    }
    return seed;
}
