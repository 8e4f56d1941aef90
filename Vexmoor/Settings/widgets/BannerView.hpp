#pragma once

#include "Vexmoor/Settings/SettingsModel.hpp"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace vexmoor {

class SymbolImageView;

// The outcome row along the bottom of the content column: the kind's
// symbol, the text wrapped onto as many lines as it needs, and a dismiss
// button, on a bar with a hairline along its top.
class BannerView final : public QWidget {
public:
    BannerView(std::function<void()> onDismiss, QWidget* parent = nullptr);

    void setBanner(const SettingsModel::Banner& banner);
    QString text() const;
    QToolButton* dismissButton() const { return dismiss_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    SettingsModel::Banner::Kind kind_ = SettingsModel::Banner::Kind::success;
    SymbolImageView* symbol_;
    QLabel* label_;
    QToolButton* dismiss_;
};

}  // namespace vexmoor
