/*
 * Builds the Commands tab's two columns and keeps them in step with the browser model. Widget
 * signals only write the model's query, category or selection, or call one of its operations. The
 * model's didChange and the details pane's didAct both go through scheduleRefresh, so many changes
 * in one turn of the event loop lead to one refresh on the next. refresh reads everything back
 * from the model: the search text, the filter row, whichever list the model asks for (rebuilt only
 * when its contents differ from the cached copy), the page of the stack, and last the details
 * pane. The destructor clears didChange so the model cannot call into a destroyed tab.
 */
#include "Vexmoor/Settings/widgets/CommandsTab.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Settings/CommandsBrowserModel.hpp"
#include "Vexmoor/Settings/widgets/CommandDetails.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexmoor {

namespace {

using namespace CommandsViewParts;

constexpr int browsingWidth = 290;
constexpr int margin = 12;
constexpr int spacing = 8;

// Both lists share this setup. ItemRowLabel ties the row labels' colours to the selection; while
// signals are blocked that does not happen, so refreshCommands calls showSelection itself.
QListWidget* insetList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    ItemRowLabel::followSelection(*list);
    return list;
}

// The item is appended, so callers can reach it as the list's last item. Its size hint sets the
// row height: the row's own height, never less than 24. A row wanting 18 gets 24; one wanting 30
// keeps 30.
void addRow(QListWidget& list, QWidget* row) {
    auto* item = new QListWidgetItem(&list);
    item->setSizeHint(QSize(0, std::max(row->sizeHint().height(), 24)));
    list.setItemWidget(item, row);
}

}  // namespace

// Widgets are built first, then connected, then the model's didChange is set. The final direct
// refresh shows the model's current state before any change arrives.
CommandsTab::CommandsTab(CommandsBrowserModel& browser, QWidget* parent) : QWidget(parent), browser_(browser) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* browsing = new QWidget(this);
    browsing->setFixedWidth(browsingWidth);
    auto* stack = new QVBoxLayout(browsing);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(spacing);

    search_ = new QLineEdit(browsing);
    search_->setPlaceholderText(QString::fromStdString(L("Search commands")));
    stack->addWidget(search_);

    filterRow_ = new QWidget(browsing);
    auto* filter = new QHBoxLayout(filterRow_);
    filter->setContentsMargins(0, 0, 0, 0);
    filter->setSpacing(4);
    auto* folder = new QLabel(filterRow_);
    folder->setPixmap(symbolIcon("folder", 12, color(AppColor::label, *this)).pixmap(12, 12));
    filter->addWidget(folder);
    filterName_ = plainLabel({}, filterRow_);
    filter->addWidget(filterName_);
    filter->addStretch(1);
    QToolButton* all = symbolButton("xmark.circle.fill", L("All categories"), filterRow_);
    filter->addWidget(all);
    stack->addWidget(filterRow_);

    // Pages in order: categories, No matches, commands. listArea() maps the current page back to
    // the enum.
    listArea_ = new QStackedWidget(browsing);
    categoryList_ = insetList(listArea_);
    // Category rows act through itemClicked and never hold a selection.
    categoryList_->setSelectionMode(QAbstractItemView::NoSelection);
    noMatches_ = secondaryLabel(L("No matches"), listArea_);
    noMatches_->setAlignment(Qt::AlignCenter);
    commandList_ = insetList(listArea_);
    commandList_->setSelectionMode(QAbstractItemView::SingleSelection);
    listArea_->addWidget(categoryList_);
    listArea_->addWidget(noMatches_);
    listArea_->addWidget(commandList_);
    stack->addWidget(listArea_, 1);
    columns->addWidget(browsing);

    columns->addWidget(ControlStyle::hairline(Qt::Vertical, this));

    details_ = new CommandDetails(browser_, this);
    // The details pane must not be rebuilt from inside its own handlers, so its actions only
    // schedule a refresh.
    details_->didAct = [this] { scheduleRefresh(); };
    columns->addWidget(details_, 1);

    // textEdited fires only for the user's edits, so refresh setting the text from the model does
    // not write the query back.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { browser_.setQuery(text.toStdString()); });
    connect(all, &QToolButton::clicked, this, [this] { browser_.setCategory(std::nullopt); });
    connect(categoryList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The category name is stored in UserRole when the row is built in refreshCategories.
        browser_.setCategory(item->data(Qt::UserRole).toString().toStdString());
    });
    // The selection, not the current row: a list makes its first row current
    // by itself, which must not select a command.
    connect(commandList_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto items = commandList_->selectedItems();
        const int row = items.isEmpty() ? -1 : commandList_->row(items.front());
        // shownRows_ is in the same order as the list's items, so a selected row maps to a model
        // key. No selection, or a row outside it, clears the model's selection.
        if (!shownRows_ || row < 0 || static_cast<std::size_t>(row) >= shownRows_->size()) {
            browser_.setSelection(std::nullopt);
            return;
        }
        browser_.setSelection((*shownRows_)[static_cast<std::size_t>(row)].key);
    });
    // The Field argument is ignored: every change redraws the whole tab.
    browser_.didChange = [this](CommandsBrowserModel::Field) { scheduleRefresh(); };
    refresh();
}

CommandsTab::~CommandsTab() { browser_.didChange = nullptr; }

// The flag merges requests. A direct refresh() clears it, so a timer already queued then does
// nothing. The timer's context is the tab, so it is dropped if the tab is destroyed first.
void CommandsTab::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshPending_) refresh();
    });
}

CommandsTab::ListArea CommandsTab::listArea() const {
    if (listArea_->currentWidget() == categoryList_) return ListArea::categories;
    if (listArea_->currentWidget() == noMatches_) return ListArea::noMatches;
    return ListArea::commands;
}

void CommandsTab::refresh() {
    refreshPending_ = false;
    const QString query = QString::fromStdString(browser_.query());
    // The text is set only when it differs, because setText would move the cursor to the end while
    // the user is typing.
    if (search_->text() != query) search_->setText(query);
    filterRow_->setVisible(browser_.category().has_value());
    if (browser_.category()) filterName_->setText(QString::fromStdString(*browser_.category()));

    if (browser_.showsCategories()) {
        refreshCategories();
        listArea_->setCurrentWidget(categoryList_);
    } else {
        refreshCommands();
        // refreshCommands always leaves shownRows_ holding the current results, so an empty result
        // shows No matches.
        listArea_->setCurrentWidget(shownRows_->empty() ? static_cast<QWidget*>(noMatches_) : commandList_);
    }
    details_->refresh();
}

void CommandsTab::refreshCategories() {
    auto categories = browser_.categories();
    // The cache starts empty, so the first call always builds. An unchanged list keeps its rows
    // and scroll position.
    if (categories == shownCategories_) return;
    shownCategories_ = categories;
    categoryList_->clear();
    const QLocale locale;
    const QColor secondary = color(AppColor::secondaryLabel, *this);
    for (const auto& category : categories) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 2, 4, 2);
        layout->setSpacing(6);
        auto* folder = new QLabel(row);
        folder->setPixmap(symbolIcon("folder", 12, secondary).pixmap(12, 12));
        layout->addWidget(folder);
        layout->addWidget(plainLabel(category.name, row));
        layout->addStretch(1);
        // The count uses the default locale, for example 1234 as "1,234" in English.
        QLabel* count = secondaryLabel(locale.toString(static_cast<qulonglong>(category.count)).toStdString(), row);
        QFont digits = count->font();
        digits.setStyleHint(QFont::Monospace);
        count->setFont(digits);
        layout->addWidget(count);
        QToolButton* hide = symbolButton("eye.slash", L("Hide this category"), row);
        // The name is copied, so the handler does not refer to the loop's vector. Its context is
        // the row, so the connection ends when the list is cleared.
        const std::string name = category.name;
        connect(hide, &QToolButton::clicked, row, [this, name] {
            browser_.hideCategory(name);
            // This is harmless if the model's didChange also fires, since requests merge.
            scheduleRefresh();
        });
        layout->addWidget(hide);
        addRow(*categoryList_, row);
        categoryList_->item(categoryList_->count() - 1)->setData(Qt::UserRole, QString::fromStdString(category.name));
    }
}

void CommandsTab::refreshCommands() {
    // Clearing and reselecting rows must not emit itemSelectionChanged, which would write the
    // selection back to the model.
    const QSignalBlocker blocker(commandList_);
    auto rows = browser_.results();
    int selected = -1;
    // Stays -1 when nothing is selected or the selected key is not among the results. If a key
    // appeared twice, the last row would win.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (browser_.selection() == rows[i].key) selected = static_cast<int>(i);
    const auto select = [&] {
        commandList_->clearSelection();
        if (selected >= 0) {
            commandList_->item(selected)->setSelected(true);
            commandList_->scrollToItem(commandList_->item(selected));
        }
        // The blocker keeps the rows' colours from following by themselves.
        ItemRowLabel::showSelection(*commandList_);
    };
    // Same results: only the selection is redone, so the rows and scroll position stay.
    if (rows == shownRows_) {
        select();
        return;
    }
    shownRows_ = std::move(rows);
    commandList_->clear();
    for (const auto& result : *shownRows_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->addWidget(plainLabel(result.title, row));
        layout->addStretch(1);
        if (result.shortcut) {
            QLabel* shortcut = secondaryLabel(*result.shortcut, row);
            shortcut->setFont(AppStyle::font(10, FontWeight::regular));
            layout->addWidget(shortcut);
        }
        addRow(*commandList_, row);
    }
    select();
}

}  // namespace vexmoor
