#pragma once

#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vexmoor {

// A Cubase key command of the catalog.
struct Command {
    std::int64_t id = 0;  // stable id from the command registry
    CommandKey key;
    std::string title;
    std::vector<std::string> keys;  // bound keystrokes in Cubase notation, as the file lists them
    CommandKind kind = CommandKind::command;

    // Derives `kind` from the category; the way to make a new command.
    static Command make(std::int64_t id, CommandKey key, std::string title, std::vector<std::string> keys);

    const std::string& category() const { return key.category; }

    friend bool operator==(const Command&, const Command&) = default;
};

// "kind" is read as stored, not derived again from the category.
template <>
struct JSONCodec<Command> {
    static Json encode(const Command& command);
    static Command decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::Command, c, c.id, c.key, c.title, c.keys, c.kind);
