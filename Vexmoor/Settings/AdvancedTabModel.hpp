#pragma once

#include "PaletteCore/Model/ItemRef.hpp"
#include "Vexmoor/Settings/FieldSignals.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The Advanced tab's state across tab switches: the export's usage choice
// and the two pending confirmations. Made on first use of the tab in a
// window and kept by its settings model. Main thread only.
class AdvancedTabModel final : public SettingsTabModel {
public:
    enum class Field { includesUsageInExport, isConfirmingClear, isConfirmingImport };
    using Subscription = FieldSignals<Field>::Subscription;

    struct UsageRow {
        ItemRef ref;
        std::string title;
        std::string symbol;
        std::int64_t runs = 0;
        friend bool operator==(const UsageRow&, const UsageRow&) = default;
    };
    struct TimingRow {
        std::string title;  // localized
        std::optional<double> median;
        std::optional<double> p95;
        std::string budget;  // localized
        // Why this desktop has nothing to time here, in place of the figures.
        std::optional<std::string> unavailable;
        friend bool operator==(const TimingRow&, const TimingRow&) = default;
    };

    static constexpr std::size_t mostUsedLimit = 15;
    // The bindings that slot viewers add to the script.
    static constexpr std::int64_t slotViewerBindings = 51;

    explicit AdvancedTabModel(SettingsModel& root) : SettingsTabModel(root) {}

    // The window's tab model, made on first use.
    static AdvancedTabModel& of(SettingsModel& model) { return model.tabModel<AdvancedTabModel>(SettingsTab::advanced); }

    [[nodiscard]] Subscription observe(Field field, std::function<void()> handler) {
        return signals_.observe(field, std::move(handler));
    }

    bool includesUsageInExport() const { return includesUsageInExport_; }
    void setIncludesUsageInExport(bool value) { assign(Field::includesUsageInExport, includesUsageInExport_, value); }
    bool isConfirmingClear() const { return isConfirmingClear_; }
    void setConfirmingClear(bool value) { assign(Field::isConfirmingClear, isConfirmingClear_, value); }
    bool isConfirmingImport() const { return isConfirmingImport_; }
    void setConfirmingImport(bool value) { assign(Field::isConfirmingImport, isConfirmingImport_, value); }

    // The strongest learned items, in the learning model's order.
    std::vector<UsageRow> mostUsed() const;
    // Always four rows, in a fixed order. Without Accessibility (Linux) the
    // snapshot row says so instead of showing figures.
    std::vector<TimingRow> timings() const;

    void clearLearning();
    void exportProfile(const std::filesystem::path& file);
    void importProfile(const std::filesystem::path& file);
    // Through the save or open panel; a cancelled panel does nothing.
    void chooseAndExport();
    void chooseAndImport();

    // Nearest rank over an unsorted copy; none for no values.
    static std::optional<double> percentile(std::vector<double> values, double p);
    // "12.3 ms", or "—" for none.
    static std::string milliseconds(std::optional<double> value);
    // "1.5 MB", megabytes of 2^20 bytes.
    static std::string megabytes(std::uint64_t bytes);

private:
    void assign(Field field, bool& member, bool value) {
        if (member == value) return;
        member = value;
        signals_.announce(field);
    }
    void succeeded(std::string text);

    bool includesUsageInExport_ = false;
    bool isConfirmingClear_ = false;
    bool isConfirmingImport_ = false;
    FieldSignals<Field> signals_;
};

}  // namespace vexmoor
