#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QToolButton>

#include <string>
#include <string_view>

namespace vexmoor {

// A borderless button showing one of the app's symbols, with its help text.
// The symbol takes its colour from the appearance the button is drawn in,
// also when the button was made before it joined its window: the secondary
// colour, a fainter one while disabled, and the selection's text colour
// while the row it sits on is selected.
class SymbolButton final : public QToolButton {
public:
    SymbolButton(std::string_view symbol, const std::string& help, QWidget* parent = nullptr, double pointSize = 13);

    // Set by the list whose selected row holds the button.
    void setOnSelection(bool selected);
    bool isOnSelection() const { return onSelection_; }

    // The symbol's colour for `enabled` in the button's current appearance
    // and selection.
    QColor tint(bool enabled) const;
    static QColor tint(Appearance appearance, bool enabled, bool onSelection, const QColor& highlightedText);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    std::string symbol_;
    double pointSize_;
    bool onSelection_ = false;
};

}  // namespace vexmoor
