/*
 * Builds the palette's settings page as a form: two steppers for the window's rows and width, an
 * appearance picker, position memory, the command prefixes and the row display toggles. Each
 * control writes straight to a SettingsModel setting, and the page builds the whole form again
 * when the settings change. A status change rebuilds it only when it flips whether menu paths can
 * be offered, which build() records in offersMenuPaths_.
 */
#include "Vexmoor/Settings/widgets/PaletteTab.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Settings/PaletteTabForm.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace vexmoor {
namespace {

// A stepper of our own: it writes only when pressed, so a stored value
// outside its range is shown as it is until the user steps it.
QWidget* paletteStepper(const std::string& text, std::int64_t value, const PaletteTabForm::StepRange& range,
                        std::function<void(std::int64_t)> write, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(ControlStyle::plainLabel(text, ControlStyle::bodySize, FontWeight::regular, row), 1);
    // One pass for the minus button and one for the plus button.
    for (const bool up : {false, true}) {
        auto* button = new QToolButton(row);
        // The minus button shows "−", and its accessible name adds "+" or "−" to the setting's
        // text so screen readers can tell the two apart.
        button->setText(up ? "+" : "−");
        button->setAccessibleName(QString::fromStdString(text) + (up ? " +" : " −"));
        // A button whose step would not change the value, as at the end of its range, is disabled.
        button->setEnabled(PaletteTabForm::stepped(value, range, up) != value);
        // The value is captured as built, so each press writes one step from it; the rebuild after
        // the write captures the new value.
        QObject::connect(button, &QToolButton::clicked, row,
                         [=] { write(PaletteTabForm::stepped(value, range, up)); });
        layout->addWidget(button);
    }
    return row;
}

}  // namespace

PaletteTab::PaletteTab(std::shared_ptr<SettingsModel> model, QWidget* parent)
    : SettingsFormPage(parent), model_(std::move(model)) {
    subscriptions_.push_back(model_->observe(SettingsModel::Field::settings, [this] { scheduleRebuild(); }));
    // Of the status only whether menu paths can be shown matters here.
    subscriptions_.push_back(model_->observe(SettingsModel::Field::status, [this] {
        // Compared with the state the form was last built with, so other status changes cost no
        // rebuild.
        if (PaletteTabForm::offersMenuPaths(*model_) != offersMenuPaths_) scheduleRebuild();
    }));
    rebuild();
}

void PaletteTab::build(SettingsFormBuilder& form) {
    SettingsModel& model = *model_;
    const Settings::Palette& palette = model.settings().palette;
    // Binds a toggle to a boolean setting: the form shows its current value and each change is set
    // at once.
    const auto boolSetting = [&](const std::string& text, auto path) {
        const auto binding = model.setting(path);
        form.toggle(text, binding.get(), [binding](bool on) { binding.set(on); });
    };

    form.section(L("Window"));
    const auto rows = model.setting([](auto& s) -> auto& { return s.palette.rows; });
    form.widget(paletteStepper(L("Visible rows: %ld", palette.rows), palette.rows, PaletteTabForm::rowsRange,
                               [rows](std::int64_t v) { rows.set(v); }, form.content()));
    const auto width = model.setting([](auto& s) -> auto& { return s.palette.width; });
    form.widget(paletteStepper(L("Width: %ld points", palette.width), palette.width, PaletteTabForm::widthRange,
                               [width](std::int64_t v) { width.set(v); }, form.content()));
    const auto theme = model.setting([](auto& s) -> auto& { return s.palette.theme; });
    const Settings::Theme themes[] = {Settings::Theme::system, Settings::Theme::light, Settings::Theme::dark};
    // A stored theme not in the list shows as System, index 0.
    int shownTheme = 0;
    for (int i = 0; i < 3; ++i)
        if (themes[i] == palette.theme) shownTheme = i;
    form.picker(L("Appearance"), {L("System"), L("Light"), L("Dark")}, shownTheme, [theme, themes](int index) {
        // Indexes outside the three themes write nothing.
        if (index >= 0 && index < 3) theme.set(themes[index]);
    });
    boolSetting(L("Remember the position on each screen"), [](auto& s) -> auto& { return s.palette.rememberPosition; });
    // The Forget button only appears when PaletteTabForm::showsForgetPositions allows it, and its
    // row is stretched so the button sits at the left.
    if (PaletteTabForm::showsForgetPositions(model)) {
        auto* row = form.controlRow();
        form.button(row, L("Forget Saved Positions"), [this] { PaletteTabForm::forgetSavedPositions(*model_); });
        row->addStretch(1);
    }

    form.section(L("Keyboard"));
    boolSetting(L("Esc clears the search before closing"), [](auto& s) -> auto& { return s.palette.escClearsFirst; });
    for (const char* prefix : {"/", "."}) {
        const std::string p = prefix;
        form.toggle(L(p == "/" ? "Start commands with “/”" : "Start commands with “.”"),
                    PaletteTabForm::hasPrefix(model, p),
                    [this, p](bool on) { PaletteTabForm::setPrefix(*model_, p, on); });
    }
    form.note(L("“.” is handy on keyboards where “/” needs ⇧, such as the Spanish one. At least one of the two stays "
                "on."),
              SettingNote::Style::info);

    form.section(L("Rows"));
    // Recorded here for the status observer, which rebuilds when the value changes.
    offersMenuPaths_ = PaletteTabForm::offersMenuPaths(model);
    if (offersMenuPaths_)
        boolSetting(L("Show menu paths"), [](auto& s) -> auto& { return s.palette.showMenuPaths; });
    else
        form.dimmed(SettingsText::noMenuPaths());
    boolSetting(L("Show Cubase shortcuts"), [](auto& s) -> auto& { return s.palette.showShortcuts; });
}

}  // namespace vexmoor
