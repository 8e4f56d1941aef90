#pragma once

#include "Vexmoor/Settings/widgets/SettingNote.hpp"

#include <QScrollArea>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vexmoor {

// Builds a grouped form: sections with a header and a rounded group of
// rows. Every text it is given is plain text.
class SettingsFormBuilder {
public:
    // `changed` runs after every control's action, so a control whose write
    // the engine kept unchanged springs back.
    SettingsFormBuilder(QWidget* content, std::function<void()> changed);

    void section(const std::string& title);
    // A row with the label on the left and `value` on the right.
    void labelled(const std::string& label, QWidget* value);
    QLabel* labelledText(const std::string& label, const std::string& value);
    QCheckBox* toggle(const std::string& text, bool on, std::function<void(bool)> changed);
    // A picker of (value, text) choices showing `current`.
    QComboBox* picker(const std::string& label, const std::vector<std::string>& choices, int current,
                      std::function<void(int)> chosen);
    SettingNote* note(const std::string& text, SettingNote::Style style);
    QLabel* text(const std::string& text);
    QLabel* dimmed(const std::string& text);
    // A row of controls, vertically centred, filled by the caller.
    QHBoxLayout* controlRow();
    QPushButton* button(QHBoxLayout* row, const std::string& text, std::function<void()> pressed);
    void widget(QWidget* widget);
    void finish();

    QWidget* content() const { return content_; }

private:
    // A row of the group with `label` at its start, for its value to follow.
    QHBoxLayout* labelRow(const std::string& label);

    QWidget* content_;
    std::function<void()> changed_;
    QVBoxLayout* column_;
    QVBoxLayout* group_ = nullptr;
};

// A tab of the settings window drawn as one grouped form. It keeps no
// state: the form is built afresh from the models on the next turn of the
// event loop after something it shows changed, keeping the scroll offset.
class SettingsFormPage : public QScrollArea {
public:
    explicit SettingsFormPage(QWidget* parent = nullptr);

    // Rebuilds on the next turn, once however often it is asked.
    void scheduleRebuild();
    // Rebuilds now; the subclass's constructor calls it once.
    void rebuild();

protected:
    virtual void build(SettingsFormBuilder& form) = 0;
    // A rebuild waits while this is true (a hot key being recorded).
    virtual bool holdsRebuild() const { return false; }

private:
    bool rebuildPending_ = false;
};

}  // namespace vexmoor
