#include "Vexmoor/App/AboutCredits.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <fstream>
#include <sstream>

namespace vexmoor::AboutCredits {

AboutCreditsText fromNotices(const std::string& notices) {
    return {.sentence = L("Vexmoor is built on these open-source libraries, used under their licences."),
            .notices = notices};
}

std::optional<AboutCreditsText> fromResources(const std::optional<std::filesystem::path>& resourceDirectory) {
    if (!resourceDirectory) return std::nullopt;
    std::ifstream file(*resourceDirectory / noticesFileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad() || unicode::validUTF8(text.str()) != text.str()) return std::nullopt;
    return fromNotices(text.str());
}

}  // namespace vexmoor::AboutCredits
