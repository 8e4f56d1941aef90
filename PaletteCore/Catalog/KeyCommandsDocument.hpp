#pragma once

#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// One command as "Key Commands.xml" lists it.
struct KeyCommandEntry {
    CommandKey key;
    // Cubase key notation exactly as written, in file order: not trimmed,
    // parsed or de-duplicated. May be empty.
    std::vector<std::string> keys;

    friend bool operator==(const KeyCommandEntry&, const KeyCommandEntry&) = default;
};

// A macro of Cubase's own, known elsewhere by the key ("Macro", name).
struct CubaseMacro {
    static constexpr std::string_view category = "Macro";

    std::string name;
    std::vector<CommandKey> steps;  // file order; may be empty

    CommandKey commandKey() const { return {std::string(category), name}; }

    friend bool operator==(const CubaseMacro&, const CubaseMacro&) = default;
};

// The contents of one "Key Commands.xml", in file order, duplicates kept:
// the catalog builder and the registry sort them out.
struct KeyCommandsDocument {
    std::vector<KeyCommandEntry> commands;
    std::vector<CubaseMacro> macros;
    // Entries the reader left out because a field was too long.
    std::int64_t skippedEntries = 0;

    friend bool operator==(const KeyCommandsDocument&, const KeyCommandsDocument&) = default;
};

// {"name": ..., "steps": [CommandKey, ...]}; both required.
template <>
struct JSONCodec<CubaseMacro> {
    static Json encode(const CubaseMacro& macro);
    static CubaseMacro decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::KeyCommandEntry> {
    std::size_t operator()(const vexmoor::KeyCommandEntry& entry) const;
};

template <>
struct std::hash<vexmoor::CubaseMacro> {
    std::size_t operator()(const vexmoor::CubaseMacro& macro) const;
};

template <>
struct std::hash<vexmoor::KeyCommandsDocument> {
    std::size_t operator()(const vexmoor::KeyCommandsDocument& document) const;
};
