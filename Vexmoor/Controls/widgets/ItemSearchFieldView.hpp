#pragma once

#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Search/SearchScope.hpp"
#include "Vexmoor/Controls/ItemSearch.hpp"
#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vexmoor {

class SearchIndex;

// A text field with the few items that match what is typed under it.
// Clicking a row, or Return (which takes the first row), hands the item to
// the host and empties the field. The list follows every change of the
// text; it is rebuilt on the next turn, never inside a row's own click.
class ItemSearchFieldView final : public QWidget {
public:
    // Asked at every search: the engine's index as it is now.
    using IndexSource = std::function<const SearchIndex&()>;

    ItemSearchFieldView(IndexSource index, SearchScope scope, const std::string& placeholder, std::int64_t limit,
                        QWidget* parent = nullptr);

    // The narrowest field that shows `placeholder` whole, in the font and
    // style of `context` (where the field goes).
    static int widthShowingWhole(const std::string& placeholder, const QWidget& context);
    // The rows' faint rounded ground.
    static QColor rowsGround(Appearance appearance);

    void setInclude(ItemSearch::Filter include);
    void setOnPick(std::function<void(const ItemRef&)> onPick);

    QLineEdit& field() { return *field_; }
    // What the list shows after its last rebuild.
    const std::vector<ItemRef>& listedRows() const { return listed_; }
    bool showsNoMatches() const;
    // As a click on the listed row.
    void clickRow(std::size_t row);

private:
    std::vector<std::int32_t> currentRows() const;
    void scheduleRebuild();
    void rebuild();
    void choose(const ItemRef& ref);

    IndexSource index_;
    SearchScope scope_;
    std::int64_t limit_;
    ItemSearch::Filter include_;
    std::function<void(const ItemRef&)> onPick_;
    QLineEdit* field_ = nullptr;
    QLabel* noMatches_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<ItemRef> listed_;
    bool rebuildPending_ = false;
};

}  // namespace vexmoor
