#include "PaletteCore/Persistence/TranslationFile.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace vexmoor::TranslationFile {

namespace fs = std::filesystem;

Reading read(const fs::path& folder, std::string_view language) {
    const fs::path file = folder / (std::string(language) + ".json");
    const fileio::FileContents contents = fileio::readWholeFile(file);
    if (contents.errorNumber != 0)
        return {.error = "translations not read: " + file.string() + ": " + std::strerror(contents.errorNumber)};
    return decode(contents.data, language, file.string());
}

Reading decode(std::string_view bytes, std::string_view language, std::string_view fileName) {
    Json object;
    try {
        object = parseJSONText(bytes);
    } catch (const std::exception& error) {
        return {.error = "translations damaged: " + std::string(fileName) + ": " + error.what()};
    }
    if (!object.is_object()) return {.error = "translations are not an object: " + std::string(fileName)};
    auto bundle = std::make_shared<TranslationBundle>();
    for (const auto& [key, value] : object.items())
        if (value.is_string()) bundle->texts.emplace(key, value.get<std::string>());
    bundle->localizations = {std::string(language), "en"};
    return {.bundle = std::move(bundle)};
}

std::vector<std::string> languages(const fs::path& folder) {
    std::vector<std::string> codes;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        if (path.extension() == ".json" && !path.stem().empty()) codes.push_back(path.stem().string());
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

}  // namespace vexmoor::TranslationFile
