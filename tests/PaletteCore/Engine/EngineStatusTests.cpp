#include "PaletteCore/Engine/EngineStatus.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

const UUID quickActionA = *UUID::parse("11111111-2222-3333-4444-555555555555");
const UUID quickActionB = *UUID::parse("11111111-2222-3333-4444-555555555556");

// Every optional part present.
EngineStatus fullStatus() {
    ScriptHello hello{.proto = 2, .scriptRev = 3, .hash = "0badf00d", .insertSlots = 16};
    hello.features = {"pluginManager"};
    return {
        .connection = ConnectionState::connected,
        .cubase = CubaseStatus{.installation = {.bundleIdentifier = "com.steinberg.cubase14", .majorVersion = 14},
                               .pid = 812,
                               .architecture = CubaseArchitecture::arm64,
                               .language = "de",
                               .preferencesDirectory = "/home/u/Library/Preferences/Cubase 14"},
        .script = {.isInstalled = true, .installedHash = "0badf00d", .loaded = hello},
        .catalog = {.state = CatalogStatus::State::ok(), .commandCount = 2400, .builtAt = Date{} + 90s},
        .hotkeys = {{.purpose = HotkeyStatus::Purpose::palette(), .combo = {49, KeyModifiers::command()}},
                    {.purpose = HotkeyStatus::Purpose::quickAction(quickActionA), .combo = {1, {}}}},
        .menuMap = MenuMapStatus{.mappedCommands = 0, .totalCommands = 0},
    };
}

TEST(EngineStatus, ADefaultStatusIsTheOneBeforeStart) {
    const EngineStatus status;
    EXPECT_EQ(status.connection, ConnectionState::cubaseNotRunning);
    EXPECT_FALSE(status.cubase);
    EXPECT_EQ(status.script, ScriptStatus{});
    EXPECT_FALSE(status.script.isInstalled || status.script.loaded || status.script.needsReload);
    EXPECT_EQ(status.catalog.state, CatalogStatus::State::loading());
    EXPECT_EQ(status.catalog.plugins, CatalogStatus::PluginsState::ok);
    EXPECT_EQ(status.catalog.commandCount + status.catalog.pluginCount, 0);
    EXPECT_EQ(status.ports, PortsStatus::ok());
    EXPECT_EQ(status.accessibility, AccessibilityStatus::notGranted);
    EXPECT_EQ(status.documents, DocumentsAccess::unknown);
    EXPECT_TRUE(status.hotkeys.empty());
    EXPECT_FALSE(status.menuMap);
    EXPECT_EQ(status.launchAtLogin, LaunchAtLoginStatus::disabled);
}

// A change of any one part makes another status: that is what decides
// whether the engine announces it. Equal statuses hash alike.
TEST(EngineStatus, AnyChangedPartMakesAnotherStatus) {
    const EngineStatus base = fullStatus();
    EXPECT_EQ(std::hash<EngineStatus>{}(base), std::hash<EngineStatus>{}(fullStatus()));

    const struct {
        const char* name;
        std::function<void(EngineStatus&)> change;
    } rows[] = {
        {"connection", [](auto& s) { s.connection = ConnectionState::notResponding; }},
        {"no cubase", [](auto& s) { s.cubase.reset(); }},
        {"language absent", [](auto& s) { s.cubase->language.reset(); }},
        {"pid", [](auto& s) { s.cubase->pid = 813; }},
        {"frontmost", [](auto& s) { s.cubase->isFrontmost = true; }},
        {"script folder", [](auto& s) { s.cubase->scriptDirectory = "/elsewhere"; }},
        {"preferences folder", [](auto& s) { s.cubase->preferencesDirectory += "/"; }},
        {"installation", [](auto& s) { s.cubase->installation.version = "14.0.20"; }},
        {"hello bind errors", [](auto& s) { s.script.loaded->bindErrors = {7}; }},
        {"hello features", [](auto& s) { s.script.loaded->features.insert("slotViewers"); }},
        {"no hello", [](auto& s) { s.script.loaded.reset(); }},
        {"needs reload", [](auto& s) { s.script.needsReload = true; }},
        {"installed hash", [](auto& s) { s.script.installedHash = "0BADF00D"; }},
        {"catalog failed", [](auto& s) { s.catalog.state = CatalogStatus::State::failed("x"); }},
        {"catalog missing", [](auto& s) { s.catalog.state = CatalogStatus::State::missing(); }},
        {"plug-ins", [](auto& s) { s.catalog.plugins = CatalogStatus::PluginsState::noAPI; }},
        {"built at", [](auto& s) { s.catalog.builtAt = *s.catalog.builtAt + DateTicks(1); }},
        {"fingerprint", [](auto& s) { s.catalog.fingerprint = "f"; }},
        {"ports busy", [](auto& s) { s.ports = PortsStatus::busy(); }},
        {"accessibility", [](auto& s) { s.accessibility = AccessibilityStatus::revoked; }},
        {"documents", [](auto& s) { s.documents = DocumentsAccess::denied; }},
        {"hot keys reordered", [](auto& s) { std::swap(s.hotkeys[0], s.hotkeys[1]); }},
        {"quick action", [](auto& s) { s.hotkeys[1].purpose = HotkeyStatus::Purpose::quickAction(quickActionB); }},
        {"registered", [](auto& s) { s.hotkeys[0].isRegistered = true; }},
        {"error status", [](auto& s) { s.hotkeys[0].errorStatus = -9878; }},
        {"combo", [](auto& s) { s.hotkeys[0].combo.modifiers = KeyModifiers::control(); }},
        {"no menu map", [](auto& s) { s.menuMap.reset(); }},
        {"menu map count", [](auto& s) { s.menuMap->mappedCommands = 1; }},
        {"login item", [](auto& s) { s.launchAtLogin = LaunchAtLoginStatus::enabled; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineStatus changed = fullStatus();
        row.change(changed);
        EXPECT_NE(changed, base);
        EXPECT_NE(std::hash<EngineStatus>{}(changed), std::hash<EngineStatus>{}(base));
    }
}

TEST(EngineStatus, PayloadsCountOnlyForTheCasesThatCarryThem) {
    using State = CatalogStatus::State;
    EXPECT_EQ(State::failed("x"), State::failed("x"));
    EXPECT_NE(State::failed("x"), State::failed("y"));
    EXPECT_NE(State::failed(""), State::missing());
    EXPECT_NE(PortsStatus::failed("x"), PortsStatus::failed("y"));
    EXPECT_EQ(HotkeyStatus::Purpose::palette(), HotkeyStatus::Purpose::palette());
    EXPECT_NE(HotkeyStatus::Purpose::quickAction(quickActionA), HotkeyStatus::Purpose::quickAction(quickActionB));

    // A stale payload under another case changes neither equality nor hash.
    const State staleOk{State::Kind::ok, "old failure"};
    EXPECT_EQ(staleOk, State::ok());
    EXPECT_EQ(std::hash<State>{}(staleOk), std::hash<State>{}(State::ok()));
    const HotkeyStatus::Purpose staleStop{HotkeyStatus::Purpose::Kind::stop, quickActionA};
    EXPECT_EQ(staleStop, HotkeyStatus::Purpose::stop());
    EXPECT_EQ(std::hash<HotkeyStatus::Purpose>{}(staleStop),
              std::hash<HotkeyStatus::Purpose>{}(HotkeyStatus::Purpose::stop()));
}

TEST(EngineStatus, TextValuesConvertExactly) {
    EXPECT_EQ(fromString<CatalogStatus::PluginsState>("noAPI"), CatalogStatus::PluginsState::noAPI);
    EXPECT_EQ(fromString<CatalogStatus::PluginsState>("noCache"), CatalogStatus::PluginsState::noCache);
    for (const char* text : {"noapi", "NoAPI", "NOAPI", " noAPI", ""})
        EXPECT_EQ(fromString<CatalogStatus::PluginsState>(text), std::nullopt) << text;
    EXPECT_EQ(fromString<DocumentsAccess>("denied"), DocumentsAccess::denied);
    EXPECT_EQ(fromString<DocumentsAccess>("Denied"), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
