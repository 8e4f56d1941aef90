#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteServices/Accessibility/MenuEntry.hpp"
#include "PaletteServices/Accessibility/MenuPathMatcher.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexmoor {

// Menu items whose enabled state tells what is selected in Cubase.
enum class SelectionIndicator { somethingSelected, audioSelected, midiSelected };

template <>
struct EnumTraits<SelectionIndicator> {
    static constexpr std::string_view typeName = "SelectionIndicator";
    static constexpr EnumCase<SelectionIndicator> cases[] = {
        {SelectionIndicator::somethingSelected, "somethingSelected"},
        {SelectionIndicator::audioSelected, "audioSelected"},
        {SelectionIndicator::midiSelected, "midiSelected"},
    };
};

// The enabled states of the three indicator items; absent when unknown.
struct SelectionIndicatorStates {
    std::optional<bool> somethingSelected;
    std::optional<bool> audioSelected;
    std::optional<bool> midiSelected;
};

// Audio and MIDI decide; "something" is asked only when neither is
// selected. Any state the answer hangs on that is unknown makes it unknown.
SelectionKind selectionKind(const SelectionIndicatorStates& states);

// How a window title denotes a kind of window. Titles are compared as
// read, case-sensitive.
struct WindowTitleRule {
    // The title begins with `text`.
    struct Prefix {
        std::string text;
        friend bool operator==(const Prefix&, const Prefix&) = default;
    };
    // A product window ("Cubase Pro Project - Song 1"): the title begins
    // with a product name and the part before the first " - " holds `word`
    // as one of its space-separated pieces.
    struct ProductWindow {
        std::string word;
        friend bool operator==(const ProductWindow&, const ProductWindow&) = default;
    };
    using Pattern = std::variant<Prefix, ProductWindow>;

    Pattern pattern;
    WindowKind kind = WindowKind::unknown;

    bool matches(std::string_view title) const;
    friend bool operator==(const WindowTitleRule&, const WindowTitleRule&) = default;
};

// What the Accessibility code knows of Cubase's interface texts in one
// interface language: no menu title lives anywhere else.
struct CubaseUITable {
    std::string languageCode;  // as in lang.cfg, lower case
    std::map<SelectionIndicator, MenuPath> indicatorPaths;
    MenuPath undoPath;                              // its title names the last undoable action
    std::vector<WindowTitleRule> windowTitleRules;  // first match wins
    MenuPathMatcher::MenuHints menuHints;

    // The title prefixes of the product windows.
    static constexpr std::array<std::string_view, 2> productNames{"Cubase", "Nuendo"};

    // The built-in English table, language "us".
    static const CubaseUITable& us();

    // The table for a lang.cfg code (trimmed, any case); nullptr for a
    // language without one. The table lives for the whole program.
    static const CubaseUITable* forLanguage(std::string_view code);

    // "lang.cfg" holds a short code; a larger file is not read.
    static constexpr std::size_t maxLanguageFileBytes = 4096;

    // The code in "lang.cfg" of a preferences folder, case as written;
    // nothing when the file cannot be read, is no small regular file or
    // holds only white space. A leading byte-order mark is dropped, as the
    // catalog's reader does.
    static std::optional<std::string> languageCodeInPreferencesFolder(const std::filesystem::path& folder);

    // The kind of window a title denotes: the first rule matching the
    // title trimmed of white space (not line breaks); unknown for none.
    WindowKind windowKind(std::string_view title) const;

    friend bool operator==(const CubaseUITable&, const CubaseUITable&) = default;
};

}  // namespace vexmoor
