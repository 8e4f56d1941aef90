#include "kit/EngineHome.hpp"

#include "support/TestSupport.hpp"

namespace vexmoor::test {

namespace fs = std::filesystem;

EngineHome::EngineHome(AppVariant variant) : variant_(variant), paths_(AppPaths::standard(variant)) {
    paths_.createRoot();
}

fs::path EngineHome::installPreferences(const std::string& folderName, const std::string& fixture) const {
    const auto folder = home() / "Library" / "Preferences" / folderName;
    fs::create_directories(folder);
    fs::copy(testFixture(fixture), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return folder;
}

fs::path EngineHome::scriptDirectory(CubaseProduct product) const {
    return vexmoor::scriptDirectory(product, home(), variant_);
}

}  // namespace vexmoor::test
