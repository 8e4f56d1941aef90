#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLocale;

namespace vexmoor {

class SettingsModel;

// What the Cubase tab shows for the model's status and running jobs: the
// rows of its five sections, its notes, and which buttons exist, what
// they say and whether they are enabled. Texts are localized; numbers and
// dates follow `locale`.
struct CubaseTabForm {
    struct Row {
        std::string label;
        std::string value;
        // A folder row: the value is the path, with a button revealing it.
        std::optional<std::filesystem::path> folder;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // "Cubase": the dimmed connection text while no Cubase runs, else rows.
    std::optional<std::string> cubaseAbsentText;
    std::vector<Row> cubaseRows;
    std::optional<std::string> languageWarning;

    // "MIDI Remote script".
    std::vector<Row> scriptRows;
    std::optional<std::string> bindErrorsNote;
    std::string installTitle;
    bool installEnabled = true;
    bool optimizeEnabled = false;
    bool showsOpenManager = false;
    bool scriptBusy = false;
    std::optional<std::string> manualReloadNote;

    // "Catalog".
    std::vector<Row> catalogRows;

    // "Menu map": the rows, or the dimmed text while there is no map.
    std::vector<Row> menuMapRows;
    std::optional<std::string> noMenuMapText;
    std::string buildTitle;
    bool buildEnabled = false;
    bool menuMapBusy = false;

    // "Accessibility".
    std::string accessibilityText;
    bool showsRequestAccess = true;
    std::optional<std::string> revokedNote;

    // False on a desktop without Accessibility: the two sections are their
    // text alone, without buttons or the notes on what access would give.
    bool offersAccessibility = true;

    static CubaseTabForm of(const SettingsModel& model, const QLocale& locale);
    // An integer with the locale's grouping separators.
    static std::string count(long long value, const QLocale& locale);
    friend bool operator==(const CubaseTabForm&, const CubaseTabForm&) = default;
};

}  // namespace vexmoor
