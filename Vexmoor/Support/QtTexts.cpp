#include "Vexmoor/Support/QtTexts.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace vexmoor::QtTexts {
namespace {

// The classes of Qt whose words reach the app's windows.
constexpr const char* qtContexts[] = {
    "QAbstractFileIconProvider", "QFileDialog", "QFileSystemModel", "QGnomeTheme", "QLineEdit", "QPlatformTheme",
    "QWidgetTextControl",
};

// Qt's English source texts, each passed to `L` as it is: the standard
// buttons (also as the GNOME theme words them), the text fields' menu and
// the file chooser's labels, tips, columns, menus and its one question.
constexpr const char* qtTexts[] = {
    // Standard buttons.
    "OK",
    "Save",
    "Save All",
    "Open",
    "&Yes",
    "Yes to &All",
    "&No",
    "N&o to All",
    "Abort",
    "Retry",
    "Ignore",
    "Close",
    "Cancel",
    "Discard",
    "Help",
    "Apply",
    "Reset",
    "Restore Defaults",
    "&OK",
    "&Save",
    "&Cancel",
    "&Close",
    "Close without Saving",
    // Text fields and selectable texts.
    "&Undo",
    "&Redo",
    "Cu&t",
    "&Copy",
    "&Paste",
    "Delete",
    "Select All",
    "Copy &Link Location",
    // The file chooser.
    "Look in:",
    "Back",
    "Go back",
    "Forward",
    "Go forward",
    "Parent Directory",
    "Go to the parent directory",
    "Create New Folder",
    "Create a New Folder",
    "List View",
    "Change to list view mode",
    "Detail View",
    "Change to detail view mode",
    "Sidebar",
    "List of places and bookmarks",
    "Files",
    "Files of type:",
    "File &name:",
    "&Open",
    "Save As",
    "All Files (*)",
    "Show ",
    "&Rename",
    "&Delete",
    "Show &hidden files",
    "&New Folder",
    "New Folder",
    "Remove",
    "Recent Places",
    "Computer",
    "Drive",
    "Folder",
    "Name",
    "Size",
    "Type",
    "Date Modified",
    "%1 already exists.\nDo you want to replace it?",
};

bool answersFor(const char* context) {
    return std::ranges::any_of(qtContexts, [context](const char* known) { return std::strcmp(known, context) == 0; });
}

}  // namespace

std::span<const char* const> texts() { return qtTexts; }

QString Translator::translate(const char* context, const char* sourceText, const char*, int) const {
    if (!context || !sourceText || !answersFor(context)) return {};
    for (const char* text : qtTexts)
        if (std::strcmp(text, sourceText) == 0) return QString::fromStdString(L(text));
    return {};
}

void install() {
    constexpr const char* name = "vexmoorQtTexts";
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* translator = new Translator(application);
    translator->setObjectName(name);
    QCoreApplication::installTranslator(translator);
}

}  // namespace vexmoor::QtTexts
