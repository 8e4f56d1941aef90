#pragma once

#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace vexmoor {

class SettingNote;
class SymbolImageView;

// The outcome row along the bottom of the content column: the kind's
// symbol, the text wrapped onto as many lines as it needs, and a dismiss
// button, on a bar with a hairline along its top. It is never lower than
// `roomHeight()`, which holds two lines of text.
class BannerView final : public QWidget {
public:
    BannerView(std::function<void()> onDismiss, QWidget* parent = nullptr);

    void setBanner(const SettingsModel::Banner& banner);
    QString text() const;
    QToolButton* dismissButton() const { return dismiss_; }
    // The height of a banner whose text takes one or two lines: the room
    // the window keeps for it, so that such a banner moves nothing.
    int roomHeight() const;
    // The bar material: a shade off the window's own colour.
    static QColor barColor(Appearance appearance);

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

// The window's failure banner repeated inside a window-modal sheet, which
// covers the banner while the user works in it: a problem note with the
// banner's text. It shows a failure that arrives while the sheet is open
// (one already up when the sheet opened belongs to the window) and goes
// when that failure is dismissed or replaced.
class SheetBannerNote final : public QWidget {
public:
    explicit SheetBannerNote(std::shared_ptr<SettingsModel> model, QWidget* parent = nullptr);
    ~SheetBannerNote() override;

    // Null while no failure is shown.
    SettingNote* note() const { return note_; }

private:
    void refresh();

    std::shared_ptr<SettingsModel> model_;
    std::optional<UUID> before_;
    std::optional<UUID> shown_;
    SettingNote* note_ = nullptr;
    SettingsModel::Subscription subscription_;
};

}  // namespace vexmoor
