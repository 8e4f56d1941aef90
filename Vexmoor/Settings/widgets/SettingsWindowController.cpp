#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/WindowFrame.hpp"
#include "Vexmoor/Settings/widgets/ProfilePanels.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace vexmoor {

// The top-level window: its close button goes through the controller's
// guard; a close the model asks for has already passed it.
class SettingsWindowController::Window final : public QWidget {
public:
    explicit Window(SettingsWindowController& controller) : controller_(&controller) {}

    // Kept until the window is deleted: a tab model may close the window
    // from inside one of its own calls.
    std::shared_ptr<SettingsModel> model;

    void closeConfirmed() {
        confirmed_ = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!confirmed_ && !controller_->windowShouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
        controller_->windowWillClose();
    }

private:
    SettingsWindowController* controller_;
    bool confirmed_ = false;
};

SettingsWindowController::SettingsWindowController(Dependencies dependencies) : d_(std::move(dependencies)) {}

SettingsWindowController::SettingsWindowController(std::shared_ptr<PaletteEngineAPI> engine,
                                                   std::shared_ptr<AppUpdater> updater, KeyComboFormatter formatter,
                                                   Executor& executor)
    : SettingsWindowController(Dependencies{
          .engine = std::move(engine),
          .windows = &RegularAppWindows::shared(),
          .makeSystem =
              [updater = std::move(updater)] {
                  SettingsSystem system = SettingsSystem::live();
                  system.updater = updater;
                  return system;
              },
          .formatter = std::move(formatter),
          .executor = &executor,
          .frames = &JSONFileDefaults::shared(),
          .views = withGeneralTabs(SettingsTabViews::standard(executor), executor),
      }) {}

SettingsWindowController::~SettingsWindowController() {
    if (window_) {
        windowWillClose();
    }
}

QWidget* SettingsWindowController::window() const { return window_; }

SettingsRootView* SettingsWindowController::rootView() const {
    return window_ ? window_->findChild<SettingsRootView*>() : nullptr;
}

void SettingsWindowController::show(const std::optional<std::string>& tab) {
    const std::optional<SettingsTab> requested = tab ? settingsTab(*tab) : std::nullopt;
    if (window_) {
        if (requested && *requested != model_->selectedTab()) model_->setSelectedTab(*requested);
        bringForward();
        return;
    }
    build(requested);
}

void SettingsWindowController::build(std::optional<SettingsTab> tab) {
    auto* window = new Window(*this);
    SettingsSystem system = d_.makeSystem();
    ProfilePanels::install(system, window);
    model_ = SettingsModel::make(d_.engine, std::move(system), d_.formatter);
    model_->setSelectedTab(tab.value_or(SettingsTab::general));
    model_->start();
    window->model = model_;

    auto* root = new SettingsRootView(model_, d_.views, *d_.executor, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    if (makeMenuBar_) layout->setMenuBar(makeMenuBar_(*window));
    window->setMinimumSize(root->minimumSize());
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    window->setWindowTitle(QString::fromStdString(L("Vexmoor Settings")));

    const auto saved = WindowFrame::read(*d_.frames, frameName);
    if (saved) {
        window->setGeometry(saved->x, saved->y, saved->width, saved->height);
    } else {
        window->resize(defaultWidth, defaultHeight);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // The model closes the window without asking again; the action does
    // not keep the window alive. The close waits for the next turn: the
    // tab model asking for it is still inside its own call.
    QPointer<Window> weakWindow(window);
    model_->setCloseWindow([weakWindow] {
        if (!weakWindow) return;
        QTimer::singleShot(0, weakWindow.data(), [weakWindow] {
            if (weakWindow) weakWindow->closeConfirmed();
        });
    });
    window_ = window;
    d_.windows->windowOpened();
    bringForward();
}

void SettingsWindowController::bringForward() {
    d_.windows->activateApp();
    window_->show();
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

bool SettingsWindowController::windowShouldClose() { return model_ ? model_->shouldClose() : true; }

void SettingsWindowController::closeForQuit(std::function<void()> quit) {
    if (!window_) {
        quit();
        return;
    }
    // The answer comes from inside the tab's own call: the window closes
    // and the quit goes on on the next turn. A window gone by then (the
    // app quit another way) takes the quit with it.
    QPointer<Window> weakWindow(window_);
    auto afterAnswer = [weakWindow, quit] {
        if (!weakWindow) return;
        QTimer::singleShot(0, weakWindow.data(), [weakWindow, quit] {
            if (weakWindow) weakWindow->closeConfirmed();
            quit();
        });
    };
    if (!model_->shouldCloseForQuit(std::move(afterAnswer))) {
        // A Quit from the tray may find the window behind others: bring it
        // forward so the user sees what holds the quit.
        bringForward();
        return;
    }
    windowWillClose();
    quit();
}

void SettingsWindowController::windowWillClose() {
    if (!window_) return;
    if (model_) {
        if (auto* macros = model_->existingTabModel(SettingsTab::macros)) macros->windowWillClose();
        model_->stop();
    }
    const QRect frame = window_->geometry();
    try {
        WindowFrame{frame.x(), frame.y(), frame.width(), frame.height()}.write(*d_.frames, frameName);
    } catch (const std::exception&) {
        // The next opening is centred again; nothing else is lost.
    }
    // The window goes on the next turn: this may run inside its close event.
    Window* closing = window_;
    window_ = nullptr;
    closing->hide();
    closing->deleteLater();
    model_.reset();
    d_.windows->windowClosed();
}

}  // namespace vexmoor
