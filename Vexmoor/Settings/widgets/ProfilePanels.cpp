#include "Vexmoor/Settings/widgets/ProfilePanels.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <QFileDialog>
#include <QPointer>

namespace vexmoor::ProfilePanels {
namespace {

void run(QWidget* window, QFileDialog::AcceptMode mode, SettingsSystem::FileChoice done) {
    auto* dialog = new QFileDialog(window);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setNameFilter("JSON (*.json)");
    dialog->setDefaultSuffix("json");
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
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& file) {
        *answered = true;
        done(std::filesystem::path(file.toStdString()));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!*answered) done(std::nullopt);
    });
    dialog->open();
}

}  // namespace

void install(SettingsSystem& system, QWidget* window) {
    QPointer<QWidget> parent(window);
    system.chooseExportDestination = [parent](SettingsSystem::FileChoice done) {
        run(parent, QFileDialog::AcceptSave, std::move(done));
    };
    system.chooseImportSource = [parent](SettingsSystem::FileChoice done) {
        run(parent, QFileDialog::AcceptOpen, std::move(done));
    };
}

}  // namespace vexmoor::ProfilePanels
