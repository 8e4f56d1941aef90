#pragma once

// Stand-ins for the settings window's tests: an in-memory defaults store,
// hooks that record what they were asked, and an engine that forwards to
// the preview engine except for the calls a test makes fail.

#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/InterfaceTranslations.hpp"
#include "Vexmoor/Settings/SettingsSystem.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "support/ForwardingEngine.hpp"
#include "support/LearningTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <QAbstractButton>
#include <QMessageBox>

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::settingskit {

// Cubase 14 running with an outdated script and a catalog; no
// Accessibility (Linux) and a copy that is not installed.
inline EngineStatus busyEngineStatus() {
    EngineStatus status;
    status.connection = ConnectionState::scriptOutdated;
    CubaseStatus cubase;
    cubase.installation.majorVersion = 14;
    cubase.installation.version = "14.0.20";
    cubase.architecture = CubaseArchitecture::x86_64;
    cubase.language = "Deutsch";
    cubase.preferencesDirectory = "/home/ana/Library/Preferences/Cubase 14";
    cubase.scriptDirectory = "/home/ana/Documents/Steinberg/Cubase/MIDI Remote/Driver Scripts/Local/Vexmoor";
    status.cubase = cubase;
    status.script.isInstalled = true;
    status.script.loaded = ScriptHello{.proto = 2, .scriptRev = 5, .bindErrors = {4, 9}};
    status.documents = DocumentsAccess::granted;
    status.catalog = {.state = CatalogStatus::State::ok(),
                      .commandCount = 2410,
                      .pluginCount = 318,
                      .fingerprint = "9f2c41d07ab3",
                      .builtAt = test::secondsAfter1970(1.78e9)};
    status.accessibility = AccessibilityStatus::unsupported;
    status.launchAtLogin = LaunchAtLoginStatus::notInstalled;
    return status;
}

class KitDefaults final : public AppDefaults {
public:
    std::map<std::string, Json, std::less<>> stored;

    Json value(std::string_view key) const override {
        const auto found = stored.find(key);
        return found == stored.end() ? Json() : found->second;
    }
    void set(std::string_view key, const Json& value) override {
        if (value.is_null())
            stored.erase(std::string(key));
        else
            stored[std::string(key)] = value;
    }
};

// What the hooks were asked, in order, as short words ("openURL <url>").
struct KitSystem {
    KitDefaults defaults;
    // The store of the preferences when not `defaults`: a file store
    // whose writes a test can refuse.
    AppDefaults* preferences = nullptr;
    std::shared_ptr<AppUpdater> updater;
    std::vector<std::string> calls;
    std::exception_ptr relaunchError;
    std::optional<std::filesystem::path> chosenFile;

    SettingsSystem make() {
        SettingsSystem system;
        AppDefaults* store = preferences ? preferences : &defaults;
        system.language = LanguagePreference{store};
        system.menuBarIcon = MenuBarIconPreference{store, [this] { calls.push_back("menuBarIconChanged"); }};
        system.profileFolder = ProfileFolderPreference{store};
        system.updater = updater;
        system.canRelaunch = true;
        system.prepareRelaunch = [this] {
            calls.push_back("prepareRelaunch");
            if (relaunchError) std::rethrow_exception(relaunchError);
        };
        system.openLoginItemsSettings = [this] { calls.push_back("openLoginItemsSettings"); };
        system.reveal = [this](const std::filesystem::path& p) { calls.push_back("reveal " + p.string()); };
        system.openURL = [this](const std::string& url) { calls.push_back("openURL " + url); };
        system.chooseExportDestination = [this](SettingsSystem::FileChoice done) {
            calls.push_back("chooseExportDestination");
            done(chosenFile);
        };
        system.chooseImportSource = [this](SettingsSystem::FileChoice done) {
            calls.push_back("chooseImportSource");
            done(chosenFile);
        };
        return system;
    }
};

// The preview engine, except that a call named in `failures` throws its
// error before reaching it: a failed write changes nothing, as the real
// engine's refused writes do. `calls` counts every named call.
class FailingEngine final : public test::ForwardingEngine {
public:
    explicit FailingEngine(std::shared_ptr<PreviewEngine> inner)
        : ForwardingEngine(inner), preview_(std::move(inner)) {}

    PreviewEngine& inner() { return *preview_; }
    std::map<std::string, std::exception_ptr> failures;
    std::map<std::string, int> calls;
    // Whether each export asked for the usage history, in order.
    std::vector<bool> exportsWithUsage;

    ObserverToken addObserver(ChangeHandler handler) override {
        count("addObserver");
        return ForwardingEngine::addObserver(std::move(handler));
    }
    void removeObserver(ObserverToken token) override {
        count("removeObserver");
        ForwardingEngine::removeObserver(token);
    }
    void updateSettings(const std::function<void(Settings&)>& edit) override {
        check("updateSettings");
        ForwardingEngine::updateSettings(edit);
    }
    void updateLibrary(const std::function<void(Library&)>& edit) override {
        check("updateLibrary");
        ForwardingEngine::updateLibrary(edit);
    }
    void saveMacro(UserMacro macro) override {
        check("saveMacro");
        ForwardingEngine::saveMacro(std::move(macro));
    }
    void deleteMacro(UUID id) override {
        check("deleteMacro");
        ForwardingEngine::deleteMacro(id);
    }
    void saveChain(PluginChain chain) override {
        check("saveChain");
        ForwardingEngine::saveChain(std::move(chain));
    }
    void deleteChain(UUID id) override {
        check("deleteChain");
        ForwardingEngine::deleteChain(id);
    }
    Task<PluginChain> saveInsertsAsChain(std::string name) override {
        check("saveInsertsAsChain");
        return ForwardingEngine::saveInsertsAsChain(std::move(name));
    }
    void cancelMacroRecording() override {
        count("cancelMacroRecording");
        ForwardingEngine::cancelMacroRecording();
    }
    void clearLearning() override {
        check("clearLearning");
        ForwardingEngine::clearLearning();
    }
    void exportProfile(const std::filesystem::path& file, bool includeUsage) override {
        check("exportProfile");
        exportsWithUsage.push_back(includeUsage);
        ForwardingEngine::exportProfile(file, includeUsage);
    }
    void importProfile(const std::filesystem::path& file) override {
        check("importProfile");
        ForwardingEngine::importProfile(file);
    }
    // The asynchronous calls fail when awaited, as the engine's do.
    Task<FailedParts> installScript() override { return failOr("installScript", ForwardingEngine::installScript()); }
    Task<FailedParts> regenerate(bool install) override {
        return failOr("regenerate", ForwardingEngine::regenerate(install));
    }
    Task<FailedParts> optimizeHotCommands() override {
        return failOr("optimizeHotCommands", ForwardingEngine::optimizeHotCommands());
    }
    Task<void> openMIDIRemoteManager() override {
        return failOr("openMIDIRemoteManager", ForwardingEngine::openMIDIRemoteManager());
    }
    void setLaunchAtLogin(bool enabled) override {
        check("setLaunchAtLogin");
        ForwardingEngine::setLaunchAtLogin(enabled);
    }
    void quit() override {
        count("quit");
        ForwardingEngine::quit();
    }

private:
    void count(const std::string& name) { ++calls[name]; }
    void check(const std::string& name) {
        count(name);
        if (const auto found = failures.find(name); found != failures.end()) std::rethrow_exception(found->second);
    }
    template <class T>
    Task<T> failOr(std::string name, Task<T> work) {
        count(name);
        const auto found = failures.find(name);
        if (found == failures.end()) return work;
        return thrower<T>(found->second);
    }
    template <class T>
    static Task<T> thrower(std::exception_ptr error) {
        std::rethrow_exception(error);
        co_return T();
    }

    std::shared_ptr<PreviewEngine> preview_;
};

// The window's dependencies as the app gives them, every tab's view
// included, over the kit's system and frames.
inline SettingsWindowController::Dependencies windowDependencies(std::shared_ptr<PaletteEngineAPI> engine,
                                                                 RegularAppWindows& windows, KitSystem& system,
                                                                 Executor& executor, AppDefaults& frames,
                                                                 KeyComboFormatter formatter) {
    return {
        .engine = std::move(engine),
        .windows = &windows,
        .makeSystem = [&system] { return system.make(); },
        .formatter = std::move(formatter),
        .executor = &executor,
        .frames = &frames,
        .views = withGeneralTabs(SettingsTabViews::standard(executor), executor),
    };
}

// The width of a tab in a settings window `windowWidth` wide: the window's
// less the sidebar and its divider.
constexpr int tabWidthInWindow(int windowWidth) { return windowWidth - SettingsRootView::sidebarWidth - 1; }
// A tab's width in the window at its first width and at its narrowest.
constexpr int firstTabWidth = tabWidthInWindow(SettingsWindowController::defaultWidth);
constexpr int narrowestTabWidth = tabWidthInWindow(SettingsRootView::minimumContentSize.width());

// The button of `question` that reads `text`, or none.
inline QAbstractButton* buttonReading(QMessageBox& question, const QString& text) {
    for (QAbstractButton* button : question.buttons())
        if (button->text() == text) return button;
    return nullptr;
}

// Clicks the button of `question` that plays `role`, or that reads
// `text`, as the user answers; whether `question` has one.
[[nodiscard]] inline bool answer(QMessageBox& question, QMessageBox::ButtonRole role) {
    for (QAbstractButton* button : question.buttons())
        if (question.buttonRole(button) == role) {
            button->click();
            return true;
        }
    return false;
}
[[nodiscard]] inline bool answer(QMessageBox& question, const QString& text) {
    QAbstractButton* button = buttonReading(question, text);
    if (button) button->click();
    return button != nullptr;
}

// The interface in `language`, with its dates and numbers, from the
// shipped translations as the app shows them at launch, while it lives.
class ShownLanguage {
public:
    explicit ShownLanguage(AppLanguage language)
        : saved_(Localization::bundle()), savedNumbers_(Localization::numberLocale()) {
        InterfaceTranslations::show(InterfaceTranslations::load(language, test::sourcePath("resources/translations")));
    }
    ~ShownLanguage() {
        Localization::setBundle(saved_);
        Localization::setNumberLocale(savedNumbers_);
        QLocale::setDefault(savedLocale_);
    }
    ShownLanguage(const ShownLanguage&) = delete;
    ShownLanguage& operator=(const ShownLanguage&) = delete;

private:
    Localization::Bundle saved_;
    std::optional<std::string> savedNumbers_;
    QLocale savedLocale_;
};

}  // namespace vexmoor::settingskit
