#include "Vexmoor/App/ApplicationMenu.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/MenuKeyEquivalent.hpp"

namespace vexmoor::ApplicationMenu {

std::vector<ApplicationMenuItem> items() {
    return {
        {ApplicationMenuAction::about, L("About Vexmoor"), {}},
        {std::nullopt, {}, {}},
        {ApplicationMenuAction::settings, L("Settings…"), ApplicationMenuKeys::settings()},
        {std::nullopt, {}, {}},
        {ApplicationMenuAction::quit, L("Quit Vexmoor"), ApplicationMenuKeys::quit()},
    };
}

bool isEnabled(ApplicationMenuAction, bool paletteIsKeyWindow) { return !paletteIsKeyWindow; }

std::string editTitle() { return L("Edit"); }

std::vector<EditMenuItem> editItems() {
    return {
        {EditMenuAction::undo, L("Undo"), "Ctrl+Z"},
        {EditMenuAction::redo, L("Redo"), "Ctrl+Shift+Z"},
        {std::nullopt, {}, {}},
        {EditMenuAction::cut, L("Cut"), "Ctrl+X"},
        {EditMenuAction::copy, L("Copy"), "Ctrl+C"},
        {EditMenuAction::paste, L("Paste"), "Ctrl+V"},
        {EditMenuAction::selectAll, L("Select All"), "Ctrl+A"},
    };
}

bool isEnabled(EditMenuAction action, const std::optional<TextFieldState>& field) {
    if (!field) return false;
    switch (action) {
        case EditMenuAction::undo: return field->canUndo && !field->isReadOnly;
        case EditMenuAction::redo: return field->canRedo && !field->isReadOnly;
        case EditMenuAction::cut: return field->hasSelection && !field->isReadOnly;
        case EditMenuAction::copy: return field->hasSelection;
        case EditMenuAction::paste: return field->clipboardHasText && !field->isReadOnly;
        case EditMenuAction::selectAll: return field->hasText;
    }
    return false;
}

}  // namespace vexmoor::ApplicationMenu
