#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QListWidget;

namespace vexmoor {

class ElidedLabel;

// The look of one palette item in the editors' lists: symbol, title and,
// when set and not empty, a caption line, each cut with "…" where the row
// is too narrow (a caption that is a sentence wraps instead: see
// `wrapSubtitle`). A missing item is drawn in red; on a selected row
// everything takes the selection's text colour.
class ItemRowLabel final : public QWidget {
public:
    ItemRowLabel(const std::string& symbol, const std::string& title, const std::optional<std::string>& subtitle,
                 bool isMissing, QWidget* parent = nullptr);

    bool hasSubtitleLine() const { return hasSubtitle_; }
    ElidedLabel& titleLabel() const { return *title_; }
    // The subtitle is a sentence, not a name: it wraps onto further lines
    // where the row is too narrow rather than being cut, and the label's
    // height follows its width.
    void wrapSubtitle();
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // Keeps the rows of `list` (its item widgets and every item row label,
    // plain label and symbol button inside them) in the text colour of
    // their selection state, now and whenever the selection changes.
    static void followSelection(QListWidget& list);
    // Applies the selection state once; for a list refilled without a
    // change of selection.
    static void showSelection(QListWidget& list);

private:
    void paintColors();

    std::string symbol_;
    bool isMissing_ = false;
    bool hasSubtitle_ = false;
    bool selected_ = false;
    QLabel* icon_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

}  // namespace vexmoor
