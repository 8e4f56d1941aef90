#include "Vexmoor/App/AboutCredits.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <fstream>
#include <sstream>

namespace vexmoor::AboutCredits {

std::string fromLicenceText(const std::string& licenceText) {
    return L("Vexmoor uses a software-update framework to keep itself up to date.") + "\n\n" + licenceText;
}

std::optional<std::string> fromResources(const std::optional<std::filesystem::path>& resourceDirectory) {
    if (!resourceDirectory) return std::nullopt;
    std::ifstream file(*resourceDirectory / licenceFileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad() || unicode::validUTF8(text.str()) != text.str()) return std::nullopt;
    return fromLicenceText(text.str());
}

}  // namespace vexmoor::AboutCredits
