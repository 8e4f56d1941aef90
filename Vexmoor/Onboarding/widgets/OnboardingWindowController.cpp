/*
 * Opens the setup window on demand and ties its lifetime to a fresh OnboardingModel. show() either
 * brings the open window forward or builds a new model with its own SystemAccessibilityWatcher and
 * a new OnboardingView, then starts the model. An event filter watches the window; on its Close
 * event the controller closes the model, schedules the window's deletion and tells
 * RegularAppWindows it is gone. The model's onFinish only closes the window, so finishing and
 * closing by hand both tear down along that one path.
 */
#include "Vexmoor/Onboarding/widgets/OnboardingWindowController.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Onboarding/AccessibilityWatching.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingView.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace vexmoor {

OnboardingWindowController::OnboardingWindowController(std::shared_ptr<PaletteEngineAPI> engine,
                                                       RegularAppWindows& windows, Executor& executor,
                                                       KeyComboFormatter formatter,
                                                       OnboardingModel::TrustCheck isTrusted)
    : engine_(std::move(engine)),
      windows_(windows),
      executor_(executor),
      formatter_(std::move(formatter)),
      isTrusted_(std::move(isTrusted)) {}

// The filter is removed before the delete so the controller, which is going away, is not called
// back during the window's teardown.
OnboardingWindowController::~OnboardingWindowController() {
    if (window_) {
        window_->removeEventFilter(this);
        delete window_.data();
    }
    if (model_) model_->close();
}

void OnboardingWindowController::show() {
    if (window_) {
        windows_.activateApp();
        window_->raise();
        window_->activateWindow();
        return;
    }
    // Every opening builds a new model and watcher, so no progress carries over from an earlier
    // window.
    model_ = OnboardingModel::make(engine_, std::make_shared<SystemAccessibilityWatcher>(executor_), formatter_,
                                   isTrusted_);
    auto* window = new OnboardingView(model_, executor_);
    window->setWindowTitle(QString::fromStdString(L("Set up Vexmoor")));
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint);
    window->installEventFilter(this);
    // onFinish holds the window through a QPointer and does nothing once it is gone.
    QPointer<OnboardingView> weakWindow = window;
    model_->onFinish = [weakWindow] {
        if (weakWindow) weakWindow->close();
    };
    model_->start();
    window_ = window;
    windows_.windowOpened();
    // Centres the window on the primary screen's available area; with no screen, the window keeps
    // its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

bool OnboardingWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The base call returns false, so the Close event still reaches the window and the close goes
    // ahead.
    if (event->type() == QEvent::Close && window_ && watched == window_.data()) windowWillClose();
    return QObject::eventFilter(watched, event);
}

// Runs inside the window's own close handling, hence deleteLater; clearing window_ and model_
// makes the next show() build everything anew.
void OnboardingWindowController::windowWillClose() {
    // Without onFinish: the window is closing already.
    if (model_) model_->close();
    window_->removeEventFilter(this);
    window_->deleteLater();
    window_ = nullptr;
    model_.reset();
    windows_.windowClosed();
}

}  // namespace vexmoor
