/*
 * Settings page for the Cubase integration, built each time from a CubaseTabForm snapshot of the
 * settings model. The constructor subscribes to changes of status and running jobs, each of which
 * schedules a rebuild, and then builds once. build lays out five sections: Cubase, MIDI Remote
 * script, Catalog, Menu map and Accessibility. Each section shows only the rows, notes and buttons
 * the snapshot asks for. Job buttons spawn coroutines on the executor, and each coroutine receives
 * only a weak pointer to the model. The accessibility buttons call the engine directly.
 */
#include "Vexmoor/Settings/widgets/CubaseTab.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Settings/CubaseTabForm.hpp"
#include "Vexmoor/Settings/CubaseTabJobs.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

namespace vexmoor {
namespace {

// The folder's whole path on one line, cut in the middle, and a button
// that shows it in the file manager.
QWidget* cubaseFolderValue(const std::filesystem::path& folder, std::function<void()> reveal, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* path = ControlStyle::plainLabel({}, ControlStyle::bodySize, FontWeight::regular, box);
    const QString full = QString::fromStdString(folder.string());
    // The path is cut in the middle to fit 320 pixels; the full path stays in the tooltip.
    path->setText(path->fontMetrics().elidedText(full, Qt::ElideMiddle, 320));
    path->setToolTip(full);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(path, 0, Qt::AlignVCenter);
    auto* button = new QToolButton(box);
    button->setAutoRaise(true);
    // parent is dereferenced for its appearance, so it must not be null; build passes
    // form.content().
    button->setIcon(QIcon(ControlStyle::symbol("arrow.right.circle", ControlStyle::bodySize,
                                               AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*parent)))));
    button->setToolTip(QString::fromStdString(L("Show in Finder")));
    QObject::connect(button, &QToolButton::clicked, box, [reveal = std::move(reveal)] { reveal(); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    return box;
}

}  // namespace

CubaseTab::CubaseTab(std::shared_ptr<SettingsModel> model, Executor& executor, QWidget* parent)
    : SettingsFormPage(parent), model_(std::move(model)), executor_(executor) {
    for (auto field : {SettingsModel::Field::status, SettingsModel::Field::runningJobs})
        subscriptions_.push_back(model_->observe(field, [this] { scheduleRebuild(); }));
    rebuild();
}

void CubaseTab::build(SettingsFormBuilder& form) {
    // The snapshot is taken once per build with the default locale, so everything below reflects
    // one moment of the model.
    const CubaseTabForm state = CubaseTabForm::of(*model_, QLocale());
    const std::weak_ptr<SettingsModel> weak = model_;
    // Takes a job function and returns a click handler. Each click spawns a fresh Task from that
    // job on the executor.
    const auto start = [this, weak](Task<void> (*job)(std::weak_ptr<SettingsModel>)) {
        return [this, weak, job] { spawn(executor_, job(weak)); };
    };
    const auto rows = [&](const std::vector<CubaseTabForm::Row>& list) {
        for (const auto& row : list) {
            // Rows with a folder get the path widget and a reveal button; the others are plain
            // text.
            if (row.folder)
                form.labelled(row.label, cubaseFolderValue(*row.folder, [this, folder = *row.folder] {
                                  model_->system().reveal(folder);
                              }, form.content()));
            else
                form.labelledText(row.label, row.value);
        }
    };

    form.section(L("Cubase"));
    if (state.cubaseAbsentText) form.dimmed(*state.cubaseAbsentText);
    rows(state.cubaseRows);
    if (state.languageWarning) form.note(*state.languageWarning, SettingNote::Style::warning);

    form.section(L("MIDI Remote script"));
    rows(state.scriptRows);
    if (state.bindErrorsNote) form.note(*state.bindErrorsNote, SettingNote::Style::warning);
    auto* scriptRow = form.controlRow();
    // The title and enabled state come from the snapshot, so they change only after a rebuild.
    form.button(scriptRow, state.installTitle, start(&CubaseTabJobs::installScript))->setEnabled(state.installEnabled);
    auto* optimize = form.button(scriptRow, L("Optimize Hot Commands"), start(&CubaseTabJobs::optimizeHotCommands));
    optimize->setEnabled(state.optimizeEnabled);
    optimize->setToolTip(
        QString::fromStdString(L("The most used commands run without switching pages in Cubase, which is faster.")));
    if (state.showsOpenManager)
        form.button(scriptRow, L("Open MIDI Remote Manager"), start(&CubaseTabJobs::openMIDIRemoteManager));
    // The busy indicator sits after the buttons, and the stretch keeps the row left-aligned.
    if (state.scriptBusy) scriptRow->addWidget(new BusyIndicator(form.content()), 0, Qt::AlignVCenter);
    scriptRow->addStretch(1);
    if (state.manualReloadNote) form.note(*state.manualReloadNote, SettingNote::Style::info);

    form.section(L("Catalog"));
    for (const auto& row : state.catalogRows) {
        QLabel* value = form.labelledText(row.label, row.value);
        // The fingerprint row is found by its localized label, so this must use the same L() text
        // as CubaseTabForm.
        if (row.label == L("Fingerprint")) {
            QFont mono = value->font();
            mono.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            value->setFont(mono);
        }
    }

    form.section(L("Menu map"));
    if (state.noMenuMapText) form.dimmed(*state.noMenuMapText);
    rows(state.menuMapRows);
    // Without accessibility the menu map cannot be built, so its button and note are left out.
    if (state.offersAccessibility) {
        auto* mapRow = form.controlRow();
        form.button(mapRow, state.buildTitle, start(&CubaseTabJobs::buildMenuMap))->setEnabled(state.buildEnabled);
        if (state.menuMapBusy) mapRow->addWidget(new BusyIndicator(form.content()), 0, Qt::AlignVCenter);
        mapRow->addStretch(1);
        form.note(L("Reads Cubase's menus to show menu paths and dim commands that are not available. Cubase must be "
                    "running with the transport stopped; it pauses briefly while its menus are read."),
                  SettingNote::Style::info);
    }

    form.section(L("Accessibility"));
    form.text(state.accessibilityText);
    // When accessibility is not offered, the section ends with its text alone.
    if (!state.offersAccessibility) return;
    form.note(L("With Accessibility, the palette knows what is selected and which window is in front. Without it "
                "every command still runs."),
              SettingNote::Style::info);
    auto* accessRow = form.controlRow();
    // Not jobs: the new state comes with the engine's next status.
    if (state.showsRequestAccess)
        form.button(accessRow, L("Request Access"), [this] { model_->engine().requestAccessibility(); });
    form.button(accessRow, L("Open Accessibility Settings"), [this] { model_->engine().openAccessibilitySettings(); });
    accessRow->addStretch(1);
    // The revoked note, when present, goes after the buttons.
    if (state.revokedNote) form.note(*state.revokedNote, SettingNote::Style::info);
}

}  // namespace vexmoor
