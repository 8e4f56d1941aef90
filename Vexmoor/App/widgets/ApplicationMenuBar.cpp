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

namespace vexmoor {
namespace {

QString menuText(const std::string& text) { return QString::fromStdString(text); }

// The text field with the keyboard, as the Edit menu sees it.
struct FocusedField {
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    static FocusedField current() {
        QWidget* focus = QApplication::focusWidget();
        return {qobject_cast<QLineEdit*>(focus), qobject_cast<QTextEdit*>(focus), qobject_cast<QPlainTextEdit*>(focus)};
    }

    std::optional<ApplicationMenu::TextFieldState> state() const {
        const bool clipboard = !QApplication::clipboard()->text().isEmpty();
        if (line)
            return ApplicationMenu::TextFieldState{line->isUndoAvailable(), line->isRedoAvailable(),
                                                   line->hasSelectedText(),  line->isReadOnly(),
                                                   !line->text().isEmpty(),  clipboard};
        if (rich)
            return ApplicationMenu::TextFieldState{rich->document()->isUndoAvailable(),
                                                   rich->document()->isRedoAvailable(),
                                                   rich->textCursor().hasSelection(),
                                                   rich->isReadOnly(),
                                                   !rich->document()->isEmpty(),
                                                   clipboard};
        if (plain)
            return ApplicationMenu::TextFieldState{plain->document()->isUndoAvailable(),
                                                   plain->document()->isRedoAvailable(),
                                                   plain->textCursor().hasSelection(),
                                                   plain->isReadOnly(),
                                                   !plain->document()->isEmpty(),
                                                   clipboard};
        return std::nullopt;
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
        if (!ApplicationMenu::isEnabled(action, state())) return;
        if (line) act(*line, action);
        if (rich) act(*rich, action);
        if (plain) act(*plain, action);
    }
};

}  // namespace

QMenuBar* makeApplicationMenuBar(QWidget& window, ApplicationMenuHandlers handlers) {
    auto* bar = new QMenuBar(&window);
    QMenu* app = bar->addMenu("Vexmoor");
    for (const auto& item : ApplicationMenu::items()) {
        if (!item.action) {
            app->addSeparator();
            continue;
        }
        QAction* action = app->addAction(menuText(item.title));
        action->setShortcut(QKeySequence(menuText(item.shortcut)));
        action->setData(static_cast<int>(*item.action));
        QObject::connect(action, &QAction::triggered, app, [perform = handlers.perform, which = *item.action] {
            if (perform) perform(which);
        });
    }
    QObject::connect(app, &QMenu::aboutToShow, app, [app, isKey = handlers.paletteIsKeyWindow] {
        const bool paletteIsKey = isKey && isKey();
        for (QAction* action : app->actions())
            if (!action->isSeparator())
                action->setEnabled(ApplicationMenu::isEnabled(
                    static_cast<ApplicationMenuAction>(action->data().toInt()), paletteIsKey));
    });

    QMenu* edit = bar->addMenu(menuText(ApplicationMenu::editTitle()));
    for (const auto& item : ApplicationMenu::editItems()) {
        if (!item.action) {
            edit->addSeparator();
            continue;
        }
        QAction* action = edit->addAction(menuText(item.title));
        action->setShortcut(QKeySequence(menuText(item.shortcut)));
        action->setData(static_cast<int>(*item.action));
        QObject::connect(action, &QAction::triggered, edit,
                         [which = *item.action] { FocusedField::current().perform(which); });
    }
    // The items show what the field allows while the menu is open; closed,
    // they stay on, so their keys reach whatever field has the keyboard.
    QObject::connect(edit, &QMenu::aboutToShow, edit, [edit] {
        const auto field = FocusedField::current().state();
        for (QAction* action : edit->actions())
            if (!action->isSeparator())
                action->setEnabled(
                    ApplicationMenu::isEnabled(static_cast<EditMenuAction>(action->data().toInt()), field));
    });
    QObject::connect(edit, &QMenu::aboutToHide, edit, [edit] {
        for (QAction* action : edit->actions()) action->setEnabled(true);
    });
    return bar;
}

}  // namespace vexmoor
