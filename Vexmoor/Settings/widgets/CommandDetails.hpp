#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vexmoor {

class CommandsBrowserModel;

// A row of aliases as capsules, each with a button that removes it.
class AliasChips final : public QWidget {
public:
    AliasChips(const std::vector<std::string>& aliases, std::function<void(const std::string&)> onRemove,
               QWidget* parent = nullptr);
};

// The aliases of one item, with a field to add more. `onAdd` gets the text
// exactly as typed (the model trims it and decides) and says whether it is
// done with it: the field is emptied then, and keeps a text whose save was
// refused. Return submits even while Add is disabled.
class AliasEditor final : public QWidget {
public:
    AliasEditor(const std::vector<std::string>& aliases, std::function<bool(const std::string&)> onAdd,
                std::function<void(const std::string&)> onRemove, QWidget* parent = nullptr);

    QLineEdit& field() const { return *field_; }
    QPushButton& addButton() const { return *add_; }
    // Called with the field's text whenever it changes.
    std::function<void(const std::string&)> textChanged;

private:
    void submit();
    void updateAddButton();

    std::function<bool(const std::string&)> onAdd_;
    QLineEdit* field_;
    QPushButton* add_;
};

// The right-hand pane of the Commands tab: the selected command with its
// alias editor and hide buttons (not while the list finds nothing), then
// everything hidden, then every item with aliases. It owns nothing but the
// text typed into the alias field, which stays while the selection moves
// from command to command and goes when no command is shown.
class CommandDetails final : public QWidget {
public:
    explicit CommandDetails(CommandsBrowserModel& browser, QWidget* parent = nullptr);

    // Builds the pane again from the model. Never call it from inside a
    // handler of a widget of the pane: schedule it instead.
    void refresh();
    const std::string& aliasText() const { return aliasText_; }
    // The alias editor of the command section, if shown.
    AliasEditor* aliasEditor() const { return aliasEditor_; }
    // Called after each operation the pane asked of the model, which may
    // have changed the library it shows.
    std::function<void()> didAct;

private:
    void acted() const {
        if (didAct) didAct();
    }

    CommandsBrowserModel& browser_;
    QWidget* content_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    AliasEditor* aliasEditor_ = nullptr;
    std::string aliasText_;
};

}  // namespace vexmoor
