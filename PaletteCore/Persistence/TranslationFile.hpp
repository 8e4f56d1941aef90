#pragma once

#include "PaletteCore/Support/Localization.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Bundled translations: one JSON object per language (English text →
// translated text) named after the language's code ("es.json"), in one
// folder. The app and the tool read the same files.
namespace vexmoor::TranslationFile {

struct Reading {
    // Null when the file could not be used; `error` then says why.
    Localization::Bundle bundle;
    std::string error;
};

// The translations of `language` from `folder`: its texts, shown as
// `language` then English. A missing, unreadable or damaged file, or one
// that is not an object, gives no bundle; entries whose value is not a
// text are skipped.
Reading read(const std::filesystem::path& folder, std::string_view language);

// The translations of `language` in the bytes of its file, as `read` takes
// them; `fileName` names the file in the error.
Reading decode(std::string_view bytes, std::string_view language, std::string_view fileName);

// The codes of the languages that have a file in `folder`, sorted; empty
// when the folder is missing.
std::vector<std::string> languages(const std::filesystem::path& folder);

}  // namespace vexmoor::TranslationFile
