#pragma once

#include "Vexmoor/Settings/CommandsBrowserModel.hpp"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace vexmoor {

class CommandDetails;

// The Commands tab: a fixed 290-point browsing pane (search field, the
// category filter row, and the categories, "No matches" or the matching
// commands), a divider, and the details pane. It holds no state of its
// own; every action writes a field of the browser model or calls one of
// its operations, and the tab redraws on the next turn of the event loop
// after the model changes.
class CommandsTab final : public QWidget {
public:
    enum class ListArea { categories, noMatches, commands };

    explicit CommandsTab(CommandsBrowserModel& browser, QWidget* parent = nullptr);
    ~CommandsTab() override;

    // Redraws on the next turn of the event loop, once however often it is
    // asked: for the settings model's library, directory and index changes.
    void scheduleRefresh();
    // Redraws now.
    void refresh();

    ListArea listArea() const;
    QLineEdit& searchField() const { return *search_; }
    QWidget& filterRow() const { return *filterRow_; }
    QListWidget& categoryList() const { return *categoryList_; }
    QListWidget& commandList() const { return *commandList_; }
    CommandDetails& details() const { return *details_; }

private:
    void refreshCategories();
    void refreshCommands();

    CommandsBrowserModel& browser_;
    QLineEdit* search_;
    QWidget* filterRow_;
    QLabel* filterName_;
    QStackedWidget* listArea_;
    QListWidget* categoryList_;
    QLabel* noMatches_;
    QListWidget* commandList_;
    CommandDetails* details_;
    // What the lists show, so that a redraw that changes nothing in them
    // keeps their rows and scroll positions.
    std::optional<std::vector<CommandsBrowserModel::Category>> shownCategories_;
    std::optional<std::vector<CommandsBrowserModel::Row>> shownRows_;
    bool refreshPending_ = false;
};

}  // namespace vexmoor
