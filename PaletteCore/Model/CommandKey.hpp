#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <string>

namespace vexmoor {

// A Cubase key command's name: category and name exactly as Cubase writes
// them. Nothing is trimmed or validated.
struct CommandKey {
    std::string category;
    std::string name;

    // category + "/" + name
    std::string qualified() const { return category + "/" + name; }

    // Canonically equivalent texts are equal.
    friend bool operator==(const CommandKey& a, const CommandKey& b);
};

// By category, then name; code points of canonically equivalent forms,
// case-sensitive, no locale.
bool operator<(const CommandKey& a, const CommandKey& b);

enum class CommandKind { command, cubaseMacro, logicalPreset, projectLogicalPreset, processPlugin };

template <>
struct EnumTraits<CommandKind> {
    static constexpr std::string_view typeName = "CommandKind";
    static constexpr EnumCase<CommandKind> cases[] = {
        {CommandKind::command, "command"},
        {CommandKind::cubaseMacro, "cubaseMacro"},
        {CommandKind::logicalPreset, "logicalPreset"},
        {CommandKind::projectLogicalPreset, "projectLogicalPreset"},
        {CommandKind::processPlugin, "processPlugin"},
    };
};

// Exact comparison of the whole category text.
CommandKind commandKind(std::string_view category);

template <>
struct JSONCodec<CommandKey> {
    static Json encode(const CommandKey& key);
    static CommandKey decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CommandKey> {
    std::size_t operator()(const vexmoor::CommandKey& key) const;
};
