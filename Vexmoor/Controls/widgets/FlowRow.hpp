#pragma once

#include <QLayout>

#include <vector>

namespace vexmoor {

// A row of controls that continues on the next line when its width runs
// out, rather than making the window wider: a button row that grows a
// button or two in some states. Items keep their preferred sizes and the
// order they were added in; each line is centred vertically.
class FlowRow final : public QLayout {
public:
    explicit FlowRow(QWidget* parent = nullptr, int spacing = 6);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false);
    // gives the height used.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int gap_;
};

}  // namespace vexmoor
