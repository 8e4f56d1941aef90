#pragma once

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The app's own small key-value store, for the few settings that live
// outside the settings document. Values are JSON trees and come back with
// the type they were stored with (a one-element list stays a list).
class AppDefaults {
public:
    virtual ~AppDefaults() = default;

    // The stored value, or null when the key is absent.
    virtual Json value(std::string_view key) const = 0;
    // Stores `value` under `key`; null removes the key.
    virtual void set(std::string_view key, const Json& value) = 0;
};

// The defaults of one variant in one JSON object file. Every call reads the
// file afresh, so two processes of the app see each other's writes; writes
// replace the file atomically (mode 0600). A missing, unreadable or damaged
// file reads as empty, and the next write replaces it. A failed write
// throws (PersistenceError, or the platform's file error when the folder
// cannot be made) and leaves the old file as it was.
class JSONFileDefaults final : public AppDefaults {
public:
    // The largest file read: it holds a handful of keys (the language, the
    // tray icon, window frames), a few hundred bytes. Anything larger, or
    // anything but a regular file, reads as unreadable.
    static constexpr std::size_t maxFileBytes = std::size_t{1} << 20;

    // Replaces the whole file with the given mode; throws as AtomicFile
    // does. Tests hand in one that refuses.
    using Writer =
        std::function<void(std::string_view data, const std::filesystem::path& file, std::uint16_t permissions)>;

    // `write` defaults to AtomicFile's.
    explicit JSONFileDefaults(std::filesystem::path file, Writer write = {});

    // $XDG_CONFIG_HOME (default ~/.config) / "Vexmoor" or "VexmoorDev" /
    // "defaults.json".
    static std::filesystem::path standardFile(AppVariant variant);
    // The store of this process's variant.
    static JSONFileDefaults& shared();

    const std::filesystem::path& file() const { return file_; }

    Json value(std::string_view key) const override;
    void set(std::string_view key, const Json& value) override;

private:
    std::filesystem::path file_;
    Writer write_;
};

// The key of the interface language the user chose: a list of language
// codes, best first; absent for the system's language.
inline constexpr std::string_view interfaceLanguagesKey = "AppleLanguages";

// The first code of the stored language list; none when the key is absent
// or its value is not a non-empty list of texts. The app and the tool read
// the choice through this one door.
std::optional<std::string> storedInterfaceLanguage(const AppDefaults& defaults);

}  // namespace vexmoor
