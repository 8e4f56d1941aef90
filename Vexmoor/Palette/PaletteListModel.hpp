#pragma once

#include "Vexmoor/Palette/PaletteListItem.hpp"

#include <QAbstractListModel>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The results list's rows for the list view. Each render is applied as the
// keyed difference from the last one: rows whose key stays keep their place
// (only `dataChanged` when their content moved), the others are removed
// and inserted; the model is never reset.
class PaletteListModel final : public QAbstractListModel {
public:
    explicit PaletteListModel(QObject* parent = nullptr);

    void apply(std::vector<PaletteListItem> items, bool showsShortcuts);

    const std::vector<PaletteListItem>& items() const { return items_; }
    const PaletteListItem& item(int row) const { return items_.at(static_cast<std::size_t>(row)); }
    bool showsShortcuts() const { return showsShortcuts_; }
    // The shortcut a row shows: none while shortcuts are switched off.
    std::optional<std::string> shownShortcut(const PaletteRow& row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: the title; AccessibleText: what a screen reader says.
    QVariant data(const QModelIndex& index, int role) const override;
    // Headers can never be selected.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<PaletteListItem> items_;
    bool showsShortcuts_ = true;
};

// The index of the first row item with `rowID`; none for an absent id or
// one that names no row (headers never count).
std::optional<std::size_t> selectedIndex(const std::vector<PaletteListItem>& items,
                                         const std::optional<std::string>& rowID);

// How the list brings an item into view: the first row of the list (only
// headers above it) scrolls to the very top; a row right after its header
// shows the header first.
struct PaletteListScroll {
    enum class Kind { none, top, row };
    Kind kind = Kind::none;
    std::size_t row = 0;
    std::optional<std::size_t> headerFirst;
    friend bool operator==(const PaletteListScroll&, const PaletteListScroll&) = default;
};

PaletteListScroll scrollFor(const std::vector<PaletteListItem>& items, std::size_t index);

}  // namespace vexmoor
