/*
 * Backs the Advanced tab: lists of most-used items and startup timings read from the root settings
 * model, plus actions that clear learning and export or import a profile through root().save. Each
 * action posts a success banner only when the save succeeded, and reports engine changes so other
 * views refresh. The file panels answer asynchronously, so their callbacks hold only a weak
 * reference to the settings model and find the tab model again on return.
 */
#include "Vexmoor/Settings/AdvancedTabModel.hpp"

#include "PaletteCore/CLI/SampleStatistics.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

#include <algorithm>

namespace vexmoor {

std::vector<AdvancedTabModel::UsageRow> AdvancedTabModel::mostUsed() const {
    const SettingsModel& model = root();
    std::vector<UsageRow> rows;
    // Rows follow the order of learning().mostUsed, at most mostUsedLimit of them; runs are
    // counted in the global usage bucket.
    for (const ItemRef& ref : model.learning().mostUsed(mostUsedLimit)) {
        rows.push_back({.ref = ref,
                        .title = model.directory().title(ref),
                        .symbol = model.directory().symbol(ref),
                        .runs = model.learning().executions(ref, UsageContext::globalBucket)});
    }
    return rows;
}

std::vector<AdvancedTabModel::TimingRow> AdvancedTabModel::timings() const {
    const EngineStats& stats = root().stats();
    // Median and p95 come from the same sample list; the budget text is formatted with the given
    // milliseconds.
    const auto row = [](const char* title, const std::vector<double>& samples, std::int64_t budget) {
        return TimingRow{.title = L(title),
                         .median = percentile(samples, 0.5),
                         .p95 = percentile(samples, 0.95),
                         .budget = L("< %ld ms", budget)};
    };
    // The snapshot row is built apart so its unavailability can be set before it is placed last.
    TimingRow snapshot = row("Accessibility snapshot", stats.contextSnapshot, 15);
    if (root().status().accessibility == AccessibilityStatus::unsupported)
        snapshot.unavailable = SettingsText::noAccessibilitySnapshot();
    return {row("Shortcut to keyboard in the palette", stats.hotkeyToKeyWindow, 10),
            row("Shortcut to results", stats.hotkeyToResults, 50),
            row("Key to results", stats.keystrokeToResults, 8), std::move(snapshot)};
}

void AdvancedTabModel::succeeded(std::string text) {
    root().setBanner(SettingsModel::Banner::make(SettingsModel::Banner::Kind::success, std::move(text)));
}

void AdvancedTabModel::clearLearning() {
    // The confirmation is dismissed first, so it closes even when the save is refused.
    setConfirmingClear(false);
    if (!root().save([&] { root().engine().clearLearning(); })) return;
    // Only after a successful clear is the learning change announced.
    root().engineDidChange(EngineChange::learning());
    succeeded(L("What the palette learned was cleared."));
}

void AdvancedTabModel::exportProfile(const std::filesystem::path& file) {
    if (!root().save([&] { root().engine().exportProfile(file, includesUsageInExport_); })) return;
    // The file name only: the banner never shows the folder.
    succeeded(L("The profile was exported to %@.", file.filename().string()));
}

void AdvancedTabModel::importProfile(const std::filesystem::path& file) {
    // Import failures are worded with the file in mind instead of the default error text.
    const auto words = [&](const std::exception& error) { return ErrorText::profileImport(error, file); };
    if (!root().save([&] { root().engine().importProfile(file); }, words)) return;
    // An import may touch anything, so every part of the engine is announced as changed.
    root().engineDidChange(EngineChange::all());
    succeeded(L("The profile %@ was imported.", file.filename().string()));
}

void AdvancedTabModel::chooseAndExport() {
    const auto& choose = root().system().chooseExportDestination;
    if (!choose) return;
    // The panel answers later; the model may be gone by then, with its window.
    choose([weak = root().weak_from_this()](std::optional<std::filesystem::path> file) {
        // If the window's settings model has ended, the answer is dropped; otherwise of() finds or
        // makes its tab model.
        auto model = weak.lock();
        if (model && file) AdvancedTabModel::of(*model).exportProfile(*file);
    });
}

void AdvancedTabModel::chooseAndImport() {
    // The import confirmation closes before the panel opens, even when no panel is available.
    setConfirmingImport(false);
    const auto& choose = root().system().chooseImportSource;
    if (!choose) return;
    choose([weak = root().weak_from_this()](std::optional<std::filesystem::path> file) {
        auto model = weak.lock();
        if (model && file) AdvancedTabModel::of(*model).importProfile(*file);
    });
}

std::optional<double> AdvancedTabModel::percentile(std::vector<double> values, double p) {
    // The copy is sorted here because the nearest-rank lookup reads ranks from sorted values.
    std::sort(values.begin(), values.end());
    return nearestRankPercentile(p, values);
}

std::string AdvancedTabModel::milliseconds(std::optional<double> value) {
    if (!value) return "—";
    return L("%.1f ms", *value);
}

std::string AdvancedTabModel::megabytes(std::uint64_t bytes) {
    // Example: 1572864 bytes gives "1.5 MB".
    return L("%.1f MB", static_cast<double>(bytes) / 1048576.0);
}

}  // namespace vexmoor
