/*
 * Builds the live Linux SettingsSystem: preferences over the shared JSON defaults store, plus
 * callbacks that relaunch the app, open folders and URLs, and reveal files. A process-wide
 * observer slot lets the app shell learn of menu-bar icon changes. The icon preference reads this
 * slot on every change, so an observer installed after live() still receives calls. Revealing
 * hands showInFileManager and openFolder to revealItem.
 */
#include "PaletteServices/System/DesktopOpener.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/LoginItem.hpp"
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "Vexmoor/Settings/AppRelauncher.hpp"
#include "Vexmoor/Settings/SettingsSystem.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QUrl>

namespace vexmoor {
namespace {

// A function-local static, so the slot exists before any caller sets it, whatever the order of
// static initialization.
std::function<void()>& menuBarIconObserver() {
    static std::function<void()> observer;
    return observer;
}

// Asks the desktop's file manager to show the item selected; `refused`
// runs when no file manager answers the call or it fails.
void showInFileManager(const std::filesystem::path& item, std::function<void()> refused) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        refused();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(item.string())).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    // The call is asynchronous, so nothing waits on the bus. The watcher is allocated on the heap
    // and deletes itself once finished, and refused is captured by value so that it outlives this
    // function.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [refused](QDBusPendingCallWatcher* done) {
        if (done->isError()) refused();
        done->deleteLater();
    });
}

void openFolder(const std::filesystem::path& folder) { DesktopOpener().openFolder(folder); }

}  // namespace

void setMenuBarIconObserver(std::function<void()> observer) { menuBarIconObserver() = std::move(observer); }

SettingsSystem SettingsSystem::live() {
    AppDefaults& defaults = JSONFileDefaults::shared();
    SettingsSystem system;
    system.language = LanguagePreference{&defaults};
    // launchLanguage stays fixed for the life of the process, while language reflects later
    // writes.
    system.launchLanguage = LanguagePreference::atLaunch();
    system.profileFolder = ProfileFolderPreference{&defaults};
    system.menuBarIcon = MenuBarIconPreference{&defaults, [] {
                                                   // The observer is looked up when the callback runs
                                                   // rather than captured here, so the one set later by
                                                   // setMenuBarIconObserver is the one called; an empty
                                                   // slot is skipped.
                                                   if (const auto& observer = menuBarIconObserver()) observer();
                                               }};
    system.canRelaunch = AppRelauncher::canRelaunch(AppRelauncher::currentExecutable());
    system.prepareRelaunch = [] { AppRelauncher::prepare(); };
    // Autostart entries never need approval here; the nearest thing to a
    // login items pane is the folder that holds them.
    system.openLoginItemsSettings = [] {
        const auto folder = LoginItem::autostartFile(LoginItem::Environment::current()).parent_path();
        std::error_code error;
        // The error_code overload keeps a failure from throwing: it is logged, and the folder is
        // still opened.
        std::filesystem::create_directories(folder, error);
        if (error) Log("settings").error("autostart folder not created: " + error.message());
        openFolder(folder);
    };
    system.reveal = [](const std::filesystem::path& item) { revealItem(item, showInFileManager, openFolder); };
    system.openURL = [](const std::string& url) { DesktopOpener().openURL(url); };
    return system;
}

}  // namespace vexmoor
