#include "PaletteServices/Accessibility/CubaseUITable.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

CubaseUITable makeUS() {
    using Prefix = WindowTitleRule::Prefix;
    return {
        .languageCode = "us",
        .indicatorPaths =
            {
                {SelectionIndicator::somethingSelected, {"Edit", "Select", "None"}},
                {SelectionIndicator::audioSelected, {"Audio", "Open Sample Editor"}},
                {SelectionIndicator::midiSelected, {"MIDI", "Functions", "Legato"}},
            },
        .undoPath = {"Edit", "Undo*"},
        .windowTitleRules =
            {
                {Prefix{"Key Editor"}, WindowKind::keyEditor},
                {Prefix{"Drum Editor"}, WindowKind::drumEditor},
                {Prefix{"Score Editor"}, WindowKind::scoreEditor},
                {Prefix{"List Editor"}, WindowKind::listEditor},
                {Prefix{"Sample Editor"}, WindowKind::sampleEditor},
                {Prefix{"Audio Part Editor"}, WindowKind::audioPartEditor},
                {Prefix{"Pattern Editor"}, WindowKind::patternEditor},
                {Prefix{"MixConsole"}, WindowKind::mixConsole},
                {WindowTitleRule::ProductWindow{"Project"}, WindowKind::project},
            },
        .menuHints =
            {
                {"AddTrack", {{"Project", "Add Track"}}},
                {"Analyze", {{"Audio"}}},
                {"Audio", {{"Audio"}}},
                {"Audio Alignment", {{"Audio"}}},
                {"Audio Realtime Processing", {{"Audio", "Real Time Processing"}}},
                {"Chords", {{"Project", "Chord Track"}}},
                {"Devices", {{"Studio"}}},
                {"Direct Offline Processing", {{"Audio"}}},
                {"Edit", {{"Edit"}, {"MIDI"}, {"Cubase"}}},
                {"Editors", {{"Audio"}, {"MIDI"}}},
                {"Export", {{"File", "Export"}}},
                {"File", {{"File"}}},
                {"Help", {{"Help"}}},
                {"Hitpoints", {{"Audio", "Hitpoints"}}},
                {"Hub", {{"Hub"}}},
                {"Import", {{"File", "Import"}}},
                {"MIDI", {{"MIDI"}}},
                {"Macro", {{"Edit", "Macros"}}},
                {"Media", {{"Media"}}},
                {"Note Expression", {{"MIDI", "Note Expression"}}},
                {"Process", {{"Audio", "Processes"}}},
                {"Process Plug-in", {{"Audio", "Plug-ins"}}},
                {"Project", {{"Project"}}},
                {"Quantize Category", {{"Edit", "Advanced Quantize"}}},
                {"Render in Place", {{"Edit", "Render in Place"}}},
                {"Score Editor", {{"Score"}}},
                {"Stem Separation", {{"Audio"}}},
                {"Transport", {{"Transport"}}},
                {"TrackVersions", {{"Project", "Track Versions"}}},
                {"VST Connect SE", {{"VST Cloud", "VST Connect SE"}}},
                {"Windows", {{"Window"}}},
                {"Workspaces", {{"Workspaces"}}},
                {"Zoom", {{"Edit", "Zoom"}}},
            },
    };
}

bool productWindowMatches(std::string_view title, std::string_view word) {
    if (std::none_of(CubaseUITable::productNames.begin(), CubaseUITable::productNames.end(),
                     [&](std::string_view product) { return title.starts_with(product); }))
        return false;
    std::string_view head = title.substr(0, title.find(" - "));
    while (!head.empty()) {
        const std::size_t space = head.find(' ');
        const std::string_view piece = head.substr(0, space);
        if (!piece.empty() && piece == word) return true;
        if (space == std::string_view::npos) break;
        head.remove_prefix(space + 1);
    }
    return false;
}

}  // namespace

SelectionKind selectionKind(const SelectionIndicatorStates& states) {
    if (!states.audioSelected || !states.midiSelected) return SelectionKind::unknown;
    if (*states.audioSelected) return *states.midiSelected ? SelectionKind::mixed : SelectionKind::audio;
    if (*states.midiSelected) return SelectionKind::midi;
    if (!states.somethingSelected) return SelectionKind::unknown;
    return *states.somethingSelected ? SelectionKind::other : SelectionKind::nothing;
}

bool WindowTitleRule::matches(std::string_view title) const {
    return std::visit(Overloaded{
                          [&](const Prefix& prefix) { return title.starts_with(prefix.text); },
                          [&](const ProductWindow& product) { return productWindowMatches(title, product.word); },
                      },
                      pattern);
}

const CubaseUITable& CubaseUITable::us() {
    static const CubaseUITable table = makeUS();
    return table;
}

const CubaseUITable* CubaseUITable::forLanguage(std::string_view code) {
    if (unicode::lowercased(unicode::trimmedWhitespaceAndNewlines(code)) == "us") return &us();
    return nullptr;
}

std::optional<std::string> CubaseUITable::languageCodeInPreferencesFolder(const std::filesystem::path& folder) {
    const auto file = fileio::readBoundedFile(folder / "lang.cfg", maxLanguageFileBytes);
    if (file.errorNumber != 0) return std::nullopt;
    std::string_view text = file.data;
    // A byte-order mark is no part of the code, and not white space.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::string decoded = unicode::validUTF8(text);
    const std::string_view code = unicode::trimmedWhitespaceAndNewlines(decoded);
    if (code.empty()) return std::nullopt;
    return std::string(code);
}

WindowKind CubaseUITable::windowKind(std::string_view title) const {
    const std::string_view trimmed = unicode::trimmedHorizontalWhitespace(title);
    for (const auto& rule : windowTitleRules)
        if (rule.matches(trimmed)) return rule.kind;
    return WindowKind::unknown;
}

}  // namespace vexmoor
