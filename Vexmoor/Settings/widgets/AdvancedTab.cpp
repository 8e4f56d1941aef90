/*
 * Builds the Advanced settings page. The page has a learning toggle with a most-used list, profile
 * export and import, the data folder, script options and a diagnostics timing table. It rebuilds
 * itself whenever an observed SettingsModel field, or the export flag of its own AdvancedTabModel,
 * changes. The clear and import confirmations are driven separately, by two flags in the tab
 * model. At most one confirmation box exists at a time; it is tracked through confirmation_, and
 * its outcome goes back to the tab model, which either resets the flag or carries out the action.
 */
#include "Vexmoor/Settings/widgets/AdvancedTab.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ConfirmationBox.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Settings/CubaseTabJobs.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace vexmoor {
namespace {

// With tabular set, only the font family changes, to the system fixed-width font; the size and
// weight set by plainLabel are kept.
QLabel* advancedCell(const std::string& text, FontWeight weight, bool tabular, QWidget* parent) {
    auto* label = ControlStyle::plainLabel(text, 12, weight, parent);
    if (tabular) {
        // Digits of equal width.
        QFont font = label->font();
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        label->setFont(font);
    }
    return label;
}

}  // namespace

AdvancedTab::AdvancedTab(std::shared_ptr<SettingsModel> model, QWidget* parent)
    : SettingsFormPage(parent), model_(std::move(model)), state_(AdvancedTabModel::of(*model_)) {
    using Field = SettingsModel::Field;
    for (Field field : {Field::learning, Field::directory, Field::stats, Field::status, Field::settings})
        subscriptions_.push_back(model_->observe(field, [this] { scheduleRebuild(); }));
    using StateField = AdvancedTabModel::Field;
    stateSubscriptions_.push_back(state_.observe(StateField::includesUsageInExport, [this] { scheduleRebuild(); }));
    // The confirmation flags only open or close the dialog; they do not rebuild the page.
    for (StateField field : {StateField::isConfirmingClear, StateField::isConfirmingImport})
        stateSubscriptions_.push_back(state_.observe(field, [this] { showConfirmations(); }));
    // Shown afresh each time the tab appears.
    model_->engineDidChange(EngineChange::execution());
    // The page is built first. A confirmation flag still set from an earlier showing of the tab
    // then reopens its dialog.
    rebuild();
    showConfirmations();
}

AdvancedTab::~AdvancedTab() {
    // The flag stays: the dialog comes back when the tab is shown again.
    if (confirmation_) {
        // Disconnecting first means no signal from the box reaches this object while it is
        // destroyed, so the tab-model flag is left set.
        confirmation_->disconnect(this);
        delete confirmation_;
    }
}

void AdvancedTab::showConfirmations() {
    const bool clear = state_.isConfirmingClear();
    const bool import = state_.isConfirmingImport();
    if (confirmation_) {
        // An open box that already matches the current flag is kept. With a clear box open, clear
        // being true returns here, while clear false and import true replace it with an import
        // box.
        if ((confirmationIsClear_ && clear) || (!confirmationIsClear_ && import)) return;
        confirmation_->disconnect(this);
        confirmation_->deleteLater();
        confirmation_ = nullptr;
    }
    // Clear takes precedence when both flags are set.
    if (clear)
        confirm(true);
    else if (import)
        confirm(false);
}

void AdvancedTab::confirm(bool clear) {
    confirmationIsClear_ = clear;
    auto* box =
        ConfirmationBox::make(clear ? L("Clear everything the palette learned?") : L("Import a profile?"), this);
    box->setInformativeText(QString::fromStdString(
        clear ? L("Suggestions and the ranking start again from scratch. Favorites, aliases and macros stay.")
              : L("The settings, favorites, hidden items, aliases, macros and chains of the profile replace the "
                  "current ones.")));
    auto* action = box->addButton(QString::fromStdString(clear ? L("Clear Learning") : L("Choose Profile…")),
                                  clear ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    confirmation_ = box;
    QObject::connect(box, &QMessageBox::finished, this, [this, box, action, clear] {
        // clickedButton equals action only when that button was pressed, so any other outcome,
        // such as Cancel, counts as declining.
        const bool chosen = box->clickedButton() == action;
        // confirmation_ is cleared before the tab-model call. That call can change the flags and
        // re-enter showConfirmations, which must not find this box and delete it a second time.
        confirmation_ = nullptr;
        box->deleteLater();
        if (clear) {
            // Choosing the action hands off to clearLearning or chooseAndImport without touching
            // the flag here; declining resets the flag.
            if (chosen)
                state_.clearLearning();
            else
                state_.setConfirmingClear(false);
        } else {
            if (chosen)
                state_.chooseAndImport();
            else
                state_.setConfirmingImport(false);
        }
    });
    ConfirmationBox::open(*box, cancel);
}

void AdvancedTab::build(SettingsFormBuilder& form) {
    SettingsModel& model = *model_;
    QWidget* content = form.content();
    const QColor secondary = AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*content));

    form.section(L("Learning"));
    // setting yields an accessor bound to one Settings field through the lambda's reference, and
    // the toggle's closure holds its own copy of that accessor.
    const auto learning = model.setting([](auto& s) -> auto& { return s.learning.enabled; });
    form.toggle(L("Learn from what I run"), learning.get(), [learning](bool on) { learning.set(on); });
    form.note(L("The palette ranks what you use in each context higher. Everything stays on this Mac."),
              SettingNote::Style::info);
    const auto rows = state_.mostUsed();
    for (const auto& row : rows) {
        auto* line = new QWidget(content);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ItemRowLabel(row.symbol, row.title, std::nullopt, false, line), 1, Qt::AlignVCenter);
        auto* runs = advancedCell(L("Runs: %ld", row.runs), FontWeight::regular, true, line);
        runs->setFont(AppStyle::font(ControlStyle::captionSize, FontWeight::regular));
        ControlStyle::setTextColor(*runs, secondary);
        layout->addWidget(runs, 0, Qt::AlignVCenter);
        form.widget(line);
    }
    if (rows.empty()) form.dimmed(L("Nothing learned yet."));
    auto* clearRow = form.controlRow();
    // The button is disabled whenever mostUsed is empty, matching the "Nothing learned yet." line.
    // Pressing it only raises the tab-model flag, and the dialog then appears through
    // showConfirmations.
    form.button(clearRow, L("Clear Learning…"), [this] { state_.setConfirmingClear(true); })->setEnabled(!rows.empty());
    clearRow->addStretch(1);

    form.section(L("Profile"));
    form.note(L("The profile holds the settings, favorites, hidden items, aliases, macros and chains, and optionally "
                "what the palette learned. Use it to move to another Mac or keep a backup."),
              SettingNote::Style::info);
    form.toggle(L("Include the usage history"), state_.includesUsageInExport(),
                [this](bool on) { state_.setIncludesUsageInExport(on); });
    auto* profileRow = form.controlRow();
    form.button(profileRow, L("Export Profile…"), [this] { state_.chooseAndExport(); });
    // Import likewise only raises a flag, and its chooser runs after confirmation; export calls
    // chooseAndExport at once.
    form.button(profileRow, L("Import Profile…"), [this] { state_.setConfirmingImport(true); });
    profileRow->addStretch(1);

    form.section(L("Data"));
    auto* dataRow = form.controlRow();
    form.button(dataRow, L("Open Data Folder"), [this] { model_->engine().openDataFolder(); });
    dataRow->addStretch(1);

    form.section(L("MIDI Remote script"));
    const auto viewers = model.setting([](auto& s) -> auto& { return s.script.slotViewers; });
    form.toggle(L("Include slot viewers"), viewers.get(), [viewers](bool on) { viewers.set(on); });
    form.note(L("Slot viewers let the palette bypass a slot, turn it on or off and open its editor. They add %ld "
                "bindings that Cubase updates on every track change, which can make selecting tracks slower.",
                AdvancedTabModel::slotViewerBindings),
              SettingNote::Style::info);
    if (CubaseTabJobs::scriptReload(model.status()))
        form.note(CubaseTabJobs::scriptSummary(model.status()), SettingNote::Style::warning);

    form.section(L("Diagnostics"));
    form.labelledText(L("Connection"), SettingsText::connection(model.status().connection));
    auto* grid = new QWidget(content);
    auto* table = new QGridLayout(grid);
    table->setContentsMargins(0, 4, 0, 4);
    table->setHorizontalSpacing(18);
    table->setVerticalSpacing(4);
    int column = 0;
    // Header texts are localized through L at run time. The rows fill columns 0 to 3, and column 4
    // stretches to keep them left-aligned.
    for (const char* header : {"Timing", "Median", "95%", "Goal"})
        table->addWidget(advancedCell(L(header), FontWeight::semibold, false, grid), 0, column++, Qt::AlignLeft);
    int line = 1;
    for (const auto& timing : state_.timings()) {
        table->addWidget(advancedCell(timing.title, FontWeight::regular, false, grid), line, 0, Qt::AlignLeft);
        // A timing without measurements shows its reason across columns 1 to 4 instead of numbers.
        // line still advances, so the next timing gets its own row.
        if (timing.unavailable) {
            auto* reason = advancedCell(*timing.unavailable, FontWeight::regular, false, grid);
            ControlStyle::setTextColor(*reason, secondary);
            reason->setWordWrap(true);
            table->addWidget(reason, line++, 1, 1, 4);
            continue;
        }
        table->addWidget(advancedCell(AdvancedTabModel::milliseconds(timing.median), FontWeight::regular, true, grid),
                         line, 1, Qt::AlignLeft);
        table->addWidget(advancedCell(AdvancedTabModel::milliseconds(timing.p95), FontWeight::regular, true, grid),
                         line, 2, Qt::AlignLeft);
        auto* budget = advancedCell(timing.budget, FontWeight::regular, false, grid);
        ControlStyle::setTextColor(*budget, secondary);
        table->addWidget(budget, line++, 3, Qt::AlignLeft);
    }
    table->setColumnStretch(4, 1);
    form.widget(grid);
    // The Memory row appears only when the stats carry a footprint value.
    if (const auto bytes = model.stats().physicalFootprintBytes)
        form.labelledText(L("Memory"), AdvancedTabModel::megabytes(*bytes));
    auto* diagnosticsRow = form.controlRow();
    // Refresh repeats the execution-change notice that the constructor sends.
    form.button(diagnosticsRow, L("Refresh"), [this] { model_->engineDidChange(EngineChange::execution()); });
    form.button(diagnosticsRow, L("Open Diagnostics"), [this] { model_->engine().perform(AppAction::openLog); });
    diagnosticsRow->addStretch(1);
}

}  // namespace vexmoor
