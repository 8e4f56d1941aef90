#pragma once

#include "Vexmoor/Palette/PaletteListItem.hpp"

#include <QListView>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class PaletteListModel;
class PaletteRowDelegate;

// The palette's scrolling results list. It decides nothing: the rows and
// the selected row are the view state's, re-asserted on every render and
// after every click; clicks only report a row id upwards. It never takes
// keyboard focus from the search field.
class PaletteListView final : public QListView {
public:
    explicit PaletteListView(QWidget* parent = nullptr);
    ~PaletteListView() override;

    // One render: the rows by their keyed difference, the selection, and a
    // scroll to the selected row at the next turn of the event loop (after
    // the list has its final size; several renders scroll once).
    void apply(std::vector<PaletteListItem> items, const std::optional<std::string>& selectedRowID,
               bool showsShortcuts);

    // Called with the row's id; never for a header or empty space.
    std::function<void(const std::string&)> onClick;
    std::function<void(const std::string&)> onDoubleClick;

    const PaletteListModel& listModel() const { return *model_; }
    // The row id at a list index; none for a header or an index outside.
    std::optional<std::string> rowID(int index) const;
    std::optional<std::size_t> pendingScrollIndex() const { return pendingScroll_; }

protected:
    // The list never selects on its own; only the view state does.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    // A thin scroll indicator over the rows' right edge, only while there
    // is more to scroll to: the rows never give up width to a scroll bar.
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::optional<std::size_t> showSelection(const std::optional<std::string>& rowID);
    void scrollPending();
    void clickedAt(const QModelIndex& index, const std::function<void(const std::string&)>& callback);

    PaletteListModel* model_;
    PaletteRowDelegate* delegate_;
    std::optional<std::string> selectedRowID_;
    std::optional<std::size_t> pendingScroll_;
    bool scrollPosted_ = false;
};

}  // namespace vexmoor
