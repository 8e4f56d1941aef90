/*
 * Records a key combination through a push button that, while the model records, takes every key
 * event itself and reports modifier changes and finished combinations to a HotkeyRecorderModel.
 * The view forwards clicks, focus loss, hiding and the deactivation of its window to the model,
 * and redraws everything in refresh whenever the model's didChange fires. Below the button it
 * shows either the model's rejection (red, while recording) or the conflict warning for the
 * current combo (orange), and separately the host's problem line. The host's handlers and settings
 * live in host_, which is handed to the model with each key.
 */
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Support/NativeKeys.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexmoor {

// The recorder's button, which also takes the keyboard while recording.
class KeyCaptureButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Mirrors the model's recording state and is set by refresh. It switches the key handling
    // below from the push button's own to capture.
    bool isCapturing = false;
    std::function<void(const QKeyEvent&)> onKey;
    std::function<void(KeyModifiers)> onModifiers;
    std::function<void()> onResign;

protected:
    bool event(QEvent* event) override {
        if (isCapturing) {
            // Claimed before the window's shortcuts and default buttons, and
            // before Tab moves the focus.
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting the override keeps the window's shortcuts from firing and makes the
                // key arrive as a KeyPress instead.
                event->accept();
                return true;
            }
            if (event->type() == QEvent::KeyPress) {
                // Handled here rather than in QPushButton::event, which would take Tab and Backtab
                // for focus moves first.
                keyPressEvent(static_cast<QKeyEvent*>(event));
                return true;
            }
        }
        return QPushButton::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (!isCapturing) return QPushButton::keyPressEvent(event);
        event->accept();
        // A pressed modifier key is reported with its own flag added, since the event's modifier
        // set may not yet include the key being pressed. It never counts as a combination on its
        // own.
        if (const auto flag = modifierOfKey(event->key())) {
            report(NativeKeys::modifiers(event->modifiers()) | *flag);
            return;
        }
        if (onKey) onKey(*event);
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        if (!isCapturing) return QPushButton::keyReleaseEvent(event);
        event->accept();
        // On release the key's flag is taken out, so the model sees only the modifiers still held.
        if (const auto flag = modifierOfKey(event->key())) report(NativeKeys::modifiers(event->modifiers()) - *flag);
    }

    void focusOutEvent(QFocusEvent* event) override {
        QPushButton::focusOutEvent(event);
        // Losing focus while capturing ends the recording, as the keys would no longer come here.
        if (isCapturing && onResign) onResign();
    }

    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (!isCapturing) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppStyle::color(AppColor::accentText, AppStyle::appearance(*this)), 2));
        // Inset by a pixel so the 2-pixel pen stays inside the button's rectangle.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

private:
    // The modifier a modifier key stands for, mapped as NativeKeys maps the
    // flags of every key press, so that the held keys read as they record.
    static std::optional<KeyModifiers> modifierOfKey(int key) {
        // AltGr counts as Alt and both Super keys count as Meta, so either key of a pair records
        // the same flag.
        switch (key) {
            case Qt::Key_Control:
                return NativeKeys::modifiers(Qt::ControlModifier);
            case Qt::Key_Alt:
            case Qt::Key_AltGr:
                return NativeKeys::modifiers(Qt::AltModifier);
            case Qt::Key_Shift:
                return NativeKeys::modifiers(Qt::ShiftModifier);
            case Qt::Key_Meta:
            case Qt::Key_Super_L:
            case Qt::Key_Super_R:
                return NativeKeys::modifiers(Qt::MetaModifier);
            default:
                return std::nullopt;
        }
    }

    void report(KeyModifiers modifiers) {
        if (onModifiers) onModifiers(modifiers);
    }
};

HotkeyRecorderView::HotkeyRecorderView(std::shared_ptr<PaletteEngineAPI> engine, KeyComboFormatter formatter,
                                       QWidget* parent)
    : QWidget(parent), model_(std::make_unique<HotkeyRecorderModel>(std::move(engine), std::move(formatter))) {
    const Appearance appearance = AppStyle::appearance(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    button_ = new KeyCaptureButton(this);
    button_->setMinimumWidth(150);
    // Strong focus lets the button take the keyboard. Without auto-default, Return pressed in the
    // window does not click it while it has focus.
    button_->setFocusPolicy(Qt::StrongFocus);
    button_->setAutoDefault(false);
    button_->setToolTip(QString::fromStdString(L("Click, then press the new shortcut. Esc cancels.")));
    row->addWidget(button_);
    clearButton_ = new QToolButton(this);
    clearButton_->setAutoRaise(true);
    clearButton_->setIcon(
        ControlStyle::symbol("xmark.circle.fill", 14, AppStyle::color(AppColor::secondaryLabel, appearance)));
    clearButton_->setToolTip(QString::fromStdString(L("Remove the shortcut")));
    row->addWidget(clearButton_);
    row->addStretch(1);
    column->addLayout(row);

    auto makeLine = [this, column](QLabel*& icon, QLabel*& text) {
        auto* line = new QWidget(this);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        icon = new QLabel(line);
        // Top-aligned so the icon stays beside the first line when the text wraps.
        layout->addWidget(icon, 0, Qt::AlignTop);
        text = ControlStyle::plainLabel({}, ControlStyle::captionSize, FontWeight::regular, line);
        text->setWordWrap(true);
        layout->addWidget(text, 1);
        column->addWidget(line);
        return line;
    };
    messageRow_ = makeLine(messageIcon_, message_);
    QLabel* problemIcon = nullptr;
    // The problem icon is set once here and never changes, so no member keeps it.
    problemRow_ = makeLine(problemIcon, problemLabel_);
    problemIcon->setPixmap(
        ControlStyle::symbol("exclamationmark.octagon", ControlStyle::captionSize, AppStyle::color(AppColor::red, appearance)));
    ControlStyle::setTextColor(*problemLabel_, AppStyle::color(AppColor::red, appearance));

    QObject::connect(button_, &QPushButton::clicked, this, [this] {
        if (model_->isRecording()) {
            model_->stop();
        } else {
            model_->start();
            // Focus moves to the button so the key events of the recording reach it.
            button_->setFocus(Qt::OtherFocusReason);
        }
    });
    QObject::connect(clearButton_, &QToolButton::clicked, this, [this] {
        // Clearing goes straight to the host; combo_ changes only when the host calls setCombo.
        const auto onChange = host_.onChange;
        if (onChange) onChange(std::nullopt);
    });
    button_->onKey = [this](const QKeyEvent& event) {
        // A key that yields no combination from its scan code and modifiers is dropped.
        if (const auto key = NativeKeys::keyCombo(event.nativeScanCode(), event.modifiers())) keyPressed(*key);
    };
    button_->onModifiers = [this](KeyModifiers modifiers) { model_->modifiersChanged(modifiers); };
    button_->onResign = [this] { model_->stop(); };
    model_->didChange = [this] { refresh(); };
    refresh();
}

HotkeyRecorderView::~HotkeyRecorderView() {
    // The button outlives the model while the widget tree goes.
    button_->onKey = nullptr;
    button_->onModifiers = nullptr;
    button_->onResign = nullptr;
    button_->isCapturing = false;
    // Removes the event filter from the window while the view is still whole.
    watchWindow(false);
    model_.reset();
}

void HotkeyRecorderView::setCombo(std::optional<KeyCombo> combo) {
    combo_ = combo;
    refresh();
}

void HotkeyRecorderView::setAllowsClearing(bool allowsClearing) {
    host_.allowsClearing = allowsClearing;
    refresh();
}

void HotkeyRecorderView::setIsTaken(std::function<std::optional<std::string>(const KeyCombo&)> isTaken) {
    // Neither handler affects what is shown, so nothing is refreshed.
    host_.isTaken = std::move(isTaken);
}

void HotkeyRecorderView::setProblem(std::optional<std::string> problem) {
    problem_ = std::move(problem);
    refresh();
}

void HotkeyRecorderView::setOnChange(std::function<void(std::optional<KeyCombo>)> onChange) {
    host_.onChange = std::move(onChange);
}

QPushButton& HotkeyRecorderView::recordButton() { return *button_; }

// isHidden reflects only the row's own hidden state, so the text is returned even when the whole
// view is off screen.
QString HotkeyRecorderView::messageText() const { return messageRow_->isHidden() ? QString() : message_->text(); }

QString HotkeyRecorderView::problemText() const { return problemRow_->isHidden() ? QString() : problemLabel_->text(); }

void HotkeyRecorderView::keyPressed(const KeyCombo& key) {
    // A copy: the host may replace its handlers while it takes the change.
    const HotkeyRecorderModel::Host host = host_;
    model_->keyPressed(key, host);
}

void HotkeyRecorderView::refresh() {
    const bool recording = model_->isRecording();
    const Appearance appearance = AppStyle::appearance(*this);
    // The button's capture flag is synced to the model only here, so capturing starts and stops
    // through refresh.
    button_->isCapturing = recording;
    button_->setText(QString::fromStdString(model_->buttonLabel(combo_)));
    button_->update();
    // The clear button shows only when clearing is allowed, a combo is set and nothing is being
    // recorded.
    clearButton_->setVisible(host_.allowsClearing && combo_ && !recording);
    // The window is watched only while recording.
    watchWindow(recording);

    std::optional<std::string> message;
    // While recording, a rejection replaces the conflict warning and shows with no icon. Otherwise
    // a set combo gets the model's conflict warning, if it has one. With neither, message stays
    // empty and the row is hidden.
    if (recording && model_->rejection()) {
        message = model_->rejection();
        messageIcon_->clear();
        messageIcon_->hide();
        ControlStyle::setTextColor(*message_, AppStyle::color(AppColor::red, appearance));
    } else if (combo_) {
        message = model_->conflictWarning(*combo_);
        messageIcon_->setPixmap(ControlStyle::symbol("exclamationmark.triangle", ControlStyle::captionSize,
                                                      AppStyle::color(AppColor::orange, appearance)));
        messageIcon_->show();
        ControlStyle::setTextColor(*message_, AppStyle::color(AppColor::orange, appearance));
    }
    message_->setText(QString::fromStdString(message.value_or(std::string())));
    messageRow_->setVisible(message.has_value());

    problemLabel_->setText(QString::fromStdString(problem_.value_or(std::string())));
    // The problem line is hidden while recording.
    problemRow_->setVisible(problem_.has_value() && !recording);
}

void HotkeyRecorderView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding the view ends any recording.
    model_->stop();
}

bool HotkeyRecorderView::eventFilter(QObject* watched, QEvent* event) {
    // Only the watched window's deactivation counts, and every event still goes on to the base
    // class.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowDeactivate) model_->stop();
    return QWidget::eventFilter(watched, event);
}

void HotkeyRecorderView::watchWindow(bool watch) {
    QWidget* target = watch ? window() : nullptr;
    // An unchanged target means nothing to do, so the filter is never installed twice.
    // watchedWindow_ is a QPointer, so a destroyed window reads as null and is not touched.
    if (target == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = target;
    if (watchedWindow_) watchedWindow_->installEventFilter(this);
}

}  // namespace vexmoor
