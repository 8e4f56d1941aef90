#include "Vexmoor/Controls/widgets/DialogEdge.hpp"

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace vexmoor::DialogEdge {
namespace {

constexpr const char* edgeObjectName = "vexmoorDialogEdge";

// Paints before the dialog's own paint event, which draws nothing over its
// margins: its controls keep clear of the edge.
class EdgePainter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* dialog = static_cast<QWidget*>(watched);
        QPainter painter(dialog);
        painter.setPen(color(AppStyle::appearance(*dialog)));
        painter.drawRect(dialog->rect().adjusted(0, 0, -1, -1));
        return false;
    }
};

}  // namespace

void add(QWidget& dialog) {
    if (hasEdge(dialog)) return;
    auto* painter = new EdgePainter(&dialog);
    painter->setObjectName(edgeObjectName);
    dialog.installEventFilter(painter);
}

bool hasEdge(const QWidget& dialog) {
    return dialog.findChild<QObject*>(edgeObjectName, Qt::FindDirectChildrenOnly) != nullptr;
}

QColor color(Appearance appearance) {
    // Plainly lighter than a dark window, plainly darker than a light one.
    return appearance == Appearance::dark ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 60);
}

}  // namespace vexmoor::DialogEdge
