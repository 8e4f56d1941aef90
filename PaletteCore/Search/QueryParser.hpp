#pragma once

#include "PaletteCore/Search/ParsedQuery.hpp"
#include "PaletteCore/Search/SlashCommand.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vexmoor {

// Turns palette input into search text or a slash command. Works in
// characters; canonically equivalent characters are equal.
class QueryParser {
public:
    // Characters (one grapheme cluster each) that start a command.
    using Prefixes = std::unordered_set<std::string, unicode::CanonicalHash, unicode::CanonicalEqual>;

    // A command spelled exactly; the table order is the completion order.
    struct ExactCommand {
        std::string_view token;  // lower case, no prefix character
        SlashCommand command;
        bool takesArgument = false;
    };

    // A numbered command: a letter and one or two digits ("p3", "r12").
    struct Pattern {
        std::string_view letter;
        bool takesArgument = false;
        bool allowsLeadingZero = false;
        SlashCommand (*make)(std::int64_t) = nullptr;

        std::optional<SlashCommand> command(std::string_view token) const;
    };

    explicit QueryParser(Prefixes prefixes) : prefixes_(std::move(prefixes)) {}

    const Prefixes& prefixes() const { return prefixes_; }

    ParsedQuery parse(std::string_view input) const;

    // The rows offered for a token being typed: the exact commands it
    // begins, then per pattern the numbered command it already is, or the
    // pattern's placeholder while only its letter (or nothing) is typed.
    // `typed` is lower case, without the prefix character.
    static std::vector<SlashCommandSpec> completions(std::string_view typed, std::string_view prefix);
    // `token` is lower case, without the prefix character.
    static std::optional<SlashCommand> command(std::string_view token);

    static const std::vector<ExactCommand>& exactCommands();
    static const std::vector<Pattern>& patterns();

private:
    Prefixes prefixes_;
};

}  // namespace vexmoor
