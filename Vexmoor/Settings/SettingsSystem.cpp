/*
 * Reveals a file in the file manager, falling back to its parent folder.
 */
#include "Vexmoor/Settings/SettingsSystem.hpp"

namespace vexmoor {

void revealItem(const std::filesystem::path& item,
                const std::function<void(const std::filesystem::path&, std::function<void()> refused)>& showItem,
                const std::function<void(const std::filesystem::path&)>& openFolder) {
    const auto folder = item.parent_path();
    std::error_code error;
    if (!std::filesystem::exists(item, error)) {
        openFolder(folder);
        return;
    }
    // The refused callback captures its own copies, so it stays valid if called later.
    showItem(item, [openFolder, folder] { openFolder(folder); });
}

}  // namespace vexmoor
