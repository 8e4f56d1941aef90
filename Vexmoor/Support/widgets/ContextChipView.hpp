#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace vexmoor {

class PaletteLabel;

// A tinted symbol drawn centred in its frame; without an image it keeps
// its place and draws nothing.
class SymbolImageView final : public QWidget {
public:
    explicit SymbolImageView(QWidget* parent = nullptr);
    void setImage(std::shared_ptr<const QImage> mask);
    void setTint(AppColor tint);
    const std::shared_ptr<const QImage>& image() const { return mask_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const QImage> mask_;
    AppColor tint_ = AppColor::label;
};

// One fact of the context bar in a rounded capsule, 18 points high, with an
// optional symbol before the text.
class ContextChipView final : public QWidget {
public:
    enum class Style { neutral, recording, warning };

    static constexpr int height = 18;
    static AppColor textColor(Style style);
    // The capsule, drawn over the palette's panel.
    static QColor fillColor(Style style, Appearance appearance);

    ContextChipView(Style style, std::optional<std::string> symbol, QWidget* parent = nullptr);

    QString text() const;
    // An equal text changes nothing, not even the layout.
    void setText(const QString& text);

    Style style() const { return style_; }
    bool hasIcon() const { return iconView_ != nullptr; }
    const PaletteLabel& label() const { return *label_; }
    const SymbolImageView* iconView() const { return iconView_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutContents();

    PaletteLabel* label_;
    SymbolImageView* iconView_ = nullptr;
    Style style_;
};

}  // namespace vexmoor
