/*
 * Builds the General settings page from the shared settings model. The constructor subscribes to
 * five model fields. A change to any of them schedules a rebuild, and the constructor then builds
 * once. Each build reads one GeneralTabForm snapshot for the section titles, the problems and
 * which notes and buttons appear. It lays out hot key recorders, pickers and toggles whose
 * callbacks write straight to the model, and that write leads to the next rebuild. The two
 * recorders are created anew on every build and kept in members, so holdsRebuild can report when
 * either is capturing a combo.
 */
#include "Vexmoor/Settings/widgets/GeneralTab.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "Vexmoor/Settings/GeneralTabForm.hpp"
#include "Vexmoor/Support/AppUpdater.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace vexmoor {

GeneralTab::GeneralTab(std::shared_ptr<SettingsModel> model, QWidget* parent)
    : SettingsFormPage(parent), model_(std::move(model)) {
    using Field = SettingsModel::Field;
    // A change to any of these fields schedules a rebuild rather than rebuilding at once. The
    // handles are kept in subscriptions_ so they last as long as the tab.
    for (Field field : {Field::settings, Field::status, Field::language, Field::isMenuBarIconVisible,
                        Field::checksForUpdatesAutomatically})
        subscriptions_.push_back(model_->observe(field, [this] { scheduleRebuild(); }));
    // The first build runs directly, so the page has content before any field changes.
    rebuild();
}

bool GeneralTab::holdsRebuild() const {
    // Both recorders are null until the first build. Each build creates new recorders, so a
    // rebuild during capture would replace the recorder that is taking keys.
    return (paletteRecorder_ && paletteRecorder_->model().isRecording()) ||
           (runAgainRecorder_ && runAgainRecorder_->model().isRecording());
}

void GeneralTab::build(SettingsFormBuilder& form) {
    SettingsModel& model = *model_;
    // One snapshot drives every conditional part of this build, so notes, buttons and section
    // titles agree with each other.
    const GeneralTabForm state = GeneralTabForm::of(model);
    const Settings& settings = model.settings();
    // Each form.section call takes the next title in order. The sections below must therefore come
    // in the same order as state.sections lists them.
    std::size_t section = 0;
    QWidget* content = form.content();

    form.section(state.sections[section++]);
    paletteRecorder_ = new HotkeyRecorderView(model.sharedEngine(), model.formatter(), content);
    paletteRecorder_->setCombo(settings.hotkey);
    // The palette hot key cannot be cleared, unlike the Run Again key below.
    paletteRecorder_->setAllowsClearing(false);
    // The conflict check reads model_->settings() when it is called, not the `settings` reference
    // of this build. A combo is therefore judged against whatever is stored at that moment.
    paletteRecorder_->setIsTaken([this](const KeyCombo& combo) {
        return HotkeyOwnership::conflict(combo, model_->settings(), HotkeyStatus::Purpose::palette());
    });
    paletteRecorder_->setProblem(state.paletteProblem);
    paletteRecorder_->setOnChange(
        [this](std::optional<KeyCombo> combo) { GeneralTabActions::setPaletteHotkey(*model_, combo); });
    form.labelled(L("Open the palette"), paletteRecorder_);
    const auto scope = model.setting([](auto& s) -> auto& { return s.hotkeyScope; });
    // Index 1 stores `running` and any other index stores `frontmost`. For example, picking "While
    // Cubase is running" (index 1) writes running, and a stored running scope shows index 1.
    form.picker(L("Available"), {L("Only when Cubase is in front"), L("While Cubase is running")},
                settings.hotkeyScope == Settings::HotkeyScope::running ? 1 : 0, [scope](int index) {
                    scope.set(index == 1 ? Settings::HotkeyScope::running : Settings::HotkeyScope::frontmost);
                });
    if (state.scopeWarning) form.note(*state.scopeWarning, SettingNote::Style::warning);

    form.section(state.sections[section++]);
    runAgainRecorder_ = new HotkeyRecorderView(model.sharedEngine(), model.formatter(), content);
    runAgainRecorder_->setCombo(settings.runAgainHotkey);
    runAgainRecorder_->setAllowsClearing(true);
    runAgainRecorder_->setIsTaken([this](const KeyCombo& combo) {
        return HotkeyOwnership::conflict(combo, model_->settings(), HotkeyStatus::Purpose::runAgain());
    });
    runAgainRecorder_->setProblem(state.runAgainProblem);
    runAgainRecorder_->setOnChange(
        [this](std::optional<KeyCombo> combo) { GeneralTabActions::setRunAgainHotkey(*model_, combo); });
    form.labelled(L("Repeat the last item"), runAgainRecorder_);
    form.note(L("Runs the last item again, as many times as before, without opening the palette."),
              SettingNote::Style::info);

    form.section(state.sections[section++]);
    // The toggle is always shown but can be disabled by the snapshot. Its warning note follows
    // only when the snapshot supplies one.
    auto* login = form.toggle(L("Open at login"), state.launchAtLoginOn,
                              [this](bool on) { GeneralTabActions::setLaunchAtLogin(*model_, on); });
    login->setEnabled(state.launchAtLoginEnabled);
    if (state.launchAtLoginNote) form.note(*state.launchAtLoginNote, SettingNote::Style::warning);
    if (state.showsLoginItemsButton) {
        auto* row = form.controlRow();
        form.button(row, L("Open Login Items Settings"), [this] { model_->system().openLoginItemsSettings(); });
        // The stretch keeps the button at the left of its row.
        row->addStretch(1);
    }
    form.toggle(L("Show the icon in the menu bar"), model.isMenuBarIconVisible(),
                [this](bool on) { model_->setMenuBarIconVisible(on); });
    if (state.menuBarIconNote) form.note(*state.menuBarIconNote, SettingNote::Style::info);

    form.section(state.sections[section++]);
    // The order of this array must match the picker's labels, because index i stands for
    // languages[i].
    const AppLanguage languages[] = {AppLanguage::system, AppLanguage::english, AppLanguage::spanish};
    int shown = 0;
    // If the model's language is not in the array, `shown` stays 0 (System). With spanish, the
    // loop ends with shown = 2.
    for (int i = 0; i < 3; ++i)
        if (languages[i] == model.language()) shown = i;
    form.picker(L("Language"), {L("System"), L("English"), L("Español")}, shown, [this, languages](int index) {
        // Out-of-range indexes, such as -1, are ignored rather than used to read past the array.
        if (index >= 0 && index < 3) model_->setLanguage(languages[index]);
    });
    if (state.showsRestartRow) {
        auto* row = form.controlRow();
        auto* note = new SettingNote(L("Restart Vexmoor to use the new language."), SettingNote::Style::info, content);
        row->addWidget(note, 1, Qt::AlignVCenter);
        // The restart note can appear without its button when the snapshot shows the row but not
        // the button.
        if (state.showsRestartButton) form.button(row, L("Restart Now"), [this] { model_->restartApp(); });
    }

    form.section(state.sections[section++]);
    // Only success notices have a toggle; the note below says errors are not affected.
    const auto notices = model.setting([](auto& s) -> auto& { return s.toasts.success; });
    form.toggle(L("Show a notice when something runs"), notices.get(), [notices](bool on) { notices.set(on); });
    form.note(L("Errors are always shown."), SettingNote::Style::info);

    // The first five sections use titles 0 to 4, so the updates section appears only when
    // state.sections holds a sixth title.
    if (section < state.sections.size()) {
        form.section(state.sections[section++]);
        form.toggle(L("Check for updates automatically"), model.checksForUpdatesAutomatically(),
                    [this](bool on) { model_->setChecksForUpdatesAutomatically(on); });
        auto* row = form.controlRow();
        form.button(row, L("Check for Updates…"), [this] {
            // The updater is read when the button is clicked, and nothing happens if it is null.
            if (const auto& updater = model_->system().updater) updater->checkForUpdates();
        });
        row->addStretch(1);
    }
}

}  // namespace vexmoor
