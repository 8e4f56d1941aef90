#include "PaletteCore/Persistence/AppDefaults.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

fs::path configHome() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the
    // base-directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config";
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return fs::path(entry->pw_dir) / ".config";
    return "/.config";
}

// The stored object, or an empty one for anything that is not a readable
// JSON object: losing two preferences beats refusing to start.
Json readObject(const fs::path& file) {
    fileio::FileContents contents = fileio::readBoundedFile(file, JSONFileDefaults::maxFileBytes);
    if (contents.errorNumber != 0) return Json::object();
    try {
        Json json = parseJSONText(contents.data);
        if (json.is_object()) return json;
    } catch (const std::exception&) {
    }
    return Json::object();
}

}  // namespace

JSONFileDefaults::JSONFileDefaults(fs::path file, Writer write) : file_(std::move(file)), write_(std::move(write)) {
    if (!write_) write_ = [](std::string_view data, const fs::path& target, std::uint16_t permissions) {
        AtomicFile::write(data, target, permissions);
    };
}

fs::path JSONFileDefaults::standardFile(AppVariant variant) {
    return configHome() / dataDirectoryName(variant) / "defaults.json";
}

JSONFileDefaults& JSONFileDefaults::shared() {
    static JSONFileDefaults defaults(standardFile(currentAppVariant()));
    return defaults;
}

Json JSONFileDefaults::value(std::string_view key) const {
    const Json object = readObject(file_);
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

void JSONFileDefaults::set(std::string_view key, const Json& value) {
    Json object = readObject(file_);
    if (value.is_null()) {
        const auto found = object.find(key);
        if (found == object.end()) return;
        object.erase(found);
    } else {
        object[std::string(key)] = value;
    }
    write_(writeJSONText(object, {.pretty = true}), file_, 0600);
}

std::optional<std::string> storedInterfaceLanguage(const AppDefaults& defaults) {
    const Json value = defaults.value(interfaceLanguagesKey);
    if (!value.is_array() || value.empty()) return std::nullopt;
    for (const Json& entry : value)
        if (!entry.is_string()) return std::nullopt;
    return value.front().get<std::string>();
}

}  // namespace vexmoor
