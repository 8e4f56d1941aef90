#pragma once

#include "PaletteCore/Search/SlashCommand.hpp"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vexmoor {

// What one palette input says: search text, a command still being typed,
// a command with its argument, or a command that does not exist.
class ParsedQuery {
public:
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    // No blank after the command yet.
    struct SlashList {
        std::string typed;  // prefix character and lower-cased token
        std::vector<SlashCommandSpec> matches;
        friend bool operator==(const SlashList&, const SlashList&) = default;
    };
    struct Command {
        SlashCommand command;
        std::string argument;  // everything after the first blank, as typed
        friend bool operator==(const Command&, const Command&) = default;
    };
    struct UnknownCommand {
        std::string token;  // prefix character and lower-cased token
        std::string argument;
        friend bool operator==(const UnknownCommand&, const UnknownCommand&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<Text, SlashList, Command, UnknownCommand>;
    enum class Case { text, slashList, command, unknownCommand };

    ParsedQuery() = default;
    ParsedQuery(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) ParsedQuery(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    Case tag() const { return static_cast<Case>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    friend bool operator==(const ParsedQuery&, const ParsedQuery&) = default;

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ParsedQuery> {
    std::size_t operator()(const vexmoor::ParsedQuery& query) const noexcept;
};
