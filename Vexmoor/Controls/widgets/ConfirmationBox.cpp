#include "Vexmoor/Controls/widgets/ConfirmationBox.hpp"

#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

namespace vexmoor::ConfirmationBox {

QMessageBox* make(const std::string& question, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(question));
    box->setWindowModality(Qt::WindowModal);
    return box;
}

void open(QMessageBox& box, QAbstractButton* safe) {
    // The box lays itself out anew when its texts change: the margins go
    // last.
    if (QLayout* layout = box.layout()) layout->setContentsMargins(20, 20, 20, 16);
    if (auto* button = qobject_cast<QPushButton*>(safe)) box.setDefaultButton(button);
    box.setEscapeButton(safe);
    box.open();
}

}  // namespace vexmoor::ConfirmationBox
