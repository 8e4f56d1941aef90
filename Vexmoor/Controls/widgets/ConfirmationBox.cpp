#include "Vexmoor/Controls/widgets/ConfirmationBox.hpp"

#include "Vexmoor/Controls/widgets/DialogEdge.hpp"

#include <QGridLayout>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPushButton>

namespace vexmoor::ConfirmationBox {
namespace {

constexpr int minimumWidth = 380;

}  // namespace

QMessageBox* make(const std::string& question, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(question));
    box->setWindowModality(Qt::WindowModal);
    DialogEdge::add(*box);
    return box;
}

void open(QMessageBox& box, QAbstractButton* safe, QAbstractButton* escape) {
    // The box lays itself out anew when its texts change: the margins and
    // the width go last. Left to itself it wraps a sentence into a column
    // of a few words.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->setContentsMargins(20, 20, 20, 16);
        grid->addItem(new QSpacerItem(minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    if (auto* button = qobject_cast<QPushButton*>(safe)) box.setDefaultButton(button);
    box.setEscapeButton(escape ? escape : safe);
    box.open();
}

}  // namespace vexmoor::ConfirmationBox
