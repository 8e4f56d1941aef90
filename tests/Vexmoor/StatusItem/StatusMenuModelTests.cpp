/*
 * Tests that StatusMenuModel turns an EngineStatus into an icon, symbol, tool tip, status lines
 * with their fixes and hotkey texts, that statusMenuEntries flattens a model into menu entries,
 * and that StatusMenuRefresh holds back menu rebuilds while the menu is open. The helpers build a
 * status whose only possible problem is its connection, a model with fixed palette and Stop
 * combos, and a text form of the entries, so a whole menu compares as a list of strings.
 */
#include "Vexmoor/StatusItem/StatusMenuModel.hpp"

#include "PaletteCore/Engine/EngineStatus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Icon = StatusMenuModel::Icon;
using Line = StatusMenuModel::StatusLine;

// Nothing wrong but the connection: no indicator line of its own.
EngineStatus statusMenuQuietStatus(ConnectionState connection) {
    EngineStatus status;
    status.connection = connection;
    // Granted Accessibility and an ok catalog add no indicator lines, so the connection line is
    // the only status line.
    status.accessibility = AccessibilityStatus::granted;
    status.catalog.state = CatalogStatus::State::ok();
    return status;
}

// Renders a combo as "key" plus its code, so the palette combo 35 reads "key35" in the expected
// titles.
std::string statusMenuDescribe(const KeyCombo& combo) { return "key" + std::to_string(combo.keyCode); }

// The first combo is the palette key ("Open Palette\tkey35") and the second the Stop key
// ("Stop\tkey47"); sequence set to true adds the Stop entry.
StatusMenuModel statusMenuModel(const EngineStatus& status, bool sequence = false) {
    return StatusMenuModel::make(status, KeyCombo{.keyCode = 35}, KeyCombo{.keyCode = 47}, sequence,
                                 statusMenuDescribe);
}

std::vector<std::string> statusMenuTitles(const StatusMenuModel& model) {
    std::vector<std::string> titles;
    for (const auto& entry : statusMenuEntries(model, statusMenuDescribe)) {
        if (entry.kind == StatusMenuEntry::Kind::separator) {
            titles.push_back("---");
            continue;
        }
        // Two spaces per indentation level, so a fix item one level deep reads "  Install Script".
        std::string title(entry.indentation * 2, ' ');
        title += entry.title;
        if (!entry.keyText.empty()) title += "\t" + entry.keyText;
        // Disabled entries get " (off)"; the status lines are disabled, their fix items are not.
        if (!entry.isEnabled()) title += " (off)";
        titles.push_back(title);
    }
    return titles;
}

// Every connection state gives exactly one status line, and only cubaseNotRunning dims the icon.
TEST(StatusMenuModelTest, EachConnectionStateHasItsIconToolTipAndFirstLine) {
    struct Case {
        ConnectionState state;
        Icon icon;
        const char* symbol;
        const char* message;
        std::optional<EngineFix> fix;
    } cases[] = {
        {ConnectionState::cubaseNotRunning, Icon::inactive, "command.square", "Cubase is not running", std::nullopt},
        {ConnectionState::multipleInstances, Icon::problem, "exclamationmark.square",
         "More than one Cubase is running: quit all but one", std::nullopt},
        {ConnectionState::scriptNotInstalled, Icon::setupNeeded, "arrow.down.square",
         "The MIDI Remote script is not installed", EngineFix::installScript()},
        {ConnectionState::waitingForScript, Icon::waiting, "ellipsis.rectangle",
         "Waiting for the script: reload scripts in the MIDI Remote Manager", EngineFix::openSettings("cubase")},
        {ConnectionState::scriptOutdated, Icon::outdated, "arrow.clockwise.square",
         "Cubase runs an outdated script: reload scripts in the MIDI Remote Manager",
         EngineFix::openSettings("cubase")},
        {ConnectionState::notResponding, Icon::problem, "exclamationmark.square", "Cubase is not responding",
         std::nullopt},
        {ConnectionState::connected, Icon::connected, "command.square", "Connected to Cubase", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto model = statusMenuModel(statusMenuQuietStatus(c.state));
        EXPECT_EQ(model.icon, c.icon);
        EXPECT_EQ(model.symbolName(), c.symbol);
        EXPECT_EQ(model.isDimmed(), c.state == ConnectionState::cubaseNotRunning);
        EXPECT_EQ(model.toolTip(), std::string("Vexmoor: ") + c.message);
        // ASSERT ends the whole test on a wrong count, so statusLines[0] below is never read out
        // of range.
        ASSERT_EQ(model.statusLines.size(), 1u);
        EXPECT_EQ(model.statusLines[0], (Line{c.message, c.fix}));
    }
}

// With a known installation, the major version is appended to the plain "Connected to Cubase"
// text.
TEST(StatusMenuModelTest, ConnectedNamesTheRunningCubase) {
    auto status = statusMenuQuietStatus(ConnectionState::connected);
    status.cubase = CubaseStatus{.installation = {.product = CubaseProduct::cubase, .majorVersion = 15}};
    EXPECT_EQ(StatusMenuModel::connectionText(status), "Connected to Cubase 15");
}

TEST(StatusMenuModelTest, IndicatorLinesInOrderWithTheirFixes) {
    const auto quickActionID = UUID::random();
    // Hotkeys default to unregistered, so an error status alone decides whether a line appears.
    const auto hotkey = [](HotkeyStatus::Purpose purpose, std::uint16_t code, std::optional<std::int32_t> error,
                           bool registered = false) {
        return HotkeyStatus{.purpose = purpose, .combo = {.keyCode = code}, .isRegistered = registered,
                            .errorStatus = error};
    };
    struct Case {
        const char* name;
        std::function<void(EngineStatus&)> edit;
        std::vector<Line> expected;
    } cases[] = {
        {"nothing wrong", [](EngineStatus&) {}, {}},
        {"a reload is wanted only while connected",
         [](EngineStatus& s) {
             // needsReload yields its line only while connected; under waitingForScript it adds
             // nothing.
             s.script.needsReload = true;
             s.connection = ConnectionState::waitingForScript;
         },
         {}},
        {"every problem at once, in the checking order",
         [&](EngineStatus& s) {
             s.connection = ConnectionState::connected;
             s.script.needsReload = true;
             s.accessibility = AccessibilityStatus::notGranted;
             s.catalog.state = CatalogStatus::State::missing();
             s.catalog.plugins = CatalogStatus::PluginsState::noCache;
             s.ports = PortsStatus::busy();
             s.documents = DocumentsAccess::denied;
             // Error -9878 gives the "taken by another app" text and -50 the "could not be
             // registered" text; a quick action's fix opens "quickActions" settings, every other
             // purpose "general".
             s.hotkeys = {hotkey(HotkeyStatus::Purpose::quickAction(quickActionID), 1, -9878),
                          hotkey(HotkeyStatus::Purpose::palette(), 2, -9878)};
         },
         {{"A newer script is installed: reload scripts in the MIDI Remote Manager",
           EngineFix::openMIDIRemoteManager()},
          // Linux offers neither fix: nothing to grant, no privacy settings.
          {"Accessibility not granted: selection and window are unknown", std::nullopt},
          {"Key Commands.xml not found: open and quit Cubase once", std::nullopt},
          {"No plug-in cache found: plug-ins are not listed", std::nullopt},
          {"The MIDI ports are in use by another process", std::nullopt},
          {"No access to Documents: the script cannot be installed", std::nullopt},
          {"Hotkey key1 is taken by another app", EngineFix::openSettings("quickActions")},
          {"Hotkey key2 is taken by another app", EngineFix::openSettings("general")}}},
        {"the other case of each pair",
         [&](EngineStatus& s) {
             s.accessibility = AccessibilityStatus::revoked;
             s.catalog.state = CatalogStatus::State::failed("bad XML");
             s.catalog.plugins = CatalogStatus::PluginsState::noAPI;
             s.ports = PortsStatus::failed("no memory");
             s.hotkeys = {hotkey(HotkeyStatus::Purpose::stop(), 3, -50)};
         },
         {{"Accessibility permission was revoked", std::nullopt},
          {"Could not read the key commands: bad XML", std::nullopt},
          {"This Cubase cannot insert plug-ins (15.0.20 or later needed)", std::nullopt},
          {"Could not create the MIDI ports: no memory", std::nullopt},
          {"Hotkey key3 could not be registered", EngineFix::openSettings("general")}}},
        {"a desktop without Accessibility says nothing of it",
         [](EngineStatus& s) { s.accessibility = AccessibilityStatus::unsupported; },
         {}},
        {"hot keys registered, or failed without a status, say nothing",
         [&](EngineStatus& s) {
             // A registered hotkey, or one with no error status, yields no line even with an error
             // code set.
             s.hotkeys = {hotkey(HotkeyStatus::Purpose::palette(), 4, -9878, true),
                          hotkey(HotkeyStatus::Purpose::runAgain(), 5, std::nullopt)};
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cubaseNotRunning base shows that indicatorLines leaves out the connection message:
        // the unedited case expects an empty list.
        auto status = statusMenuQuietStatus(ConnectionState::cubaseNotRunning);
        c.edit(status);
        // The comparison covers order too, so the expected vectors fix the checking order: reload,
        // Accessibility, catalog, plug-ins, ports, Documents, hotkeys.
        EXPECT_EQ(StatusMenuModel::indicatorLines(status, statusMenuDescribe), c.expected);
    }
}

// Command reads as "Ctrl", the key name is upper-cased ("p" becomes "P"), and a missing name falls
// back to "#" plus the key code.
TEST(StatusMenuModelTest, HotkeyTextFallsBackToTheKeyCode) {
    const KeyModifiers commandShift = KeyModifiers::command() | KeyModifiers::shift();
    EXPECT_EQ(StatusMenuModel::hotkeyText({.keyCode = 35, .modifiers = commandShift}, "p"), "Ctrl+Shift+P");
    EXPECT_EQ(StatusMenuModel::hotkeyText({.keyCode = 71, .modifiers = KeyModifiers::command()}, std::nullopt),
              "Ctrl+#71");
}

TEST(StatusMenuEntriesTest, MenusOfTheEdgeCases) {
    auto scriptMissing = statusMenuQuietStatus(ConnectionState::scriptNotInstalled);
    auto reload = statusMenuQuietStatus(ConnectionState::connected);
    // A reload wanted while connected adds a second disabled line with its Open MIDI Remote
    // Manager fix beneath it.
    reload.script.needsReload = true;
    struct Case {
        const char* name;
        StatusMenuModel model;
        std::vector<std::string> expected;
    } cases[] = {
        {"Cubase not running",
         statusMenuModel(statusMenuQuietStatus(ConnectionState::cubaseNotRunning)),
         {"Open Palette\tkey35", "---", "Cubase is not running (off)", "---", "Settings…\tCtrl+,", "Support Vexmoor…",
          "Quit Vexmoor\tCtrl+Q"}},
        {"script not installed",
         statusMenuModel(scriptMissing),
         {"Open Palette\tkey35", "---", "The MIDI Remote script is not installed (off)", "  Install Script", "---",
          "Settings…\tCtrl+,", "Support Vexmoor…", "Quit Vexmoor\tCtrl+Q"}},
        {"connected, a newer script waiting, a sequence running",
         statusMenuModel(reload, true),
         {"Open Palette\tkey35", "---", "Connected to Cubase (off)",
          "A newer script is installed: reload scripts in the MIDI Remote Manager (off)",
          "  Open MIDI Remote Manager", "---", "Stop\tkey47", "---", "Settings…\tCtrl+,", "Support Vexmoor…",
          "Quit Vexmoor\tCtrl+Q"}},
    };
    // Each menu has the palette item, a separator, the status section, an optional Stop section,
    // and then Settings, Support and Quit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusMenuTitles(c.model), c.expected);
    }
}

// The fault this guards against: an item that only knew its line's index ran
// another line's fix once the lines had moved.
TEST(StatusMenuEntriesTest, AFixItemCarriesItsOwnFix) {
    auto status = statusMenuQuietStatus(ConnectionState::connected);
    status.script.needsReload = true;
    // Denied Documents adds a status line with no fix, placed after the reload line.
    status.documents = DocumentsAccess::denied;
    const auto entries = statusMenuEntries(statusMenuModel(status), statusMenuDescribe);
    std::vector<EngineFix> fixes;
    for (const auto& entry : entries) {
        // A performFix entry carries its fix in the entry itself; dereferencing relies on every
        // such entry having one.
        if (entry.action == StatusMenuAction::performFix) fixes.push_back(*entry.fix);
    }
    EXPECT_EQ(fixes, std::vector<EngineFix>{EngineFix::openMIDIRemoteManager()})
        << "the Documents line has no fix to offer here";
}

TEST(StatusMenuRefreshTest, RebuildsWaitWhileTheMenuIsOpen) {
    StatusMenuRefresh refresh;
    const auto idle = statusMenuModel(statusMenuQuietStatus(ConnectionState::cubaseNotRunning));
    const auto connected = statusMenuModel(statusMenuQuietStatus(ConnectionState::connected));

    // The first offer has nothing to compare with, so both the icon and the menu are redrawn;
    // offering an equal model again redraws neither.
    auto redraw = refresh.offer(idle);
    EXPECT_TRUE(redraw.icon && redraw.menu) << "the first model draws both";
    redraw = refresh.offer(idle);
    EXPECT_FALSE(redraw.icon || redraw.menu) << "an equal model draws nothing";

    // While the menu is open, a changed model still updates the icon and current(), but the menu
    // rebuild waits.
    refresh.menuOpened();
    redraw = refresh.offer(connected);
    EXPECT_TRUE(redraw.icon);
    EXPECT_FALSE(redraw.menu) << "the open menu is not rebuilt";
    EXPECT_EQ(refresh.current(), connected);
    // menuClosed returns true when a rebuild was held back, and false after an open and close with
    // no change.
    EXPECT_TRUE(refresh.menuClosed()) << "the waiting change is applied on closing";
    refresh.menuOpened();
    EXPECT_FALSE(refresh.menuClosed()) << "nothing changed while open the second time";

    // Once the menu is closed, a different model again redraws both parts at once.
    redraw = refresh.offer(idle);
    EXPECT_TRUE(redraw.icon && redraw.menu);
}

}  // namespace
}  // namespace vexmoor
