/*
 * Builds settings tabs as a scrolling column of titled, rounded groups. A page subclass fills a
 * fresh SettingsFormBuilder in build(). Each control the builder makes runs its own handler and
 * then the page's rebuild request, so the whole form is rebuilt from the models on a later
 * event-loop turn. The builder adds rows to the group that the last section() call opened, so
 * section() must come before any row. rebuild() swaps in the new content, keeps the scroll
 * position, and postpones itself while the subclass holds rebuilds.
 */
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"

#include "Vexmoor/Controls/widgets/ControlStyle.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vexmoor {
namespace {

// A section's group: a rounded, slightly raised panel.
class SettingsFormGroup final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = AppStyle::appearance(*this);
        QColor fill = palette().color(QPalette::Base);
        // In dark appearance the base colour is made 25% lighter (factor 125), so the group stands
        // out from the page.
        if (appearance == Appearance::dark) fill = fill.lighter(125);
        painter.setPen(QPen(AppStyle::color(AppColor::separator, appearance), 1));
        painter.setBrush(fill);
        // The half-pixel inset puts the 1-pixel border on pixel centres, so the widget edge does
        // not clip it; the corner radius is 8.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QLabel* settingsFormText(const std::string& text, QWidget* parent) {
    auto* label = ControlStyle::plainLabel(text, ControlStyle::bodySize, FontWeight::regular, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

SettingsFormBuilder::SettingsFormBuilder(QWidget* content, std::function<void()> changed)
    : content_(content), changed_(std::move(changed)), column_(new QVBoxLayout(content)) {
    // No bottom margin: the stretch that finish() adds is the room under the
    // last group, and it gives way before the page scrolls, so a page that
    // lacks only that room shows no scroll bar.
    column_->setContentsMargins(24, 20, 24, 0);
    column_->setSpacing(6);
}

void SettingsFormBuilder::section(const std::string& title) {
    // The extra 12-pixel gap goes only between sections: group_ is null before the first one, so
    // the first header sits at the top margin.
    if (group_) column_->addSpacing(12);
    auto* header = ControlStyle::plainLabel(title, ControlStyle::bodySize, FontWeight::semibold, content_);
    column_->addWidget(header);
    auto* group = new SettingsFormGroup(content_);
    group_ = new QVBoxLayout(group);
    group_->setContentsMargins(12, 10, 12, 10);
    group_->setSpacing(8);
    column_->addWidget(group);
}

QHBoxLayout* SettingsFormBuilder::labelRow(const std::string& label) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* name = settingsFormText(label, content_);
    // Undoes the wrapping that settingsFormText sets, so a row's label is never broken across
    // lines.
    name->setWordWrap(false);
    row->addWidget(name, 0, Qt::AlignVCenter);
    group_->addLayout(row);
    return row;
}

void SettingsFormBuilder::labelled(const std::string& label, QWidget* value) {
    QHBoxLayout* row = labelRow(label);
    row->addStretch(1);
    row->addWidget(value, 0, Qt::AlignVCenter | Qt::AlignRight);
}

QLabel* SettingsFormBuilder::labelledText(const std::string& label, const std::string& value) {
    auto* text = settingsFormText(value, content_);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ControlStyle::setTextColor(*text, AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*content_)));
    // The value takes the rest of the row: one line where it has the room,
    // wrapped where the window is too narrow for it (a wrapped label given
    // only its preferred width would wrap even where it had room).
    labelRow(label)->addWidget(text, 1);
    return text;
}

QCheckBox* SettingsFormBuilder::toggle(const std::string& text, bool on, std::function<void(bool)> changed) {
    auto* box = new QCheckBox(QString::fromStdString(text), content_);
    box->setFont(AppStyle::font(ControlStyle::bodySize, FontWeight::regular));
    // The initial state is set before the signal is connected, so it does not run the handler.
    box->setChecked(on);
    // The closure copies changed_ rather than capturing the builder, which is a local in rebuild()
    // and is gone by the time the box is toggled.
    QObject::connect(box, &QCheckBox::toggled, box, [changed = std::move(changed), after = changed_](bool value) {
        changed(value);
        after();
    });
    group_->addWidget(box);
    return box;
}

QComboBox* SettingsFormBuilder::picker(const std::string& label, const std::vector<std::string>& choices, int current,
                                       std::function<void(int)> chosen) {
    auto* combo = new QComboBox(content_);
    combo->setFont(AppStyle::font(ControlStyle::bodySize, FontWeight::regular));
    for (const auto& choice : choices) combo->addItem(QString::fromStdString(choice));
    combo->setCurrentIndex(current);
    // activated fires only on a user's choice, not on the setCurrentIndex above, so building the
    // form does not trigger a write and another rebuild.
    QObject::connect(combo, &QComboBox::activated, combo, [chosen = std::move(chosen), after = changed_](int index) {
        chosen(index);
        after();
    });
    labelled(label, combo);
    return combo;
}

SettingNote* SettingsFormBuilder::note(const std::string& text, SettingNote::Style style) {
    auto* note = new SettingNote(text, style, content_);
    group_->addWidget(note);
    return note;
}

QLabel* SettingsFormBuilder::text(const std::string& text) {
    auto* label = settingsFormText(text, content_);
    group_->addWidget(label);
    return label;
}

QLabel* SettingsFormBuilder::dimmed(const std::string& text) {
    auto* label = settingsFormText(text, content_);
    ControlStyle::setTextColor(*label, AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*content_)));
    group_->addWidget(label);
    return label;
}

QHBoxLayout* SettingsFormBuilder::controlRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    group_->addLayout(row);
    return row;
}

QPushButton* SettingsFormBuilder::button(QHBoxLayout* row, const std::string& text, std::function<void()> pressed) {
    auto* button = new QPushButton(QString::fromStdString(text), content_);
    button->setFont(AppStyle::font(ControlStyle::bodySize, FontWeight::regular));
    QObject::connect(button, &QPushButton::clicked, button, [pressed = std::move(pressed), after = changed_] {
        pressed();
        after();
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

void SettingsFormBuilder::widget(QWidget* widget) { group_->addWidget(widget); }

// The trailing stretch takes up spare height, so the groups stay at the top instead of spreading
// out.
void SettingsFormBuilder::finish() { column_->addStretch(1); }

SettingsFormPage::SettingsFormPage(QWidget* parent) : QScrollArea(parent) {
    // Resizable, so the content widget tracks the viewport width and its wrapped labels reflow.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Neither the viewport nor the content fills its background, so the window's own background
    // shows behind the groups.
    viewport()->setAutoFillBackground(false);
}

void SettingsFormPage::scheduleRebuild() {
    // Coalesces requests: while one zero-delay timer is pending, further calls do nothing, so
    // several changes in one turn cause a single rebuild.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuild();
    });
}

void SettingsFormPage::rebuild() {
    if (holdsRebuild()) {
        // Tried again shortly: a recorder must not vanish while it records.
        rebuildPending_ = true;
        // Keeps rebuildPending_ set during the 200 ms retry, so scheduleRebuild calls made
        // meanwhile add no second timer.
        QTimer::singleShot(200, this, [this] {
            rebuildPending_ = false;
            rebuild();
        });
        return;
    }
    // Read before the swap, so the new content can be scrolled back to the same place.
    const int offset = verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // The builder's change callback only schedules a rebuild, because it runs inside the signal
    // handler of the control that was just used.
    SettingsFormBuilder form(content, [this] { scheduleRebuild(); });
    build(form);
    form.finish();
    // Never deleted inside the handler of one of its own controls.
    if (QWidget* old = takeWidget()) old->deleteLater();
    setWidget(content);
    verticalScrollBar()->setValue(offset);
}

}  // namespace vexmoor
