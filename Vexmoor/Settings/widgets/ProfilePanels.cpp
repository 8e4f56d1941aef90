#include "Vexmoor/Settings/widgets/ProfilePanels.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QTreeView>

namespace vexmoor::ProfilePanels {
namespace {

// The chooser's file list with its sizes and dates written as in the
// interface's language: Qt's file model writes them in the environment's
// (QLocale::system()), while its type names already follow QLocale().
class LocalizedFileDetails final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        switch (index.column()) {
            // A folder shows no size, as in Qt's own list.
            case sizeColumn:
                return files->isDir(file) ? QString() : QLocale().formattedDataSize(files->size(file));
            case dateColumn:
                return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
            default:
                return QIdentityProxyModel::data(index, role);
        }
    }

    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int sizeColumn = 1;
    static constexpr int typeColumn = 2;
    static constexpr int dateColumn = 3;
};

void run(QWidget* window, QFileDialog::AcceptMode mode, const ProfileFolderPreference& folder,
         SettingsSystem::FileChoice done) {
    auto* dialog = new QFileDialog(window);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setProxyModel(new LocalizedFileDetails(dialog));
    // Type names and column titles in Spanish ("documento JSON", "Fecha de
    // modificación") are longer than the widths Qt gives them, which cut
    // them to a few letters.
    if (auto* details = dialog->findChild<QTreeView*>("treeView"))
        for (const int column : {LocalizedFileDetails::typeColumn, LocalizedFileDetails::dateColumn})
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    dialog->setNameFilter("JSON (*.json)");
    dialog->setDefaultSuffix("json");
    // Never where the app happened to be started from.
    dialog->setDirectory(QString::fromStdString(folder.startFolder(QDir::homePath().toStdString()).string()));
    if (mode == QFileDialog::AcceptSave) {
        dialog->setWindowTitle(QString::fromStdString(L("Export Profile")));
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(QString::fromStdString(L("Vexmoor Profile") + ".json"));
    } else {
        dialog->setWindowTitle(QString::fromStdString(L("Import Profile")));
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // Answered once: a chosen file, or none for a cancelled dialog.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered, folder](const QString& file) {
        *answered = true;
        const std::filesystem::path chosen(file.toStdString());
        folder.remember(chosen);
        done(chosen);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!*answered) done(std::nullopt);
    });
    dialog->open();
}

}  // namespace

void install(SettingsSystem& system, QWidget* window) {
    QPointer<QWidget> parent(window);
    system.chooseExportDestination = [parent, folder = system.profileFolder](SettingsSystem::FileChoice done) {
        run(parent, QFileDialog::AcceptSave, folder, std::move(done));
    };
    system.chooseImportSource = [parent, folder = system.profileFolder](SettingsSystem::FileChoice done) {
        run(parent, QFileDialog::AcceptOpen, folder, std::move(done));
    };
}

}  // namespace vexmoor::ProfilePanels
