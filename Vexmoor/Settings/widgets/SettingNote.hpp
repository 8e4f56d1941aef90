#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace vexmoor {

class SymbolImageView;

// The small note under a control: caption text, wrapped, in a colour that
// carries the state (dimmed info, orange warning, red problem) with the
// warning and problem symbols before it.
class SettingNote final : public QWidget {
public:
    enum class Style { info, warning, problem };

    SettingNote(const std::string& text, Style style, QWidget* parent = nullptr);

    Style style() const { return style_; }
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    Style style_;
    SymbolImageView* symbol_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace vexmoor
