// The small files the engine reads from Cubase's folders and its own, any
// bytes: "lang.cfg", the installed script's header and command table, the
// catalog cache names of the data folder, the menu map, "engine-state.json"
// and a menu entry. Nothing may fail but by its decoder's error; what reads
// writes out again as itself.

#include "FuzzSupport.hpp"

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"
#include "PaletteServices/Accessibility/MenuEntry.hpp"
#include "PaletteServices/Engine/CatalogTarget.hpp"
#include "PaletteServices/Engine/EngineStateDocument.hpp"
#include "PaletteServices/Engine/InstalledScript.hpp"
#include "PaletteServices/Engine/MenuMapFile.hpp"

#include <optional>
#include <string>

using namespace vexmoor;

namespace {

template <class T>
void roundTrip(const Json& json, const char* property) {
    std::optional<T> value;
    try {
        value = fromJSON<T>(json);
    } catch (const DecodingError&) {
        return;
    }
    const std::string written = encodeJSONText(*value);
    fuzz::require(decodeJSONText<T>(written) == *value, property);
}

void language(std::string_view text) {
    const auto code = CubaseLanguage::code(text);
    if (!code) return;
    fuzz::require(CubaseLanguage::code(*code) == code, "a language code reads as itself");
    if (CubaseUITable::forLanguage(*code)) fuzz::require(*code == "us", "only \"us\" has a table");
}

void installedScript(std::string_view text) {
    (void)InstalledScript::fromText(text);
    if (const auto commands = InstalledScript::commandsInText(text))
        for (const auto& [id, key] : *commands) fuzz::require(id >= 0, "command ids are not negative");
}

void cacheName(std::string_view text) {
    if (const auto version = CatalogTarget::parseVersion(text)) fuzz::require(*version >= 0, "versions are not negative");
    if (const auto parsed = CatalogTarget::parseCacheName(text)) {
        fuzz::require(parsed->second >= 0, "versions are not negative");
        fuzz::require(text.starts_with("catalog-cache-") && text.ends_with(".json"), "only cache names parse");
    }
}

void menuMap(std::string_view text) {
    std::optional<MenuMapFile> file;
    try {
        file = MenuMapFile::decode(text);
    } catch (const DecodingError&) {
        return;
    }
    const std::string written = file->encoded();
    fuzz::require(MenuMapFile::decode(written) == *file, "a menu map reads back as itself");
    fuzz::require(MenuMapFile::decode(written).encoded() == written, "a menu map writes the same text again");
    (void)file->paths();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    language(text);
    installedScript(text);
    cacheName(text);
    menuMap(text);

    Json json;
    try {
        json = parseJSONText(text);
    } catch (const DecodingError&) {
        return 0;
    }
    roundTrip<EngineStateDocument>(json, "the engine state reads back as itself");
    roundTrip<MenuEntry>(json, "a menu entry reads back as itself");
    return 0;
}
