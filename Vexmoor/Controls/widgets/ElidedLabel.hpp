#pragma once

#include <QLabel>

namespace vexmoor {

// A one-line label of plain text that ends in "…" where its width cuts the
// text, never mid-letter; the whole text is its tool tip then. It asks for
// its text's width but takes less.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);

    void setFullText(QString text);
    const QString& fullText() const { return full_; }
    bool isElided() const { return text() != full_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace vexmoor
