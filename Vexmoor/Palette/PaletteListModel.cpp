/*
 * Keeps a Qt list view's items in step with each render without resetting the model. apply diffs
 * the old and new keys, then removes and inserts the changed ranges with the matching begin and
 * end notifications. It then copies new content into the kept rows and reports changed runs
 * through dataChanged. data and flags read the stored items, while selectedIndex and scrollFor map
 * a row id or an index to selection and scrolling.
 */
#include "Vexmoor/Palette/PaletteListModel.hpp"

#include "Vexmoor/Palette/PaletteRowLook.hpp"

#include <algorithm>

namespace vexmoor {

namespace {

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int asRow(std::size_t index) { return static_cast<int>(index); }

}  // namespace

PaletteListModel::PaletteListModel(QObject* parent) : QAbstractListModel(parent) {}

void PaletteListModel::apply(std::vector<PaletteListItem> newItems, bool showsShortcuts) {
    const auto oldKeys = keys(items_);
    const auto newKeys = keys(newItems);
    // Marks new positions filled by insertion; the content pass skips them, since beginInsertRows
    // already announced them.
    std::vector<bool> inserted(newItems.size(), false);
    // Equal key lists need no structural change, only the content pass.
    if (oldKeys != newKeys) {
        const KeyedDiff diff = keyedDiff(oldKeys, newKeys);
        // From the back, so earlier offsets still name the old rows; runs of
        // neighbours go in one step.
        for (auto it = diff.removals.rbegin(); it != diff.removals.rend();) {
            // Reverse order gives descending offsets, and the inner loop extends the run while the
            // next one is one lower. Removals 2, 3, 4, 7 go as 7, then 2 to 4.
            const std::size_t last = *it;
            std::size_t first = last;
            for (++it; it != diff.removals.rend() && *it + 1 == first; ++it) first = *it;
            beginRemoveRows(QModelIndex(), asRow(first), asRow(last));
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(first),
                         items_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            endRemoveRows();
        }
        // Ascending: every row before an insertion point is in place by then.
        for (auto it = diff.insertions.begin(); it != diff.insertions.end();) {
            const std::size_t first = *it;
            std::size_t last = first;
            // Consecutive offsets are copied from newItems as one range; insertions 1, 2, 5 go as
            // 1 to 2, then 5.
            for (++it; it != diff.insertions.end() && *it == last + 1; ++it) last = *it;
            beginInsertRows(QModelIndex(), asRow(first), asRow(last));
            items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(first),
                          newItems.begin() + static_cast<std::ptrdiff_t>(first),
                          newItems.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            endInsertRows();
            for (std::size_t i = first; i <= last; ++i) inserted[i] = true;
        }
    }

    // Rows that kept their key take the new content in place; a changed
    // shortcut setting changes every row.
    const bool allChanged = showsShortcuts != showsShortcuts_;
    showsShortcuts_ = showsShortcuts;
    // Marks that no run of changed rows is open.
    constexpr std::size_t noRun = static_cast<std::size_t>(-1);
    std::size_t runStart = noRun;
    // Reports the rows from runStart up to but not including end in one dataChanged.
    auto flush = [&](std::size_t end) {
        if (runStart == noRun) return;
        Q_EMIT dataChanged(index(asRow(runStart)), index(asRow(end - 1)));
        runStart = noRun;
    };
    for (std::size_t i = 0; i < newItems.size(); ++i) {
        bool changed = false;
        if (!inserted[i]) {
            // By this point items_ has newItems' length and keys, so index i names the same item
            // in both.
            changed = allChanged || !(items_[i] == newItems[i]);
            // Only unequal items are moved in; the moved-from entries of newItems are not read
            // again.
            if (!(items_[i] == newItems[i])) items_[i] = std::move(newItems[i]);
        }
        if (changed && runStart == noRun) runStart = i;
        // An unchanged or inserted row closes any open run.
        if (!changed) flush(i);
    }
    // Closes a run that reaches the end.
    flush(newItems.size());
}

std::optional<std::string> PaletteListModel::shownShortcut(const PaletteRow& row) const {
    return showsShortcuts_ ? row.shortcut : std::nullopt;
}

int PaletteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant PaletteListModel::data(const QModelIndex& index, int role) const {
    // Out-of-range rows return an empty QVariant instead of reaching item, whose at would throw.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PaletteListItem& entry = item(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return toQString(entry.isHeader() ? entry.header().title : entry.row().row.title);
        case Qt::AccessibleTextRole:
            if (entry.isHeader()) return toQString(entry.header().title);
            // The spoken label uses the shown shortcut, so shortcuts that are switched off are not
            // read out.
            return toQString(PaletteRowLook::spokenLabel(entry.row().row, shownShortcut(entry.row().row)));
        default:
            return {};
    }
}

Qt::ItemFlags PaletteListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    if (item(index.row()).isHeader()) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

std::optional<std::size_t> selectedIndex(const std::vector<PaletteListItem>& items,
                                         const std::optional<std::string>& rowID) {
    if (!rowID) return std::nullopt;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Only row items match, and the first match wins.
        if (items[i].isRow() && items[i].row().row.id == *rowID) return i;
    }
    return std::nullopt;
}

PaletteListScroll scrollFor(const std::vector<PaletteListItem>& items, std::size_t index) {
    // An out-of-range index gives Kind::none.
    if (index >= items.size()) return {};
    const bool rowBefore =
        std::any_of(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(index),
                    [](const PaletteListItem& item) { return item.isRow(); });
    // With only headers above it, the list scrolls to the very top so those headers show too.
    if (!rowBefore) return {PaletteListScroll::Kind::top, index, std::nullopt};
    PaletteListScroll scroll{PaletteListScroll::Kind::row, index, std::nullopt};
    // index is at least 1 here because a row comes before it.
    if (items[index - 1].isHeader()) scroll.headerFirst = index - 1;
    return scroll;
}

}  // namespace vexmoor
