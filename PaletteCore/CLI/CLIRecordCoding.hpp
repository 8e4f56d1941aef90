#pragma once

#include "PaletteCore/Model/JSONValue.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// The records of the control socket share one JSON form: each member under
// its own name, an absent optional left out (never null) and read back as
// absent when missing or null, every other member required, unknown keys
// ignored. A record lists its members once, in a `RecordFields`
// specialisation; its codec and hash follow from that list.

namespace vexmoor {

template <class Record, class Member>
struct RecordField {
    std::string_view key;
    Member Record::*member;
};

// Specialise with `static constexpr auto fields = std::tuple{...}` naming
// every member in declaration order through VEXMOOR_RECORD_FIELD.
template <class Record>
struct RecordFields;

// The key is spelled by the member's own name, so the two never drift apart.
#define VEXMOOR_RECORD_FIELD(Record, name) \
    ::vexmoor::RecordField<Record, decltype(Record::name)> { #name, &Record::name }

template <class T>
concept FieldRecord = requires {
    RecordFields<T>::fields;
};

namespace recordcoding {

using hashing::IsOptional;

template <class Member>
void write(JSONObjectWriter& writer, std::string_view key, const Member& value) {
    if constexpr (IsOptional<Member>::value)
        writer.setOptional(std::string(key), value);
    else
        writer.set(std::string(key), value);
}

template <class Member>
Member read(const JSONObjectReader& reader, std::string_view key) {
    if constexpr (IsOptional<Member>::value) {
        return reader.optional<typename Member::value_type>(key);
    } else if constexpr (std::is_same_v<Member, JSONValue>) {
        // A required JSON value may be null: null is a value of its own there.
        const Json* value = reader.find(key);
        if (!value) return reader.required<JSONValue>(key);
        return reader.decodeMember<JSONValue>(key, *value);
    } else {
        return reader.required<Member>(key);
    }
}

}  // namespace recordcoding

template <FieldRecord T>
struct JSONCodec<T> {
    static Json encode(const T& record) {
        JSONObjectWriter writer;
        std::apply([&](const auto&... field) { (recordcoding::write(writer, field.key, record.*field.member), ...); },
                   RecordFields<T>::fields);
        return writer.take();
    }
    static T decode(const Json& json) {
        JSONObjectReader reader(json);
        T record{};
        std::apply(
            [&](const auto&... field) {
                ((record.*field.member =
                      recordcoding::read<std::remove_cvref_t<decltype(record.*field.member)>>(reader, field.key)),
                 ...);
            },
            RecordFields<T>::fields);
        return record;
    }
};

}  // namespace vexmoor

namespace std {
template <vexmoor::FieldRecord T>
struct hash<T> {
    std::size_t operator()(const T& record) const noexcept {
        std::size_t seed = 0;
        std::apply([&](const auto&... field) { (vexmoor::hashField(seed, record.*field.member), ...); },
                   vexmoor::RecordFields<T>::fields);
        return seed;
    }
};
}  // namespace std
