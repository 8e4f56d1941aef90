/*
 * Assembles the setup window: a fixed-width sidebar with one OnboardingStepLabel per step, a
 * scrolling page area, and a footer with Back and a forward button. The model's didChange goes
 * through scheduleRefresh(), which folds every change made within one turn into a single queued
 * refresh(). refresh() updates every label, replaces the page only when the model's step differs
 * from the page shown, and otherwise lets the current page refresh itself. The footer's texts and
 * Back's visibility come from OnboardingPages::footer each time.
 */
#include "Vexmoor/Onboarding/widgets/OnboardingView.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Onboarding/OnboardingModel.hpp"
#include "Vexmoor/Onboarding/OnboardingPages.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingStepContent.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingStepLabel.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace vexmoor {
namespace {

constexpr int sidebarWidth = 210;

// A plain QFrame line draws in the WindowText colour, so setting that role gives the separator
// colour.
QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, AppStyle::color(AppColor::separator, AppStyle::appearance(*parent)));
    line->setPalette(palette);
    return line;
}

}  // namespace

OnboardingView::OnboardingView(std::shared_ptr<OnboardingModel> model, Executor& executor, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), executor_(executor) {
    // The window does not resize: 720 by 460.
    setFixedSize(width, height);
    auto* whole = new QHBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);

    sidebar_ = new QWidget(this);
    sidebar_->setFixedWidth(sidebarWidth);
    auto* list = new QVBoxLayout(sidebar_);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(2);
    list->addWidget(ControlStyle::plainLabel(L("Set up Vexmoor"), ControlStyle::bodySize, FontWeight::semibold, sidebar_));
    list->addSpacing(10);
    for (const auto step : OnboardingSteps::allCases) {
        // Each row's callback holds the model weakly and moves the model to that row's step.
        const std::weak_ptr<OnboardingModel> weak = model_;
        auto* label = new OnboardingStepLabel(
            step,
            [weak, step] {
                if (auto model = weak.lock()) model->go(step);
            },
            sidebar_);
        labels_.push_back(label);
        list->addWidget(label);
    }
    list->addStretch(1);
    whole->addWidget(sidebar_);
    whole->addWidget(divider(Qt::Vertical, this));

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // With widgetResizable set and no horizontal bar, the page always takes the area's width and
    // only scrolls vertically.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_, 1);
    column->addWidget(divider(Qt::Horizontal, this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    back_ = new QPushButton(QString::fromStdString(L("Back")), this);
    back_->setAutoDefault(false);
    footer->addWidget(back_);
    footer->addStretch(1);
    forward_ = new QPushButton(this);
    forward_->setAutoDefault(false);
    forward_->setDefault(true);
    footer->addWidget(forward_);
    column->addLayout(footer);
    whole->addLayout(column, 1);

    QObject::connect(back_, &QPushButton::clicked, this, [this] { model_->back(); });
    QObject::connect(forward_, &QPushButton::clicked, this, [this] { forward(); });
    // Return and the keypad's Enter both go forward, the same way as clicking the button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { forward(); });
    }

    // The view is notified only through this hook, and the destructor clears it so the model never
    // calls into a destroyed view.
    model_->didChange = [this] { scheduleRefresh(); };
    refresh();
}

OnboardingView::~OnboardingView() { model_->didChange = nullptr; }

// labels_ was filled in allCases order, so a step's index in allCases is its row's index.
OnboardingStepLabel& OnboardingView::stepLabel(OnboardingStep step) {
    const auto position = std::find(OnboardingSteps::allCases.begin(), OnboardingSteps::allCases.end(), step) -
                          OnboardingSteps::allCases.begin();
    return *labels_[static_cast<std::size_t>(position)];
}

// The flag holds further requests until the queued refresh runs; e.g. three model changes in one
// turn cause one refresh.
void OnboardingView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void OnboardingView::refresh() {
    // Cleared first, so a change made during this refresh schedules another one.
    refreshPending_ = false;
    const OnboardingStep step = model_->step();
    for (std::size_t n = 0; n < labels_.size(); ++n) {
        const auto shown = OnboardingSteps::allCases[n];
        labels_[n]->setState(model_->isComplete(shown), shown == step, model_->isAvailable(shown));
    }
    // The page is replaced only when the step changes, so refreshes within a step keep its widgets
    // and the recorder's state.
    if (!content_ || content_->step() != step) {
        auto* page = new QWidget;
        auto* padding = new QVBoxLayout(page);
        padding->setContentsMargins(24, 24, 24, 24);
        content_ = new OnboardingStepContent(model_, executor_, step, page);
        padding->addWidget(content_);
        // The old page goes with its widget, on a later turn.
        if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
        scroll_->setWidget(page);
    } else {
        content_->refresh();
    }
    const OnboardingFooter footer = OnboardingPages::footer(*model_);
    back_->setVisible(footer.showsBack);
    forward_->setText(QString::fromStdString(footer.forwardTitle));
}

// Reads the footer at the moment of the click, so the button and the Return shortcut always do the
// same thing.
void OnboardingView::forward() {
    if (OnboardingPages::footer(*model_).forwardFinishes)
        model_->finish();
    else
        model_->next();
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The sidebar paints no ground of its own, so the view fills its rectangle before the children
    // draw.
    painter.fillRect(sidebar_->geometry(), listGround(AppStyle::appearance(*this)));
}

QColor OnboardingView::listGround(Appearance appearance) {
    QColor ground = AppStyle::color(AppColor::label, appearance);
    // The label colour at 4% opacity, so the ground is slightly darker in light mode and slightly
    // lighter in dark mode.
    ground.setAlphaF(0.04f);
    return ground;
}

}  // namespace vexmoor
