#include "PaletteServices/System/LoginItem.hpp"

#include "PaletteCore/Support/QuotedText.hpp"

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Without symbolic links, "." or "..", and without a trailing separator.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    auto result = fs::weakly_canonical(path, error);
    if (error) result = fs::absolute(path, error).lexically_normal();
    return result.has_filename() || result == result.root_path() ? result : result.parent_path();
}

}  // namespace

LoginItemError LoginItemError::unsafePath(const std::string& path) {
    return LoginItemError("unsafePath(" + quotedText(path) + ")", path);
}

std::array<fs::path, 2> LoginItem::installLocations(AppVariant variant, const fs::path& home,
                                                    const fs::path& systemApplications) {
    const fs::path name(bundleName(variant));
    return {systemApplications / name, home / "Applications" / name};
}

bool LoginItem::isInstalled(const fs::path& bundle, AppVariant variant, const fs::path& home,
                            const fs::path& systemApplications) {
    const auto bundlePath = resolved(bundle).string();
    for (const auto& location : installLocations(variant, resolved(home), resolved(systemApplications))) {
        // Only the folders above the bundle are resolved, not the location
        // itself: a link named like the bundle does not install a copy
        // that lies elsewhere.
        auto standard = location.lexically_normal();
        if (!standard.has_filename()) standard = standard.parent_path();
        if (standard.string() == bundlePath) return true;
    }
    return false;
}

}  // namespace vexmoor
