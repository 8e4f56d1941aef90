/*
 * Builds and keeps up the page of one setup step: a header row of step symbol, heading and
 * checkmark, then one widget for each element that OnboardingPages::elements gives for the model
 * and step. refresh() resets the heading and checkmark every time but rebuilds the element widgets
 * only when the element list differs from the one last shown, so an unchanged page keeps its
 * widgets. The hot-key recorder is made once and reused across rebuilds, and its combo and problem
 * are pushed on every refresh. Button clicks go through perform(), which spawns the model's async
 * work on the executor or calls the engine directly.
 */
#include "Vexmoor/Onboarding/widgets/OnboardingStepContent.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "Vexmoor/Onboarding/OnboardingModel.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexmoor {
namespace {

// titleSize sizes the step symbol in the header; title2Size sizes the heading text and the
// checkmark beside it.
constexpr double titleSize = 20;
constexpr double title2Size = 17;

// Maps each note style onto the SettingNote style of the same name; the return after the switch
// covers a value outside the three cases by falling back to info.
QWidget* onboardingNote(const OnboardingNote& note, QWidget* parent) {
    switch (note.style) {
        case OnboardingNote::Style::info: return new SettingNote(note.text, SettingNote::Style::info, parent);
        case OnboardingNote::Style::warning: return new SettingNote(note.text, SettingNote::Style::warning, parent);
        case OnboardingNote::Style::problem: return new SettingNote(note.text, SettingNote::Style::problem, parent);
    }
    return new SettingNote(note.text, SettingNote::Style::info, parent);
}

}  // namespace

// The layout order is relied on later: item 0 is the header row and the last item is the closing
// stretch, so rebuild() inserts elements from index 1 to land between them. Symbol colours come
// from the appearance read here, once. The final refresh() sets the checkmark's visibility and
// builds the first elements.
OnboardingStepContent::OnboardingStepContent(std::shared_ptr<OnboardingModel> model, Executor& executor,
                                             OnboardingStep step, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), executor_(executor), step_(step) {
    const Appearance appearance = AppStyle::appearance(*this);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        ControlStyle::symbol(OnboardingSteps::symbol(step), titleSize, AppStyle::color(AppColor::label, appearance)));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    heading_ = ControlStyle::plainLabel(OnboardingPages::heading(*model_, step), title2Size, FontWeight::bold, this);
    header->addWidget(heading_, 0, Qt::AlignVCenter);
    checkmark_ = new QLabel(this);
    checkmark_->setPixmap(
        ControlStyle::symbol("checkmark.circle.fill", title2Size, AppStyle::color(AppColor::green, appearance)));
    header->addWidget(checkmark_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout_->addLayout(header);
    layout_->addStretch(1);
    refresh();
}

// recorder_ is a QPointer, so this is null before the Shortcut page has made its recorder and
// again once the recorder is destroyed.
HotkeyRecorderView* OnboardingStepContent::recorder() const { return recorder_.data(); }

// Reads the checkmark's own hidden flag, so it reports what refresh() last set even while the page
// itself is not on screen.
bool OnboardingStepContent::showsCheckmark() const { return !checkmark_->isHidden(); }

// hasShown_ forces the first call to build even for an empty list, which would otherwise compare
// equal to the empty shown_. The recorder update runs whether or not a rebuild happened, so the
// recorder follows the saved hot-key and its problem text on every refresh.
void OnboardingStepContent::refresh() {
    heading_->setText(QString::fromStdString(OnboardingPages::heading(*model_, step_)));
    checkmark_->setVisible(model_->isComplete(step_));
    const auto elements = OnboardingPages::elements(*model_, step_);
    if (!hasShown_ || elements != shown_) rebuild(elements);
    for (const auto& element : elements)
        if (element.kind == OnboardingElement::Kind::hotkeyRecorder) updateRecorder(element);
}

// The recorder is taken out of the layout but kept alive, so makeElement can put the same widget,
// with its state, back in; every other element widget is hidden now and deleted on a later
// event-loop turn.
void OnboardingStepContent::rebuild(const std::vector<OnboardingElement>& elements) {
    for (QWidget* widget : elementWidgets_) {
        layout_->removeWidget(widget);
        if (widget == recorder_) continue;
        // Never inside the handler of a button that goes with it.
        widget->hide();
        widget->deleteLater();
    }
    elementWidgets_.clear();
    // After the header, before the closing stretch.
    int position = 1;
    for (const auto& element : elements) {
        QWidget* widget = makeElement(element);
        layout_->insertWidget(position++, widget);
        elementWidgets_.push_back(widget);
    }
    // shown_ and hasShown_ are what the next refresh() compares against to decide whether to
    // rebuild.
    shown_ = elements;
    hasShown_ = true;
}

// Makes a fresh widget for every kind except hotkeyRecorder, which hands back the single recorder_
// and creates it only on first use. A kind outside the switch gets an empty placeholder widget.
QWidget* OnboardingStepContent::makeElement(const OnboardingElement& element) {
    using Kind = OnboardingElement::Kind;
    const Appearance appearance = AppStyle::appearance(*this);
    switch (element.kind) {
        case Kind::text: {
            auto* label = ControlStyle::plainLabel(element.text, ControlStyle::bodySize, FontWeight::regular, this);
            label->setWordWrap(true);
            ControlStyle::setTextColor(
                *label, AppStyle::color(element.isSecondary ? AppColor::secondaryLabel : AppColor::label, appearance));
            return label;
        }
        case Kind::note:
            // The note kind relies on element.note being set; it is dereferenced as is.
            return onboardingNote(*element.note, this);
        case Kind::labelledRow: {
            auto* row = new QWidget(this);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* label = ControlStyle::plainLabel(element.text, ControlStyle::bodySize, FontWeight::regular, row);
            // The same minimum width for every row's label keeps the values of stacked rows lined
            // up when the labels are short.
            label->setMinimumWidth(90);
            ControlStyle::setTextColor(*label, AppStyle::color(AppColor::secondaryLabel, appearance));
            layout->addWidget(label, 0, Qt::AlignTop);
            auto* value = ControlStyle::plainLabel(element.value, ControlStyle::bodySize, FontWeight::regular, row);
            value->setWordWrap(true);
            // Selectable so the user can copy the value shown.
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(value, 1);
            return row;
        }
        case Kind::buttonRow: {
            auto* row = new QWidget(this);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            for (const auto& button : element.buttons) {
                // QPushButton reads a single & as a mnemonic marker, so each one is doubled to
                // show the title's text as written.
                auto* push = new QPushButton(QString::fromStdString(button.title).replace("&", "&&"), row);
                // Keeps the button from becoming the auto-default, leaving Return to the view's
                // forward action.
                push->setAutoDefault(false);
                push->setEnabled(button.isEnabled);
                const OnboardingAction action = button.action;
                // The page is the connection's context, so the click stops reaching perform() once
                // the page is deleted.
                QObject::connect(push, &QPushButton::clicked, this, [this, action] { perform(action); });
                layout->addWidget(push);
            }
            if (element.showsProgress) layout->addWidget(new BusyIndicator(row), 0, Qt::AlignVCenter);
            // The note takes the rest of the row, so it wraps only when it must.
            if (element.note)
                layout->addWidget(onboardingNote(*element.note, row), 1, Qt::AlignVCenter);
            else
                layout->addStretch(1);
            return row;
        }
        case Kind::statusRow: {
            auto* row = new QWidget(this);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            if (element.showsProgress) layout->addWidget(new BusyIndicator(row), 0, Qt::AlignVCenter);
            layout->addWidget(ControlStyle::plainLabel(element.text, ControlStyle::bodySize, FontWeight::regular, row),
                              1);
            return row;
        }
        case Kind::hotkeyRecorder: {
            if (!recorder_) {
                // Clearing is turned off, so the recorder can only replace the hot-key, never
                // leave it empty.
                recorder_ = new HotkeyRecorderView(model_->engine(), model_->formatter(), this);
                recorder_->setAllowsClearing(false);
                // Both callbacks hold the model weakly: once it is gone, the taken check reports
                // no conflict and changes are dropped.
                const std::weak_ptr<OnboardingModel> weak = model_;
                recorder_->setIsTaken([weak](const KeyCombo& combo) -> std::optional<std::string> {
                    auto model = weak.lock();
                    if (!model) return std::nullopt;
                    // Returns a message when another purpose in the settings already uses the
                    // combo, else nullopt.
                    return HotkeyOwnership::conflict(combo, model->settings(), HotkeyStatus::Purpose::palette());
                });
                // A change to no combo is ignored; only a real combo is saved.
                recorder_->setOnChange([weak](std::optional<KeyCombo> combo) {
                    auto model = weak.lock();
                    if (model && combo) model->setHotkey(*combo);
                });
            }
            return recorder_;
        }
    }
    return new QWidget(this);
}

// Does nothing until the recorder exists; refresh() calls this after rebuild(), so a
// hotkeyRecorder element always has its recorder by then.
void OnboardingStepContent::updateRecorder(const OnboardingElement& element) {
    if (!recorder_) return;
    recorder_->setCombo(model_->settings().hotkey);
    recorder_->setProblem(element.problem);
}

// The three long-running actions are spawned on the executor and return at once; the model reports
// their progress through its own change notifications.
void OnboardingStepContent::perform(OnboardingAction action) {
    switch (action) {
        case OnboardingAction::installScript:
            spawn(executor_, model_->installScript());
            break;
        case OnboardingAction::checkConnection:
            spawn(executor_, model_->checkConnection());
            break;
        case OnboardingAction::buildMenuMap:
            spawn(executor_, model_->buildMenuMap());
            break;
        case OnboardingAction::requestAccess:
            // Asks for access, then checks right away so a grant already in place shows without
            // waiting.
            model_->engine()->requestAccessibility();
            model_->checkAccessibility();
            break;
        case OnboardingAction::openAccessibilitySettings:
            model_->engine()->openAccessibilitySettings();
            break;
    }
}

}  // namespace vexmoor
