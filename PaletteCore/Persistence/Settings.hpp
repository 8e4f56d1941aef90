/*
 * Declares the user's configuration as plain value types with in-class defaults, the name tables
 * its enums use, the codecs for Position and Settings, and the hashing of every member. empty()
 * gives the current variant's defaults, which the data-folder frame uses when there is no usable
 * file. Settings::decode takes an explicit variant, so tests can choose whose defaults fill the
 * gaps.
 */
#pragma once

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Model/QuickAction.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The user's configuration ("settings.json"). Every member has a default and
// a missing or null member keeps it; wrong content fails the whole read.
struct Settings {
    enum class HotkeyScope { frontmost, running };
    enum class Theme { system, light, dark };
    enum class PluginTarget { afterLast, firstGap };

    // The palette's top-left corner in screen coordinates (y grows upwards).
    struct Position {
        double x = 0;
        double y = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };

    struct Palette {
        // A new document has 9 rows and a width of 680; both are stored as integers.
        std::int64_t rows = 9;
        std::int64_t width = 680;
        Theme theme = Theme::system;
        bool escClearsFirst = false;
        // A new document has the single prefix "/"; an empty list read from a file stays empty,
        // because only a missing or null member falls back.
        std::vector<std::string> commandPrefixes = {"/"};
        bool showMenuPaths = true;
        bool showShortcuts = true;
        bool rememberPosition = true;
        // std::map keeps the display keys sorted, and equality and hashing compare the whole map.
        std::map<std::string, Position> positions;  // by display key
        friend bool operator==(const Palette&, const Palette&) = default;
    };
    struct Toasts {
        bool success = true;
        friend bool operator==(const Toasts&, const Toasts&) = default;
    };
    struct Plugins {
        bool openEditorAfterInsert = false;
        PluginTarget defaultTarget = PluginTarget::afterLast;
        friend bool operator==(const Plugins&, const Plugins&) = default;
    };
    struct Learning {
        bool enabled = true;
        friend bool operator==(const Learning&, const Learning&) = default;
    };
    struct Script {
        bool slotViewers = false;
        friend bool operator==(const Script&, const Script&) = default;
    };

    // Uses the current build variant; defaults(variant) overwrites this for another variant.
    KeyCombo hotkey = defaultHotkey();
    HotkeyScope hotkeyScope = HotkeyScope::frontmost;
    // No default: absent means there is no run-again hot key, and encode leaves its key out.
    std::optional<KeyCombo> runAgainHotkey;
    KeyCombo stopHotkey = defaultStopHotkey();
    std::vector<QuickAction> quickActions;
    Palette palette;
    Toasts toasts;
    Plugins plugins;
    Learning learning;
    Script script;

    // Written as "schema" by the codec's encode.
    static constexpr std::int64_t schemaVersion = 1;

    // The palette hot key of a new document; follows the build variant.
    static KeyCombo defaultHotkey(AppVariant variant = currentAppVariant()) { return vexmoor::defaultHotkey(variant); }
    // Command and period.
    static KeyCombo defaultStopHotkey() { return {.keyCode = 47, .modifiers = KeyModifiers::command()}; }
    // All defaults, for the given variant.
    static Settings defaults(AppVariant variant = currentAppVariant());
    // Meets SchemaDocument's empty(): the document used when there is no usable file.
    static Settings empty() { return defaults(); }

    // Reads with the defaults of `variant` (the seam tests use).
    static Settings decode(const Json& json, AppVariant variant);

    // Member-wise equality over every field, the nested groups included.
    friend bool operator==(const Settings&, const Settings&) = default;
};

template <>
struct EnumTraits<Settings::HotkeyScope> {
    static constexpr std::string_view typeName = "HotkeyScope";
    // Each case is paired with the name given here, under the type name above.
    static constexpr EnumCase<Settings::HotkeyScope> cases[] = {
        {Settings::HotkeyScope::frontmost, "frontmost"},
        {Settings::HotkeyScope::running, "running"},
    };
};

template <>
struct EnumTraits<Settings::Theme> {
    static constexpr std::string_view typeName = "Theme";
    static constexpr EnumCase<Settings::Theme> cases[] = {
        {Settings::Theme::system, "system"},
        {Settings::Theme::light, "light"},
        {Settings::Theme::dark, "dark"},
    };
};

template <>
struct EnumTraits<Settings::PluginTarget> {
    static constexpr std::string_view typeName = "PluginTarget";
    static constexpr EnumCase<Settings::PluginTarget> cases[] = {
        {Settings::PluginTarget::afterLast, "afterLast"},
        {Settings::PluginTarget::firstGap, "firstGap"},
    };
};

// Strict: both numbers required.
template <>
struct JSONCodec<Settings::Position> {
    static Json encode(const Settings::Position& p);
    static Settings::Position decode(const Json& json);
};

// Writes "schema" 1 and every member (runAgainHotkey only when set).
template <>
struct JSONCodec<Settings> {
    static Json encode(const Settings& settings);
    // Fills gaps with the running build's defaults; tests call Settings::decode with another
    // variant.
    static Settings decode(const Json& json) { return Settings::decode(json, currentAppVariant()); }
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::Settings::Position, p, p.x, p.y);
VEXMOOR_HASH_FIELDS(vexmoor::Settings::Palette, p, p.rows, p.width, p.theme, p.escClearsFirst, p.commandPrefixes,
                    p.showMenuPaths, p.showShortcuts, p.rememberPosition, p.positions);
VEXMOOR_HASH_FIELDS(vexmoor::Settings::Toasts, t, t.success);
VEXMOOR_HASH_FIELDS(vexmoor::Settings::Plugins, p, p.openEditorAfterInsert, p.defaultTarget);
VEXMOOR_HASH_FIELDS(vexmoor::Settings::Learning, l, l.enabled);
VEXMOOR_HASH_FIELDS(vexmoor::Settings::Script, s, s.slotViewers);
// Hashes the same ten members that operator== compares, the nested groups through their own
// definitions above.
VEXMOOR_HASH_FIELDS(vexmoor::Settings, s, s.hotkey, s.hotkeyScope, s.runAgainHotkey, s.stopHotkey, s.quickActions,
                    s.palette, s.toasts, s.plugins, s.learning, s.script);
