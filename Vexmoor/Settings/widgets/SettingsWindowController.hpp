#pragma once

#include "Vexmoor/Controls/KeyComboFormatter.hpp"
#include "Vexmoor/Settings/SettingsSystem.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMenuBar;
class QWidget;

namespace vexmoor {

class AppDefaults;
class AppUpdater;
class Executor;
class PaletteEngineAPI;
class RegularAppWindows;
class SettingsModel;
class SettingsRootView;

// Owns the settings window: builds it with a new model on the first
// request, brings it forward on later ones, and drops window and model when
// it closes, so every opening starts from the engine's state. The window's
// frame is remembered under "VexmoorSettings". Main thread only.
class SettingsWindowController {
public:
    static constexpr std::string_view frameName = "VexmoorSettings";
    static constexpr int defaultWidth = 860;
    static constexpr int defaultHeight = 600;

    struct Dependencies {
        std::shared_ptr<PaletteEngineAPI> engine;
        RegularAppWindows* windows = nullptr;
        std::function<SettingsSystem()> makeSystem;
        KeyComboFormatter formatter;
        Executor* executor = nullptr;  // the banner's timer
        AppDefaults* frames = nullptr;  // where the window's frame is kept
        SettingsTabViews views;
    };

    explicit SettingsWindowController(Dependencies dependencies);
    // The app's form: the shared window count, the live hooks with the
    // app's updater, the shared defaults and the standard tab views.
    SettingsWindowController(std::shared_ptr<PaletteEngineAPI> engine, std::shared_ptr<AppUpdater> updater,
                             KeyComboFormatter formatter, Executor& executor);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Shows the window, on the tab with that identifier when it names one;
    // an unknown identifier is ignored.
    void show(const std::optional<std::string>& tab = std::nullopt);

    // The window's own close button: false keeps it open (the tab holding
    // unsaved work is shown and asks, or shows its editor sheet again).
    bool windowShouldClose();
    // Tears the window and the model down, keeping its frame; the window
    // deletes itself on the next turn of the event loop. A quit that cannot
    // ask (a signal, `vexmoor quit`) ends here too.
    void windowWillClose();
    // A Quit the user picked asks what the close button asks. With no
    // window, or one that may close (it closes), `quit` runs at once.
    // Over unsaved work the window stays and its tab asks the user: after
    // the Macros tab's Save or Discard, or the Save of an editor sheet shown
    // again, with nothing else unsaved, the window closes and `quit` runs,
    // on a later turn; Cancel or a Save that fails keep the window open and
    // the app running. Asking again while the question is up asks nothing
    // more.
    void closeForQuit(std::function<void()> quit);

    // The app's menu bar, made anew for each window: this desktop has no
    // global menu bar, so the settings window carries the app's menu.
    void setMenuBar(std::function<QMenuBar*(QWidget& window)> make) { makeMenuBar_ = std::move(make); }

    QWidget* window() const;
    SettingsRootView* rootView() const;
    const std::shared_ptr<SettingsModel>& model() const { return model_; }

private:
    class Window;
    void build(std::optional<SettingsTab> tab);
    void bringForward();

    Dependencies d_;
    std::function<QMenuBar*(QWidget& window)> makeMenuBar_;
    Window* window_ = nullptr;
    std::shared_ptr<SettingsModel> model_;
};

}  // namespace vexmoor
