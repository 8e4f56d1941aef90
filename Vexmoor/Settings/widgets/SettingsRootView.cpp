/*
 * Builds the settings window's content: a sidebar list of the tabs, a divider, and a column
 * holding the selected tab's view above the banner. The model holds the selection: a row picked in
 * the list goes through selectRow to setSelectedTab, and the selectedTab observer moves the list
 * back under a signal blocker and queues the view swap. The banner observer shows or hides the
 * banner and resizes the spacer that keeps its room, then hands the banner to dismissal_, whose
 * callback clears it in the model. A palette change refills the sidebar and forces the tab view to
 * be rebuilt, because colours are read when widgets are made.
 */
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"

#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Settings/widgets/BannerView.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace vexmoor {
namespace {

// The symbol in the accent colour, and in white on the selected row.
QIcon sidebarIcon(std::string_view name, const QColor& color) {
    // A null mask, for an unknown symbol, yields an empty icon, so the row shows only its title.
    const auto mask = SymbolImages::image(name, 14, FontWeight::regular);
    if (!mask) return {};
    QIcon icon;
    // Two pixmaps, one per mode: the list uses the Selected one on the highlighted row, so the
    // symbol turns white there.
    for (const auto& [mode, tint] : {std::pair{QIcon::Normal, color}, std::pair{QIcon::Selected, QColor(Qt::white)}}) {
        QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*mask, tint));
        // A ratio of 2 makes the pixmap count at half its pixel size, matching the mask drawn at
        // twice the point size.
        pixmap.setDevicePixelRatio(2);
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

}  // namespace

SettingsRootView::SettingsRootView(std::shared_ptr<SettingsModel> model, SettingsTabViews views, Executor& executor,
                                   QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      views_(std::move(views)),
      dismissal_(executor, [this] { model_->setBanner(std::nullopt); }) {
    setMinimumSize(minimumContentSize);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new QListWidget(this);
    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(16, 16));
    sidebar_->setSpacing(1);
    sidebar_->setFont(AppStyle::font(13, FontWeight::regular));
    row->addWidget(sidebar_);

    row->addWidget(ControlStyle::hairline(Qt::Vertical, this));

    auto* content = new QWidget(this);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    banner_ = new BannerView([this] { model_->setBanner(std::nullopt); }, content);
    // showBanner reads this minimum height back as the spacer's height.
    banner_->setMinimumHeight(banner_->roomHeight());
    column_->addWidget(banner_);
    // The banner's room stays when there is none: a banner that comes or
    // goes moves no control of the tab, which the pointer may be on. Only
    // a text of three lines or more takes more.
    bannerRoom_ = new QSpacerItem(0, banner_->roomHeight(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    column_->addItem(bannerRoom_);
    row->addWidget(content, 1);

    fillSidebar();
    // A row the user picks only changes the model; the tab's view follows through the selectedTab
    // observer.
    QObject::connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) { selectRow(row); });

    // The blocker keeps setCurrentRow from re-entering selectRow, and the view swap is queued, not
    // done inside this notification.
    tabSubscription_ = model_->observe(SettingsModel::Field::selectedTab, [this] {
        const int row = static_cast<int>(model_->selectedTab());
        if (sidebar_->currentRow() != row) {
            const QSignalBlocker quiet(sidebar_);
            sidebar_->setCurrentRow(row);
        }
        scheduleTabView();
    });
    bannerSubscription_ = model_->observe(SettingsModel::Field::banner, [this] { showBanner(); });
    // The first view is built at once, not queued, so tabView() is non-null as soon as the
    // constructor returns.
    showTabView();
    showBanner();
}

void SettingsRootView::fillSidebar() {
    // Without the blocker, clear() would emit currentRowChanged(-1) and selectRow would answer it.
    const QSignalBlocker quiet(sidebar_);
    sidebar_->clear();
    const QColor tint = AppStyle::color(AppColor::accentText, AppStyle::appearance(*this));
    for (const SettingsTab tab : allSettingsTabs) {
        auto* item = new QListWidgetItem(sidebarIcon(symbol(tab), tint), QString::fromStdString(title(tab)));
        item->setData(Qt::UserRole, QString::fromUtf8(toString(tab).data(), toString(tab).size()));
        item->setSizeHint(QSize(sidebarWidth - 4, 28));
        sidebar_->addItem(item);
    }
    // A row's index equals the tab's position in allSettingsTabs, which selectRow relies on.
    sidebar_->setCurrentRow(static_cast<int>(model_->selectedTab()));
}

void SettingsRootView::selectRow(int row) {
    // A list without a selection keeps the tab, and shows it selected
    // again (a list left without one would pick its first row by itself);
    // the same tab announces nothing.
    if (row < 0 || row >= static_cast<int>(allSettingsTabs.size())) {
        const QSignalBlocker quiet(sidebar_);
        sidebar_->setCurrentRow(static_cast<int>(model_->selectedTab()));
        return;
    }
    model_->setSelectedTab(allSettingsTabs[static_cast<std::size_t>(row)]);
}

void SettingsRootView::scheduleTabView() {
    // Several changes before the queued call runs cost one rebuild, which reads whatever tab is
    // selected by then.
    if (tabViewScheduled_) return;
    tabViewScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            tabViewScheduled_ = false;
            showTabView();
        },
        Qt::QueuedConnection);
}

void SettingsRootView::showTabView() {
    const SettingsTab tab = model_->selectedTab();
    // The same tab with a view already built is left as is; changeEvent resets shownTab_ to get
    // past this.
    if (shownTab_ == tab && tabView_) return;
    if (tabView_) {
        column_->removeWidget(tabView_);
        // deleteLater, so a view whose own handler changed the tab is not destroyed while that
        // handler runs.
        tabView_->deleteLater();
    }
    const auto factory = views_.factories.find(tab);
    // A tab with no factory gets an empty widget, so tabView_ is never null after this.
    tabView_ = factory != views_.factories.end() ? factory->second(model_) : new QWidget;
    tabView_->setParent(column_->parentWidget());
    // Index 0 keeps the view above the banner and its spacer, and stretch 1 gives it all spare
    // height.
    column_->insertWidget(0, tabView_, 1);
    tabView_->show();
    shownTab_ = tab;
}

void SettingsRootView::showBanner() {
    const auto& banner = model_->banner();
    if (banner) banner_->setBanner(*banner);
    banner_->setVisible(banner.has_value());
    // While a banner shows, the spacer is 0 high and the banner fills the room itself; otherwise
    // the spacer keeps the banner's minimum height.
    bannerRoom_->changeSize(0, banner ? 0 : banner_->minimumHeight(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout only takes the spacer's new size after it is invalidated.
    column_->invalidate();
    dismissal_.show(banner);
}

void SettingsRootView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // banner_ is still null while the constructor runs, so a palette change arriving that early is
    // skipped.
    if (event->type() != QEvent::PaletteChange || !banner_) return;
    // Colours are taken when views are made: make them again.
    fillSidebar();
    if (tabView_) {
        shownTab_.reset();
        scheduleTabView();
    }
}

}  // namespace vexmoor
