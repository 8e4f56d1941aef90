/*
 * Builds the default settings for a build variant and converts settings to and from JSON. Encoding
 * writes every member under fixed keys with schema 1, leaving out only an unset runAgainHotkey.
 * Decoding starts from the variant's defaults and overwrites only the members present. Nested
 * groups go through readNested, so a missing or null group keeps its defaults, and an error inside
 * one is rethrown with the group's key.
 */
#include "PaletteCore/Persistence/Settings.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

namespace vexmoor {

Settings Settings::defaults(AppVariant variant) {
    Settings settings;
    // Only the hot key depends on the variant; every other member keeps its in-class default.
    settings.hotkey = defaultHotkey(variant);
    return settings;
}

Json JSONCodec<Settings::Position>::encode(const Settings::Position& p) {
    return JSONObjectWriter().set("x", p.x).set("y", p.y).take();
}

Settings::Position JSONCodec<Settings::Position>::decode(const Json& json) {
    JSONObjectReader r(json);
    // Both coordinates are required, so a stored position missing x or y fails the whole settings
    // read instead of defaulting to 0.
    return {.x = r.required<double>("x"), .y = r.required<double>("y")};
}

Json JSONCodec<Settings>::encode(const Settings& s) {
    const auto& p = s.palette;
    Json palette = JSONObjectWriter()
                       .set("rows", p.rows)
                       .set("width", p.width)
                       .set("theme", p.theme)
                       .set("escClearsFirst", p.escClearsFirst)
                       .set("commandPrefixes", p.commandPrefixes)
                       .set("showMenuPaths", p.showMenuPaths)
                       .set("showShortcuts", p.showShortcuts)
                       .set("rememberPosition", p.rememberPosition)
                       .set("positions", p.positions)
                       .take();
    // runAgainHotkey is the one member written with setOptional, so an unset value leaves its key
    // out; decode reads it back with optional, restoring the unset state.
    return JSONObjectWriter()
        .set("schema", Settings::schemaVersion)
        .set("hotkey", s.hotkey)
        .set("hotkeyScope", s.hotkeyScope)
        .setOptional("runAgainHotkey", s.runAgainHotkey)
        .set("stopHotkey", s.stopHotkey)
        .set("quickActions", s.quickActions)
        .set("palette", std::move(palette))
        .set("toasts", JSONObjectWriter().set("success", s.toasts.success).take())
        .set("plugins", JSONObjectWriter()
                            .set("openEditorAfterInsert", s.plugins.openEditorAfterInsert)
                            .set("defaultTarget", s.plugins.defaultTarget)
                            .take())
        .set("learning", JSONObjectWriter().set("enabled", s.learning.enabled).take())
        .set("script", JSONObjectWriter().set("slotViewers", s.script.slotViewers).take())
        .take();
}

namespace {

// A nested member read by `read` when present and not null.
template <class F>
void readNested(const JSONObjectReader& r, std::string_view key, F read) {
    // A missing or null group returns without calling read, leaving every member of that group at
    // its default.
    const Json* value = r.find(key);
    if (!value || value->is_null()) return;
    try {
        read(JSONObjectReader(*value));
    } catch (const DecodingError& e) {
        // The error is rethrown through within(key) with the group's key, such as "palette" for a
        // bad "rows".
        throw e.within(key);
    }
}

}  // namespace

Settings Settings::decode(const Json& json, AppVariant variant) {
    JSONObjectReader r(json);
    Settings s = defaults(variant);
    // Each value call passes the current default as the fallback, so a missing member keeps it
    // while wrong content throws and fails the whole read.
    s.hotkey = r.value("hotkey", s.hotkey);
    s.hotkeyScope = r.value("hotkeyScope", s.hotkeyScope);
    // Unlike the other members, an absent runAgainHotkey stays unset rather than taking a default.
    s.runAgainHotkey = r.optional<KeyCombo>("runAgainHotkey");
    s.stopHotkey = r.value("stopHotkey", s.stopHotkey);
    s.quickActions = r.value("quickActions", s.quickActions);
    readNested(r, "palette", [&](const JSONObjectReader& p) {
        auto& d = s.palette;
        d.rows = p.value("rows", d.rows);
        d.width = p.value("width", d.width);
        d.theme = p.value("theme", d.theme);
        d.escClearsFirst = p.value("escClearsFirst", d.escClearsFirst);
        d.commandPrefixes = p.value("commandPrefixes", d.commandPrefixes);
        d.showMenuPaths = p.value("showMenuPaths", d.showMenuPaths);
        d.showShortcuts = p.value("showShortcuts", d.showShortcuts);
        d.rememberPosition = p.value("rememberPosition", d.rememberPosition);
        d.positions = p.value("positions", d.positions);
    });
    readNested(r, "toasts",
               [&](const JSONObjectReader& t) { s.toasts.success = t.value("success", s.toasts.success); });
    readNested(r, "plugins", [&](const JSONObjectReader& p) {
        s.plugins.openEditorAfterInsert = p.value("openEditorAfterInsert", s.plugins.openEditorAfterInsert);
        s.plugins.defaultTarget = p.value("defaultTarget", s.plugins.defaultTarget);
    });
    readNested(r, "learning",
               [&](const JSONObjectReader& l) { s.learning.enabled = l.value("enabled", s.learning.enabled); });
    readNested(r, "script",
               [&](const JSONObjectReader& c) { s.script.slotViewers = c.value("slotViewers", s.script.slotViewers); });
    return s;
}

}  // namespace vexmoor
