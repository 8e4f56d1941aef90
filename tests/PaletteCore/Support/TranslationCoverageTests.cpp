// The shipped Spanish against the interface's own texts: every text the
// sources pass to `L` has an entry (for the words this desktop shows in its
// place, where it has its own), every entry fills the placeholders its
// English text fills, no entry outlives its text, and no text shown names
// another desktop's places, products or keys. The sources are read
// as the compiler reads their string literals: adjacent literals joined,
// escapes decoded.

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/PlatformTexts.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexmoor {
namespace {

// ---------------------------------------------------------------------------
// Reading C++ sources

struct CoverageToken {
    enum class Kind { literal, identifier, punctuation };
    Kind kind = Kind::punctuation;
    std::string text;  // a literal's decoded bytes
};

bool coverageIsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool coverageIsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

constexpr std::pair<char, char> coverageSimpleEscapes[] = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'},
                                                           {'b', '\b'}, {'f', '\f'}, {'v', '\v'}};

// The body of an ordinary string literal (between its quotes), decoded.
std::string coverageDecode(std::string_view body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out.push_back(body[i]);
            continue;
        }
        const char e = body[++i];
        if (const auto* simple = std::ranges::find(coverageSimpleEscapes, e, &std::pair<char, char>::first);
            simple != std::end(coverageSimpleEscapes)) {
            out.push_back(simple->second);
            continue;
        }
        switch (e) {
            case 'u':
            case 'U': {
                const std::size_t digits = e == 'u' ? 4 : 8;
                unicode::appendScalar(
                    out, static_cast<char32_t>(std::stoul(std::string(body.substr(i + 1, digits)), nullptr, 16)));
                i += digits;
                break;
            }
            case 'x': {
                std::size_t end = i + 1;
                while (end < body.size() && coverageIsHex(body[end])) ++end;
                out.push_back(static_cast<char>(std::stoul(std::string(body.substr(i + 1, end - i - 1)), nullptr, 16)));
                i = end - 1;
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    std::size_t end = i;
                    while (end < body.size() && end < i + 3 && body[end] >= '0' && body[end] <= '7') ++end;
                    out.push_back(static_cast<char>(std::stoul(std::string(body.substr(i, end - i)), nullptr, 8)));
                    i = end - 1;
                } else {
                    out.push_back(e);  // \\ \" \' \?
                }
        }
    }
    return out;
}

// Tokens of a source file without comments; adjacent string literals are
// one token, as after translation phase 6.
std::vector<CoverageToken> coverageTokens(std::string_view src) {
    using Kind = CoverageToken::Kind;
    std::vector<CoverageToken> tokens;
    const auto pushLiteral = [&tokens](std::string text) {
        if (!tokens.empty() && tokens.back().kind == Kind::literal)
            tokens.back().text += text;
        else
            tokens.push_back({Kind::literal, std::move(text)});
    };
    std::size_t i = 0;
    while (i < src.size()) {
        const char c = src[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (src.substr(i, 2) == "//") {
            i = src.find('\n', i);
        } else if (src.substr(i, 2) == "/*") {
            const std::size_t end = src.find("*/", i + 2);
            i = end == std::string_view::npos ? src.size() : end + 2;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number, digit separators included.
            while (i < src.size() && (coverageIsIdentifierChar(src[i]) || src[i] == '.' || src[i] == '\'')) ++i;
        } else if (coverageIsIdentifierChar(c)) {
            std::size_t end = i;
            while (end < src.size() && coverageIsIdentifierChar(src[end])) ++end;
            const std::string_view word = src.substr(i, end - i);
            const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            const bool rawPrefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (end < src.size() && src[end] == '"' && rawPrefix) {
                const std::size_t open = src.find('(', end);
                const std::string close = ")" + std::string(src.substr(end + 1, open - end - 1)) + "\"";
                const std::size_t stop = src.find(close, open);
                pushLiteral(std::string(src.substr(open + 1, stop - open - 1)));
                i = stop + close.size();
            } else if (end < src.size() && (src[end] == '"' || src[end] == '\'') && prefix) {
                i = end;  // the literal itself comes next
            } else {
                tokens.push_back({Kind::identifier, std::string(word)});
                i = end;
            }
        } else if (c == '"' || c == '\'') {
            std::size_t end = i + 1;
            while (end < src.size() && src[end] != c) end += src[end] == '\\' ? 2 : 1;
            if (c == '"')
                pushLiteral(coverageDecode(src.substr(i + 1, end - i - 1)));
            else
                tokens.push_back({Kind::punctuation, std::string(src.substr(i, end + 1 - i))});
            i = end + 1;
        } else {
            tokens.push_back({Kind::punctuation, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

bool coverageIs(const std::vector<CoverageToken>& tokens, std::size_t i, std::string_view text) {
    return i < tokens.size() && tokens[i].kind != CoverageToken::Kind::literal && tokens[i].text == text;
}

// The index of the bracket that closes the one at `open`.
std::size_t coverageClosing(const std::vector<CoverageToken>& tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].kind != CoverageToken::Kind::punctuation) continue;
        const std::string& t = tokens[i].text;
        if (t == "(" || t == "[" || t == "{") ++depth;
        if ((t == ")" || t == "]" || t == "}") && --depth == 0) return i;
    }
    return tokens.size();
}

struct CoverageRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The arguments of the call whose "(" is at `open`.
std::vector<CoverageRange> coverageArguments(const std::vector<CoverageToken>& tokens, std::size_t open) {
    const std::size_t close = coverageClosing(tokens, open);
    std::vector<CoverageRange> arguments;
    std::size_t begin = open + 1;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (coverageIs(tokens, i, "(") || coverageIs(tokens, i, "[") || coverageIs(tokens, i, "{")) {
            i = coverageClosing(tokens, i);
        } else if (coverageIs(tokens, i, ",")) {
            arguments.push_back({begin, i});
            begin = i + 1;
        }
    }
    if (begin < close) arguments.push_back({begin, close});
    return arguments;
}

// The texts an expression of one file can hand to `L`: its literals, and
// what the names it starts with stand for in that file (a constant, a
// list, a function's returns, a parameter's arguments at the calls).
class CoverageFileKeys {
public:
    explicit CoverageFileKeys(std::string_view source) : tokens_(coverageTokens(source)) {}

    // Every text passed to `L` as its first argument.
    std::set<std::string> keys() const {
        std::set<std::string> keys;
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            if (!isName(i, "L") || !coverageIs(tokens_, i + 1, "(") || isMember(i)) continue;
            const auto arguments = coverageArguments(tokens_, i + 1);
            if (!arguments.empty()) collect(arguments.front(), keys, 0);
        }
        return keys;
    }

    // Every literal of the file.
    std::set<std::string> literals() const {
        std::set<std::string> literals;
        for (const CoverageToken& token : tokens_)
            if (token.kind == CoverageToken::Kind::literal) literals.insert(token.text);
        return literals;
    }

private:
    static constexpr int maxDepth = 4;

    bool isName(std::size_t i, std::string_view name) const {
        return tokens_[i].kind == CoverageToken::Kind::identifier && tokens_[i].text == name;
    }
    // `x.L(` or `x->L(` is someone else's L.
    bool isMember(std::size_t i) const {
        return i > 0 && (coverageIs(tokens_, i - 1, ".") ||
                         (coverageIs(tokens_, i - 1, ">") && coverageIs(tokens_, i - 2, "-")));
    }

    void literalsIn(CoverageRange range, std::set<std::string>& keys) const {
        for (std::size_t i = range.begin; i < range.end; ++i)
            if (tokens_[i].kind == CoverageToken::Kind::literal) keys.insert(tokens_[i].text);
    }

    void collect(CoverageRange argument, std::set<std::string>& keys, int depth) const {
        literalsIn(argument, keys);
        if (depth >= maxDepth || argument.begin >= argument.end) return;
        const CoverageToken& first = tokens_[argument.begin];
        if (first.kind != CoverageToken::Kind::identifier) return;
        const std::size_t next = argument.begin + 1;
        if (next == argument.end || coverageIs(tokens_, next, "["))
            variable(first.text, keys, depth);
        else if (coverageIs(tokens_, next, "(") && coverageClosing(tokens_, next) + 1 == argument.end)
            returns(first.text, keys, depth);
    }

    // `name = "…"`, `name[] = {…}`, `for (… name : {…})`; else a parameter.
    void variable(const std::string& name, std::set<std::string>& keys, int depth) const {
        bool defined = false;
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            if (!isName(i, name) || isMember(i)) continue;
            std::size_t j = i + 1;
            if (coverageIs(tokens_, j, "[") && coverageIs(tokens_, j + 1, "]")) j += 2;
            const bool assigned = coverageIs(tokens_, j, "=") && !coverageIs(tokens_, j + 1, "=");
            const bool ranged = coverageIs(tokens_, j, ":") && !coverageIs(tokens_, j + 1, ":");
            if (!assigned && !ranged) continue;
            defined = true;
            std::size_t end = j + 1;
            if (coverageIs(tokens_, end, "{")) {
                end = coverageClosing(tokens_, end) + 1;
            } else {
                while (end < tokens_.size() && !coverageIs(tokens_, end, ";") && !coverageIs(tokens_, end, ",") &&
                       !coverageIs(tokens_, end, ")"))
                    ++end;
            }
            collect({j + 1, end}, keys, depth + 1);
        }
        if (!defined) parameter(name, keys, depth);
    }

    // A parameter of a function or a named lambda: the arguments given for
    // it where the file calls that function.
    void parameter(const std::string& name, std::set<std::string>& keys, int depth) const {
        for (std::size_t i = 1; i + 1 < tokens_.size(); ++i) {
            if (!isName(i, name) || !(coverageIs(tokens_, i + 1, ",") || coverageIs(tokens_, i + 1, ")"))) continue;
            const CoverageToken& before = tokens_[i - 1];
            if (before.kind != CoverageToken::Kind::identifier && !coverageIs(tokens_, i - 1, "*") &&
                !coverageIs(tokens_, i - 1, "&") && !coverageIs(tokens_, i - 1, ">"))
                continue;
            // Back to the "(" that opens the parameter list, counting commas.
            std::size_t index = 0;
            std::size_t open = i;
            int nesting = 0;
            bool opened = false;
            while (open > 0 && !opened) {
                --open;
                if (coverageIs(tokens_, open, ")") || coverageIs(tokens_, open, "]") ||
                    coverageIs(tokens_, open, "}") || coverageIs(tokens_, open, ">"))
                    ++nesting;
                else if (coverageIs(tokens_, open, "(") || coverageIs(tokens_, open, "[") ||
                         coverageIs(tokens_, open, "{") || coverageIs(tokens_, open, "<"))
                    opened = nesting-- == 0;
                else if (nesting == 0 && coverageIs(tokens_, open, ","))
                    ++index;
            }
            if (!opened || !coverageIs(tokens_, open, "(") || open == 0) continue;
            std::size_t callee = open - 1;
            if (coverageIs(tokens_, callee, "]")) {  // `name = [](…)`
                while (callee > 0 && !coverageIs(tokens_, callee, "[")) --callee;
                if (callee < 2 || !coverageIs(tokens_, callee - 1, "=")) continue;
                callee -= 2;
            }
            if (tokens_[callee].kind != CoverageToken::Kind::identifier) continue;
            calls(tokens_[callee].text, index, open, keys, depth);
        }
    }

    void calls(const std::string& function, std::size_t index, std::size_t definition, std::set<std::string>& keys,
               int depth) const {
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            if (!isName(i, function) || !coverageIs(tokens_, i + 1, "(") || i + 1 == definition) continue;
            const auto arguments = coverageArguments(tokens_, i + 1);
            if (index < arguments.size()) collect(arguments[index], keys, depth + 1);
        }
    }

    // What `function(…) { … }` of this file returns.
    void returns(const std::string& function, std::set<std::string>& keys, int depth) const {
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            if (!isName(i, function) || !coverageIs(tokens_, i + 1, "(")) continue;
            const std::size_t body = coverageClosing(tokens_, i + 1) + 1;
            if (!coverageIs(tokens_, body, "{")) continue;
            const std::size_t end = coverageClosing(tokens_, body);
            for (std::size_t r = body; r < end; ++r) {
                if (!isName(r, "return")) continue;
                std::size_t stop = r + 1;
                while (stop < end && !coverageIs(tokens_, stop, ";")) ++stop;
                collect({r + 1, stop}, keys, depth + 1);
            }
        }
    }

    std::vector<CoverageToken> tokens_;
};

// ---------------------------------------------------------------------------
// Placeholders

// The placeholders of a text as the formatter reads them ("%%" is none),
// plus anything else that looks like a printf conversion, so that a
// translation cannot bring in one the formatter would leave as written.
// Positional ones ("%2$@") are listed by position.
struct CoveragePlaceholders {
    std::vector<std::string> sequential;
    std::map<int, std::string> positional;
    bool operator==(const CoveragePlaceholders&) const = default;
};

CoveragePlaceholders coveragePlaceholders(std::string_view text) {
    CoveragePlaceholders found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int position = 0;
        std::size_t digits = j;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        if (digits > j && digits < text.size() && text[digits] == '$') {
            position = std::stoi(std::string(text.substr(j, digits - j)));
            j = digits + 1;
        }
        const std::size_t start = j;
        if (j < text.size() && text[j] == '.') {
            ++j;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        }
        while (j < text.size() && text[j] == 'l') ++j;
        if (j >= text.size() || !(std::isalpha(static_cast<unsigned char>(text[j])) || text[j] == '@')) continue;
        const std::string conversion(text.substr(start, j + 1 - start));
        if (position > 0)
            found.positional[position] = conversion;
        else
            found.sequential.push_back(conversion);
        i = j;
    }
    return found;
}

// A text with no letters once its placeholders are gone ("%.1f", "× %ld")
// reads the same in every language.
bool coverageNeedsTranslation(std::string_view key) {
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '%' && i + 1 < key.size()) {
            std::size_t j = i + 1;
            while (j < key.size() && (std::isdigit(static_cast<unsigned char>(key[j])) || key[j] == '$' ||
                                      key[j] == '.' || key[j] == 'l'))
                ++j;
            if (j < key.size() && (key[j] == '@' || key[j] == 'd' || key[j] == 'f')) {
                i = j;
                continue;
            }
        }
        if (std::isalpha(static_cast<unsigned char>(key[i]))) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The project

// The tool's help pages stay English: their texts take no translation.
constexpr std::string_view coverageEnglishOnlyFiles[] = {"VexmoorCLI/CommandHelp.cpp"};

struct CoverageSources {
    std::map<std::string, std::set<std::string>> keyFiles;  // key → files that pass it to L
    std::set<std::string> literals;
};

const CoverageSources& coverageSources() {
    static const CoverageSources sources = [] {
        CoverageSources s;
        const std::filesystem::path root = test::sourcePath("");
        for (const char* folder : {"PaletteCore", "PaletteServices", "Vexmoor", "VexmoorCLI"}) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
                const std::string extension = entry.path().extension().string();
                if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
                const CoverageFileKeys file(test::readFile(entry.path()));
                const std::string relative = entry.path().lexically_relative(root).generic_string();
                for (const std::string& key : file.keys()) s.keyFiles[key].insert(relative);
                s.literals.merge(file.literals());
            }
        }
        return s;
    }();
    return sources;
}

bool coverageEnglishOnly(const std::set<std::string>& files) {
    return std::ranges::all_of(files, [](const std::string& file) {
        return std::ranges::find(coverageEnglishOnlyFiles, file) != std::end(coverageEnglishOnlyFiles);
    });
}

std::string coverageSpanishText() { return test::readFile(test::sourcePath("resources/translations/es.json")); }

std::string coverageList(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

// ---------------------------------------------------------------------------

TEST(TranslationCoverageTest, FindsTheKeysTheSourcesHandToL) {
    struct Case {
        const char* name;
        const char* source;
        std::set<std::string> keys;
    } cases[] = {
        {"adjacent literals and escapes",
         R"(auto a = L("Open \u201C%@\u201D" " now", x); auto b = L("tab\there \"q\" \x41\101 \U0001F600");)",
         {"Open \u201C%@\u201D now", "tab\there \"q\" AA \U0001F600"}},
        {"raw literal", "L(R\"x(a \"b\" \\n)x\");", {"a \"b\" \\n"}},
        {"comments and other L",
         "// L(\"gone\")\n/* L(\"gone\") */ o.L(\"member\"); p->L(\"arrow\"); L\"wide\"; L('c');",
         {}},
        {"digit separator before a call", "int n = 1'000; auto t = L(\"Kept\");", {"Kept"}},
        {"ternary", "L(p == \"/\" ? \"Slash\" : \"Dot\");", {"/", "Slash", "Dot"}},
        {"both forms of a count", "L(plural(n, \"%ld step\", \"%ld steps\"), n);", {"%ld step", "%ld steps"}},
        {"constant", "constexpr std::string_view noneText = \"None here\"; L(noneText);", {"None here"}},
        {"array and range-for",
         "const char* const names[] = {\"One\", \"Two\"}; L(names[i]);"
         "for (const char* header : {\"Left\", \"Right\"}) L(header);",
         {"One", "Two", "Left", "Right"}},
        {"function returns",
         "std::string_view text(Code c) { switch (c) { case a: return \"First\"; } return fallbackText; }"
         "constexpr std::string_view fallbackText = \"Fallback\"; std::string s(Code c) { return L(text(c)); }",
         {"First", "Fallback"}},
        {"parameter of a function",
         "Error fail(std::string_view text, const std::vector<std::string>& lines, std::string_view hint) {"
         " return L(hint); }"
         "void a() { fail(t, l, \"Hint one\"); fail(t, l, sharedHint); fail(\"Not a key\", l, b ? \"X\" : \"Y\"); }"
         "const std::string_view sharedHint = \"Shared hint\";",
         {"Hint one", "Shared hint", "X", "Y"}},
        {"parameter of a named lambda",
         "const auto row = [](const char* title, int n) { return Row{.title = L(title), .n = L(\"%ld ms\", n)}; };"
         "return {row(\"First row\", 1), row(\"Second row\", 2)};",
         {"%ld ms", "First row", "Second row"}},
        {"the declaration of L itself",
         "template <class... Args> std::string L(std::string_view key, const Args&... a);",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoverageFileKeys(c.source).keys(), c.keys);
    }
}

TEST(TranslationCoverageTest, ComparesPlaceholdersByKindCountAndPosition) {
    struct Case {
        const char* english;
        const char* translation;
        bool matches;
    } cases[] = {
        {"Run %@ %ld times", "Ejecutar %@ %ld veces", true},
        {"Run %@ %ld times", "Ejecutar %ld veces %@", false},  // the formatter fills in order
        {"Slot %d", "Ranura %ld", false},
        {"%.1f ms", "%.2f ms", false},
        {"%@ of %@", "%@", false},
        {"%ld%% done", "%ld %% hecho", true},
        {"Saved %@", "Guardado %s", false},
        {"%1$@ then %2$@", "%2$@ y luego %1$@", true},
        {"%1$@ then %2$@", "%2$@ y luego %2$@", false},
        {"%@ then %@", "%2$@ y luego %1$@", false},  // the formatter has no positions
        {"100% sure", "100 % seguro", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.english) + " → " + c.translation);
        EXPECT_EQ(coveragePlaceholders(c.english) == coveragePlaceholders(c.translation), c.matches);
    }
    EXPECT_FALSE(coverageNeedsTranslation("%@ (%ld): %@"));
    EXPECT_FALSE(coverageNeedsTranslation("× %ld · %.1f"));
    EXPECT_TRUE(coverageNeedsTranslation("%ld bytes"));
    EXPECT_TRUE(coverageNeedsTranslation("< %ld ms"));
}

TEST(TranslationCoverageTest, TheSourcesAreRead) {
    // Texts reached directly, through a joined literal, an escape, a
    // constant, a wrapper's parameter and a function's returns.
    const auto& keys = coverageSources().keyFiles;
    for (const char* key :
         {"Cancelled.", "\u201C%@\u201D is not a key combination, e.g. cmd+shift+z.",
          "The script could not be generated: %@", "Cubase refused to bind this command in the script.",
          "Shortcut to results", "Repeat with one of them.", "Waiting for Cubase to load the MIDI Remote script.",
          "Start commands with \u201C.\u201D"})
        EXPECT_TRUE(keys.contains(key)) << key;
}

TEST(TranslationCoverageTest, TheSpanishFileIsSortedWithOneEntryPerLine) {
    const std::string text = coverageSpanishText();
    const Json spanish = parseJSONText(text);
    ASSERT_TRUE(spanish.is_object());
    // A duplicate key or a hand edit out of order shows as a difference.
    EXPECT_EQ(spanish.dump(2) + "\n", text);
    for (const auto& [english, translation] : spanish.items()) EXPECT_TRUE(translation.is_string()) << english;
}

// The English text this desktop shows for a key of the sources.
std::string coverageShown(const std::string& key) {
    return std::string(PlatformTexts::replacement(key).value_or(key));
}

TEST(TranslationCoverageTest, EveryInterfaceTextHasASpanishEntryWithItsPlaceholders) {
    const Json spanish = parseJSONText(coverageSpanishText());
    ASSERT_TRUE(spanish.is_object());
    std::vector<std::string> missing;
    std::vector<std::string> untranslatable;
    std::vector<std::string> replaced;
    for (const auto& [key, files] : coverageSources().keyFiles) {
        const std::string shown = coverageShown(key);
        if (shown != key && spanish.contains(key)) replaced.push_back(key);
        if (!coverageNeedsTranslation(shown)) continue;
        if (coverageEnglishOnly(files)) {
            if (spanish.contains(shown)) untranslatable.push_back(shown);
        } else if (!spanish.contains(shown)) {
            missing.push_back(shown + "  (" + *files.begin() + ")");
        }
    }
    std::vector<std::string> mismatched;
    std::vector<std::string> stale;
    for (const auto& [key, translation] : spanish.items()) {
        if (!translation.is_string()) continue;
        if (coveragePlaceholders(key) != coveragePlaceholders(translation.get<std::string>()))
            mismatched.push_back(key + " → " + translation.get<std::string>());
        if (!coverageSources().literals.contains(key)) stale.push_back(key);
    }
    EXPECT_TRUE(mismatched.empty()) << "placeholders differ from the English text:" << coverageList(mismatched);
    EXPECT_TRUE(missing.empty()) << "no Spanish entry:" << coverageList(missing);
    EXPECT_TRUE(stale.empty()) << "the sources no longer have these texts:" << coverageList(stale);
    EXPECT_TRUE(untranslatable.empty()) << "help texts stay English:" << coverageList(untranslatable);
    EXPECT_TRUE(replaced.empty()) << "never shown here, this desktop shows its own words:" << coverageList(replaced);
}

TEST(TranslationCoverageTest, ThisDesktopsOwnWordsReplaceTextsOfTheSourcesPlaceholderForPlaceholder) {
    const auto entries = PlatformTexts::entries();
    std::vector<std::string> unknown;
    std::vector<std::string> mismatched;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string key(entries[i].key);
        if (i > 0) {
            EXPECT_LT(entries[i - 1].key, entries[i].key) << "sorted without repeats, for the lookup";
        }
        EXPECT_EQ(PlatformTexts::replacement(key), entries[i].text) << key;
        if (!coverageSources().keyFiles.contains(key)) unknown.push_back(key);
        if (coveragePlaceholders(key) != coveragePlaceholders(entries[i].text))
            mismatched.push_back(key + " → " + std::string(entries[i].text));
    }
    EXPECT_FALSE(PlatformTexts::replacement("Open Settings")) << "a text without a replacement stays as it is";
    EXPECT_TRUE(unknown.empty()) << "no longer passed to L:" << coverageList(unknown);
    EXPECT_TRUE(mismatched.empty()) << "placeholders differ from the English text:" << coverageList(mismatched);
}

// Words of another desktop, in English and in the Spanish they were
// translated with. "Mac" is a word of its own ("Macro" is not it); Cubase's
// own menu bar is no place of ours.
constexpr std::string_view coverageOtherDesktops[] = {
    "macOS",          "System Settings", "Ajustes del Sistema", "Applications folder", "carpeta Aplicaciones",
    "Login Items",    "Ítems de inicio", "Finder",              "Spotlight",           "OSStatus",
    "in the menu bar", "en la barra de menús", "⌘", "⌥", "⌃", "⇧", "↩", "⌫", "⇥", "⌤",
};

bool coverageNamesAnotherDesktop(std::string_view text) {
    for (const std::string_view word : coverageOtherDesktops)
        if (text.find(word) != std::string_view::npos) return true;
    const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = text.find("Mac"); at != std::string_view::npos; at = text.find("Mac", at + 1)) {
        const bool before = at > 0 && isLetter(text[at - 1]);
        const bool after = at + 3 < text.size() && isLetter(text[at + 3]);
        if (!before && !after) return true;
    }
    return false;
}

TEST(TranslationCoverageTest, NoShownTextNamesAnotherDesktop) {
    for (const auto& [text, names] : std::initializer_list<std::pair<const char*, bool>>{
             {"Everything stays on this Mac.", true},
             {"Press ⌘K", true},
             {"Record Macro", false},
             {"Cubase's menu bar could not be read", false},
             {"Show the icon in the menu bar", true},
         })
        EXPECT_EQ(coverageNamesAnotherDesktop(text), names) << text;

    const Json spanish = parseJSONText(coverageSpanishText());
    ASSERT_TRUE(spanish.is_object());
    std::vector<std::string> found;
    for (const auto& [key, files] : coverageSources().keyFiles) {
        const std::string shown = coverageShown(key);
        if (coverageNamesAnotherDesktop(shown)) found.push_back(shown + "  (" + *files.begin() + ")");
        if (const auto translation = spanish.find(shown);
            translation != spanish.end() && translation->is_string() &&
            coverageNamesAnotherDesktop(translation->get<std::string>()))
            found.push_back(translation->get<std::string>());
    }
    EXPECT_TRUE(found.empty()) << "texts that speak of another desktop:" << coverageList(found);
}

}  // namespace
}  // namespace vexmoor
