// The interface translations, any bytes as the file of a language: nothing
// may fail but by the reader's refusal; every text it keeps is valid UTF-8,
// writes out and reads back as itself, and formats with any arguments.

#include "FuzzSupport.hpp"

#include "PaletteCore/Persistence/TranslationFile.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

using namespace vexmoor;

namespace {

// One argument of every kind, at the ends of its range.
const FormatArgument translationArguments[] = {
    FormatArgument("“x”"),
    FormatArgument(std::numeric_limits<std::int64_t>::min()),
    FormatArgument(std::numeric_limits<std::uint64_t>::max()),
    FormatArgument(-std::numeric_limits<double>::max()),
    FormatArgument(std::numeric_limits<double>::quiet_NaN()),
};

void translationFormats(std::string_view text) {
    const std::span<const FormatArgument> all(translationArguments);
    for (std::size_t count = 0; count <= all.size(); ++count) {
        const FormattedText formatted = formatText(text, all.first(count), ",");
        if (text.find('%') == std::string_view::npos) {
            fuzz::require(formatted.text == text, "a text without placeholders formats as itself");
            fuzz::require(formatted.matched == (count == 0), "arguments without placeholders do not match");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TranslationFile::Reading reading = TranslationFile::decode(fuzz::text(data, size), "es", "es.json");
    fuzz::require((reading.bundle == nullptr) != reading.error.empty(), "a bundle or a reason, never both");
    if (!reading.bundle) return 0;
    fuzz::require(reading.bundle->localizations == std::vector<std::string>{"es", "en"}, "shown as the language");

    Json written = Json::object();
    for (const auto& [english, translated] : reading.bundle->texts) {
        fuzz::require(unicode::validUTF8(english) == english && unicode::validUTF8(translated) == translated,
                      "texts are valid UTF-8");
        translationFormats(translated);
        written[english] = translated;
    }
    const TranslationFile::Reading again = TranslationFile::decode(writeJSONText(written), "es", "es.json");
    fuzz::require(again.bundle && again.bundle->texts == reading.bundle->texts, "the texts read back as themselves");
    return 0;
}
