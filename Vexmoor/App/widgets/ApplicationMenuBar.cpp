/*
 * Builds Qt menus from the platform-free item lists of ApplicationMenu and keeps their enabled
 * state in step with its rules. Each QAction stores its enum value as an int in its data, which is
 * how enableMenuItems later maps actions back to those rules; separators carry none. The
 * application menu is re-enabled from the palette-key callback each time it opens. The Edit menu
 * looks up the focused line edit, rich text edit or plain text edit only when it is used, reads
 * that field's state and acts only if the same rules allow it.
 */
#include "Vexmoor/App/widgets/ApplicationMenuBar.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>
#include <vector>

namespace vexmoor {
namespace {

QString menuText(const std::string& text) { return QString::fromStdString(text); }

// The text field with the keyboard, as the Edit menu sees it.
struct FocusedField {
    // qobject_cast gives null for the types the focus widget is not, so at most one of the three
    // is set; all null means no text field has the keyboard.
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    static FocusedField current() {
        QWidget* focus = QApplication::focusWidget();
        return {qobject_cast<QLineEdit*>(focus), qobject_cast<QTextEdit*>(focus), qobject_cast<QPlainTextEdit*>(focus)};
    }

    std::optional<ApplicationMenu::TextFieldState> state() const {
        // clipboardHasText is false both for an empty clipboard and for one holding no text.
        const bool clipboard = !QApplication::clipboard()->text().isEmpty();
        if (line)
            return ApplicationMenu::TextFieldState{line->isUndoAvailable(), line->isRedoAvailable(),
                                                   line->hasSelectedText(),  line->isReadOnly(),
                                                   !line->text().isEmpty(),  clipboard};
        if (rich) return documentState(*rich, clipboard);
        if (plain) return documentState(*plain, clipboard);
        return std::nullopt;
    }

    // A field that keeps its text in a document: rich or plain.
    template <class Field>
    static ApplicationMenu::TextFieldState documentState(const Field& field, bool clipboard) {
        // For the two document-based fields, hasText is the inverse of the document being empty.
        return {field.document()->isUndoAvailable(), field.document()->isRedoAvailable(),
                field.textCursor().hasSelection(),   field.isReadOnly(),
                !field.document()->isEmpty(),        clipboard};
    }

    template <class Field>
    static void act(Field& field, EditMenuAction action) {
        switch (action) {
            case EditMenuAction::undo: field.undo(); break;
            case EditMenuAction::redo: field.redo(); break;
            case EditMenuAction::cut: field.cut(); break;
            case EditMenuAction::copy: field.copy(); break;
            case EditMenuAction::paste: field.paste(); break;
            case EditMenuAction::selectAll: field.selectAll(); break;
        }
    }

    void perform(EditMenuAction action) const {
        // The rules are checked again here because the closed Edit menu leaves every item on. A
        // shortcut can therefore fire for a field that does not allow the action, such as Paste
        // into a read-only field, and this check stops it.
        if (!ApplicationMenu::isEnabled(action, state())) return;
        if (line) act(*line, action);
        if (rich) act(*rich, action);
        if (plain) act(*plain, action);
    }
};

// The items of one menu, each action carrying its enumerator in its data;
// a triggered item calls `perform` with it.
template <class Item, class Perform>
void addMenuItems(QMenu& menu, const std::vector<Item>& items, Perform perform) {
    for (const auto& item : items) {
        if (!item.action) {
            menu.addSeparator();
            continue;
        }
        // An empty shortcut string gives an empty QKeySequence, which means no shortcut.
        QAction* action = menu.addAction(menuText(item.title));
        action->setShortcut(QKeySequence(menuText(item.shortcut)));
        action->setData(static_cast<int>(*item.action));
        // The lambda copies the handler and the enumerator, and its context is the menu, so the
        // connection ends with the menu.
        QObject::connect(action, &QAction::triggered, &menu, [perform, which = *item.action] { perform(which); });
    }
}

// Each item of `menu` on or off by what `isEnabled` says of its action.
template <class Action, class IsEnabled>
void enableMenuItems(QMenu& menu, IsEnabled isEnabled) {
    // Relies on every non-separator action carrying an enumerator in its data, which addMenuItems
    // ensures for the menus built here.
    for (QAction* action : menu.actions())
        if (!action->isSeparator()) action->setEnabled(isEnabled(static_cast<Action>(action->data().toInt())));
}

}  // namespace

QMenuBar* makeApplicationMenuBar(QWidget& window, ApplicationMenuHandlers handlers) {
    auto* bar = new QMenuBar(&window);
    QMenu* app = bar->addMenu("Vexmoor");
    // An empty perform handler makes the items do nothing when triggered.
    addMenuItems(*app, ApplicationMenu::items(), [perform = handlers.perform](ApplicationMenuAction which) {
        if (perform) perform(which);
    });
    QObject::connect(app, &QMenu::aboutToShow, app, [app, isKey = handlers.paletteIsKeyWindow] {
        // An empty callback counts as the palette not being key.
        const bool paletteIsKey = isKey && isKey();
        enableMenuItems<ApplicationMenuAction>(*app, [paletteIsKey](ApplicationMenuAction action) {
            return ApplicationMenu::isEnabled(action, paletteIsKey);
        });
    });

    QMenu* edit = bar->addMenu(menuText(ApplicationMenu::editTitle()));
    addMenuItems(*edit, ApplicationMenu::editItems(),
                 [](EditMenuAction which) { FocusedField::current().perform(which); });
    // The items show what the field allows while the menu is open; closed,
    // they stay on, so their keys reach whatever field has the keyboard.
    QObject::connect(edit, &QMenu::aboutToShow, edit, [edit] {
        // The state is read once per opening, so a change of focus or clipboard while the menu is
        // open shows only on the next opening.
        const auto field = FocusedField::current().state();
        enableMenuItems<EditMenuAction>(
            *edit, [&field](EditMenuAction action) { return ApplicationMenu::isEnabled(action, field); });
    });
    QObject::connect(edit, &QMenu::aboutToHide, edit, [edit] {
        for (QAction* action : edit->actions()) action->setEnabled(true);
    });
    return bar;
}

}  // namespace vexmoor
