/*
 * Splits palette input into plain search text or a slash command. parse looks for a configured
 * prefix character as the first non-blank character, then either lists completions for a token
 * still being typed (no blank yet), or resolves the finished token against the exact command table
 * first and the numbered patterns second. Prefixes, blanks and letters are compared as whole
 * characters, so one that carries a combining mark does not count. Both tables are function-local
 * statics built on first use.
 */
#include "PaletteCore/Search/QueryParser.hpp"

namespace vexmoor {
namespace {

constexpr std::string_view blank = " ";

// Byte offset of the first character of `text` that is a lone blank, or
// npos. A blank carrying a combining mark is another character.
std::size_t firstBlank(std::string_view text) {
    // Walks grapheme clusters rather than bytes: for "ab cd" it returns 2, while a blank followed
    // by a combining mark forms one longer cluster and is passed over.
    unicode::GraphemeCursor cursor(text);
    unicode::Grapheme g;
    while (cursor.next(g))
        if (g.text == blank) return g.byteOffset;
    return std::string_view::npos;
}

}  // namespace

const std::vector<QueryParser::ExactCommand>& QueryParser::exactCommands() {
    // command() tries these rows in order before any pattern; a bare "p" matches only its exact
    // row here, since every pattern needs at least one digit.
    static const std::vector<ExactCommand> table = {
        {"c", SlashCommand::category(), true},
        {"p", SlashCommand::plugins(), true},
        {"i", SlashCommand::instruments(), true},
        {"s", SlashCommand::slots(), false},
        {"ch", SlashCommand::chains(), true},
        {"m", SlashCommand::macros(), true},
        {"macro", SlashCommand::macros(), true},
        {"fav", SlashCommand::favorites(), false},
        {"h", SlashCommand::history(), false},
        {"top", SlashCommand::top(), false},
        {"kb", SlashCommand::keyBinding(), true},
        {"kf", SlashCommand::freeKeys(), true},
        {"rec", SlashCommand::app(AppAction::startRecording), false},
        {"stop", SlashCommand::app(AppAction::stopRecording), false},
        {"regenerate", SlashCommand::app(AppAction::regenerate), false},
        {"settings", SlashCommand::app(AppAction::openSettings), false},
        {"help", SlashCommand::app(AppAction::showHelp), false},
        {"data", SlashCommand::app(AppAction::openDataFolder), false},
        {"log", SlashCommand::app(AppAction::openLog), false},
        {"quit", SlashCommand::app(AppAction::quit), false},
    };
    return table;
}

const std::vector<QueryParser::Pattern>& QueryParser::patterns() {
    // Only "r" rejects a leading zero, so "p0" and "p05" parse while "r0" and "r05" give none.
    static const std::vector<Pattern> table = {
        {"p", true, true, &SlashCommand::pluginSlot},
        {"b", false, true, &SlashCommand::bypassSlot},
        {"o", false, true, &SlashCommand::openSlotEditor},
        {"x", false, true, &SlashCommand::removeSlot},
        // Running something zero times means nothing, nor does "05".
        {"r", true, false, &SlashCommand::repeatTimes},
    };
    return table;
}

std::optional<SlashCommand> QueryParser::Pattern::command(std::string_view token) const {
    const std::string_view first = unicode::firstCharacter(token);
    if (first.empty() || !unicode::equal(first, letter)) return std::nullopt;
    // One or two characters that are each a single ASCII digit: no digit
    // combines with another character, so the bytes tell.
    const std::string_view digits = token.substr(first.size());
    // At most two digits, so the value stays within 0 to 99: "r12" makes repeatTimes(12), but
    // "r123" and "r" give none.
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    std::int64_t value = 0;
    for (char d : digits) {
        if (d < '0' || d > '9') return std::nullopt;
        value = value * 10 + (d - '0');
    }
    if (!allowsLeadingZero && digits.front() == '0') return std::nullopt;
    return make(value);
}

std::optional<SlashCommand> QueryParser::command(std::string_view token) {
    for (const ExactCommand& row : exactCommands())
        if (unicode::equal(row.token, token)) return row.command;
    for (const Pattern& pattern : patterns())
        if (auto command = pattern.command(token)) return command;
    return std::nullopt;
}

std::vector<SlashCommandSpec> QueryParser::completions(std::string_view typed, std::string_view prefix) {
    std::vector<SlashCommandSpec> specs;
    // typed is composed to NFC before the prefix test, so a decomposed spelling can still begin a
    // table token.
    const std::string composed = unicode::nfc(typed);
    for (const ExactCommand& row : exactCommands())
        if (unicode::hasCharacterPrefix(row.token, composed))
            specs.push_back({std::string(prefix).append(row.token), row.command, row.takesArgument});
    // With typed "p3" this adds the ready pluginSlot(3) row. With typed "p" or empty it adds the
    // placeholder "p<N>" with no command, so empty input lists every exact command and every
    // placeholder.
    for (const Pattern& pattern : patterns()) {
        if (auto command = pattern.command(typed))
            specs.push_back({std::string(prefix).append(typed), command, pattern.takesArgument});
        else if (typed.empty() || unicode::equal(typed, pattern.letter))
            specs.push_back(
                {std::string(prefix).append(pattern.letter).append("<N>"), std::nullopt, pattern.takesArgument});
    }
    return specs;
}

ParsedQuery QueryParser::parse(std::string_view input) const {
    // Only U+0020 is skipped: a tab is an ordinary character.
    std::string_view prefix;
    {
        unicode::GraphemeCursor cursor(input);
        unicode::Grapheme g;
        while (cursor.next(g)) {
            // Leading U+0020 blanks are skipped; the first other character is the candidate
            // prefix.
            if (g.text == blank) continue;
            prefix = g.text;
            break;
        }
    }
    // Without a known prefix the whole input, leading blanks included, becomes search text
    // unchanged.
    if (prefix.empty() || !prefixes_.contains(prefix)) return ParsedQuery::Text{std::string(input)};

    // prefix views into input, so the pointer difference plus its size gives the body's start.
    const std::string_view body = input.substr(static_cast<std::size_t>(prefix.data() - input.data()) + prefix.size());
    const std::size_t split = firstBlank(body);
    // No blank yet means the token is still being typed: it is echoed lower-cased after the prefix
    // along with its completions.
    if (split == std::string_view::npos) {
        std::string typed = unicode::lowercased(body);
        std::vector<SlashCommandSpec> matches = completions(typed, prefix);
        return ParsedQuery::SlashList{std::string(prefix).append(typed), std::move(matches)};
    }
    std::string token = unicode::lowercased(body.substr(0, split));
    // The argument is everything after the first blank, unaltered: "/p3 Big Room" gives token "p3"
    // and argument "Big Room".
    std::string argument(body.substr(split + blank.size()));
    if (auto command = QueryParser::command(token)) return ParsedQuery::Command{*command, std::move(argument)};
    return ParsedQuery::UnknownCommand{std::string(prefix).append(token), std::move(argument)};
}

}  // namespace vexmoor
